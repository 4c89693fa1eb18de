/*
 * Turns command-line arguments into a Request, the Request into the form's state, and that state
 * into one PDF, workbook or CSV. parseCommandLine needs no database; run does, so the connection
 * has to be opened between the two calls. run gets the state from formState, lets runForFile do
 * the checks and choose the layout, then hands that layout's query or pages to a writer. Problems
 * after parsing travel as exceptions (Stop, DbError, OutputFailure, SilentAbort), and the catch
 * clauses at the end of run turn them into a message and an exit code.
 */
#include "reports/sales_result/batch/batch_run.h"

#include "printing/export/csv_export.h"
#include "printing/export/safe_output.h"
#include "reports/sales_result/form_ui.h"
#include "reports/sales_result/panel_model.h"
#include "reports/sales_result/run.h"
#include "reports/sales_result/sales_layouts.h"
#include "reports/sales_result/statement_file.h"
#include "session/db/dberror.h"
#include "session/db/query.h"
#include "session/guard.h"
#include "session/routines.h"

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <cmath>
#include <stdexcept>

namespace ardel::batch {

using sales_result::Dialog;
using sales_result::FormState;
using sales_result::RunResult;

namespace {

using sales_result::DateFormat;
using sales_result::EmptyDate;
// The position in this list is the value stored: indexOf gives Request::saleKinds, which formState
// copies to rdjVendas. "transfers" is 1, so reordering the names would change which sales are
// reported.
const QStringList SaleKinds{QStringLiteral("sales"), QStringLiteral("transfers"), QStringLiteral("both")};

// The parser's options, kept together so usage() and the parse agree.
struct Options
{
    // The help text and the error in parseCommandLine spell the names out by hand, while the
    // lookup uses VariantNames. A change to that list has to be made in all three places.
    QCommandLineOption variant{QStringLiteral("variant"),
                               QStringLiteral("analitico, sintetico (default), cliente or resumo."),
                               QStringLiteral("name")};
    QCommandLineOption from{QStringLiteral("from"), QStringLiteral("First billing date (dd/mm/yyyy)."),
                            QStringLiteral("date")};
    QCommandLineOption to{QStringLiteral("to"), QStringLiteral("Last billing date (dd/mm/yyyy)."),
                          QStringLiteral("date")};
    QCommandLineOption format{QStringLiteral("format"),
                              QStringLiteral("pdf, xlsx or csv (default: from the file's extension, else pdf)."),
                              QStringLiteral("pdf|xlsx|csv")};
    QCommandLineOption out{QStringLiteral("out"), QStringLiteral("File to write (replaced when it exists and complete); - for standard output (CSV)."),
                           QStringLiteral("file")};
    // Read with values(), which collects every occurrence: "--companies 1,2 --companies 3" gives
    // three codes. Options read with value() keep only the last occurrence.
    QCommandLineOption companies{
        QStringLiteral("companies"),
        QStringLiteral("Company codes, comma-separated (repeatable); \"all\" for every company. "
                       "Default: the session's current company, as the form."),
        QStringLiteral("codes")};
    QCommandLineOption agent{QStringLiteral("agent"), QStringLiteral("Sales agent code."), QStringLiteral("code")};
    QCommandLineOption headOffice{QStringLiteral("head-office"),
                                  QStringLiteral("Client code of a head office: its branches' sales."),
                                  QStringLiteral("code")};
    QCommandLineOption client{QStringLiteral("client"), QStringLiteral("Client code."), QStringLiteral("code")};
    QCommandLineOption order{QStringLiteral("order"), QStringLiteral("Sales order number."), QStringLiteral("number")};
    QCommandLineOption productLines{QStringLiteral("product-lines"),
                                    QStringLiteral("Product line codes, comma-separated (repeatable)."),
                                    QStringLiteral("codes")};
    QCommandLineOption product{QStringLiteral("product"), QStringLiteral("Product code."), QStringLiteral("code")};
    QCommandLineOption warehouse{QStringLiteral("warehouse"),
                                 QStringLiteral("Cost warehouse code (mandatory, as on the form)."),
                                 QStringLiteral("code")};
    QCommandLineOption region{QStringLiteral("region"), QStringLiteral("Sales region number."),
                              QStringLiteral("number")};
    QCommandLineOption orderCategory{QStringLiteral("order-category"), QStringLiteral("Order category number."),
                                     QStringLiteral("number")};
    QCommandLineOption clientType{QStringLiteral("client-type"), QStringLiteral("Client type code."),
                                  QStringLiteral("code")};
    QCommandLineOption priceTables{QStringLiteral("price-tables"),
                                   QStringLiteral("Price table numbers, comma-separated (repeatable)."),
                                   QStringLiteral("numbers")};
    // Without a value name the parser takes this as a plain switch. It is stored negated in
    // Request::returnReasons, so grouping by reason stays on unless the switch is given.
    QCommandLineOption noReturnReasons{QStringLiteral("no-return-reasons"),
                                       QStringLiteral("Returns not grouped by return reason.")};
    QCommandLineOption showPriceTable{QStringLiteral("show-price-table"),
                                      QStringLiteral("Price table column instead of the currency symbol.")};
    QCommandLineOption saleKind{QStringLiteral("sale-kind"),
                                QStringLiteral("sales (default), transfers or both."), QStringLiteral("kind")};
    QCommandLineOption currency{QStringLiteral("currency"),
                                QStringLiteral("Only notes in this currency, unconverted (default: the national "
                                               "currency)."),
                                QStringLiteral("code")};
    QCommandLineOption convertTo{QStringLiteral("convert-to"),
                                 QStringLiteral("Convert every note to this currency."), QStringLiteral("code")};
    QCommandLineOption quotationDate{QStringLiteral("quotation-date"),
                                     QStringLiteral("With --convert-to: the quotation of this date (default: the "
                                                    "server's date)."),
                                     QStringLiteral("date")};
    QCommandLineOption quotationValue{QStringLiteral("quotation-value"),
                                      QStringLiteral("With --convert-to: this quotation value instead."),
                                      QStringLiteral("value")};
    QCommandLineOption sessionCompany{QStringLiteral("session-company"),
                                      QStringLiteral("The session's current company (default 1)."),
                                      QStringLiteral("code")};
    QCommandLineOption language{QStringLiteral("language"),
                                QStringLiteral("The module's language, as the host's LANGUAGE parameter: 1 "
                                               "Portuguese (default), 2 Spanish, 3 English. Numbers and dates "
                                               "print in its conventions, whatever the machine's locale."),
                                QStringLiteral("1|2|3")};
    QCommandLineOption quiet{QStringLiteral("quiet"), QStringLiteral("No progress lines.")};
    QCommandLineOption summary{QStringLiteral("summary"),
                               QStringLiteral("Once the file is written, print on standard output the file, the "
                                              "layout the run chose and its pages (PDF) or rows: "
                                              "\"FILE (LAYOUT, N pages)\".")};
    // The parser is given no default value; the 1000 named here is the initialiser of
    // Request::fetchRows, and the two have to be changed together.
    QCommandLineOption fetchRows{QStringLiteral("fetch-rows"),
                                 QStringLiteral("Rows read per block from the database (default 1000)."),
                                 QStringLiteral("n")};
    QCommandLineOption reportServer{QStringLiteral("report-server"),
                                    QStringLiteral("Where the statements run, apart from the session's server (a "
                                                   "hot standby, say): a libpq connection string or service=NAME. "
                                                   "Only read there, as the same login. Default: "
                                                   "ARDEL_REPORT_SERVER, else the session's server."),
                                    QStringLiteral("conninfo")};

    QCommandLineOption charts{QStringLiteral("charts"),
                              QStringLiteral("Charts of the statement's figures: a sheet \"Gráficos\" in the workbook, "
                                             "a page after the statement's last in the PDF.")};

    void addTo(QCommandLineParser &p) const
    {
        // An option declared above but left out of this list is unknown to the parser, which then
        // refuses it on the command line and omits it from the help.
        p.addOptions({variant, from, to, format, out, companies, agent, headOffice, client, order, productLines,
                      product, warehouse, region, orderCategory, clientType, priceTables, noReturnReasons,
                      showPriceTable, saleKind, currency, convertTo, quotationDate, quotationValue, sessionCompany,
                      language, quiet, summary, fetchRows, reportServer, charts});
    }
};

void setUp(QCommandLineParser &p, const Options &o)
{
    p.setApplicationDescription(QStringLiteral(
        "Writes the sales result statement (\"Demonstrativo de Resultado de Vendas\") of a period to a PDF, "
        "workbook or CSV file, with the report form's filters and checks.\n"
        "The database comes from the libpq environment (PGHOST, PGPORT, PGDATABASE, PGUSER, PGSERVICE, "
        "~/.pgpass); ARDEL_ROLE_PASSWORD enables the report's role.\n"
        "Exit status: 0 written, 1 no data, 2 invalid filters or option, 3 database error, 4 file not written "
        "(the previous file left as it was), 128 + the signal when stopped by SIGTERM, SIGINT or SIGHUP."));
    // This only declares the option; parseCommandLine looks for it by the name "help" and leaves
    // the printing to its caller.
    p.addHelpOption();
    o.addTo(p);
}

// A code typed into a numeric field: digits only (blank is 0), and no more
// of them than a double holds exactly, so the code the run looks up is the
// one given. Empty when fine, else why not.
const int MaxCodeDigits = 15;

// Writes to value only on success, so a refused text leaves the caller's field as it was. Signs
// and decimal separators fail the digit test, which means a code is never negative or fractional.
QString codeValue(const QString &option, const QString &text, double &value)
{
    const QString t = text.trimmed();
    if (t.isEmpty()) {
        value = 0;
        return {};
    }
    for (const QChar c : t)
        if (c < u'0' || c > u'9')
            return QStringLiteral("--%1: a whole number is expected, not \"%2\"").arg(option, text);
    // Leading zeros do not count towards the limit: "000123" has lead 3 and counts as three
    // digits. The loop stops before the last character, so "000" still keeps one digit.
    qsizetype lead = 0;
    while (lead < t.size() - 1 && t[lead] == u'0')
        ++lead;
    if (t.size() - lead > MaxCodeDigits)
        return QStringLiteral("--%1: \"%2\" is out of range (at most %3 digits)").arg(option, text).arg(MaxCodeDigits);
    // Exact for up to 15 digits, since a double represents every whole number up to 2^53, which
    // has 16 digits.
    value = t.toDouble();
    return {};
}

// A quotation: finite and within what the amounts it multiplies can take.
const double MaxQuotation = 1e12;

// Flattens repeated and comma-separated values into one list, trimmed and without blanks: "1,
// 2,,3" gives 1, 2 and 3. Order and duplicates are kept, and the entries are not checked to be
// numbers.
QStringList listValues(const QStringList &values)
{
    QStringList out;
    for (const QString &v : values)
        for (const QString &part : v.split(QLatin1Char(',')))
            if (!part.trimmed().isEmpty())
                out << part.trimmed();
    return out;
}

// Closes the dialog boxes of the form: every box stops the batch, which has
// nobody to read it.
class BatchUi final : public sales_result::FormUi
{
public:
    // The throw unwinds through whatever form code asked for the box, up to the catch in run, so
    // that code never continues as if the box had been answered.
    void show(const Dialog &d) override { throw Stop{InvalidFilters, d.text}; }
    // There are no controls to move to, and the message itself comes through show.
    void focus(const QString &) override {}
};

// A progress line every few seconds, so short runs stay silent.
class Progress
{
public:
    // The clock starts with the object, so the first line comes two seconds after construction at
    // the earliest. The stream is held by reference and must outlive this object.
    Progress(QTextStream &err, bool quiet) : m_err(err), m_quiet(quiet) { m_clock.start(); }
    // Cheap enough to be called for each record: at most one line is written per two seconds. A
    // line at 2100 ms sets m_last to 2100, and the next one waits until at least 4100.
    void tick(qint64 rows, int pages)
    {
        if (m_quiet || m_clock.elapsed() - m_last < 2000)
            return;
        m_last = m_clock.elapsed();
        line(rows, pages);
    }
    void done(qint64 rows, int pages, const QString &file)
    {
        // m_last is still 0 when tick has printed nothing, so a run too short for progress lines
        // gets no closing line either.
        if (m_quiet || m_last == 0)
            return;
        line(rows, pages);
        m_err << "ardel_resultado_vendas: " << file << '\n';
        m_err.flush();
    }

private:
    void line(qint64 rows, int pages)
    {
        m_err << "ardel_resultado_vendas: " << rows << " linhas lidas";
        // The workbook and CSV runs pass 0 pages, which leaves this part out of their lines.
        if (pages > 0)
            m_err << ", " << pages << " páginas escritas";
        m_err << '\n';
        // QTextStream buffers its output; without the flush the lines could appear only when the
        // run ends.
        m_err.flush();
    }
    QTextStream &m_err;
    bool m_quiet;
    QElapsedTimer m_clock;
    // Milliseconds on m_clock at the last line. 0 also means that no line was written yet, which
    // is unambiguous because tick never stores less than 2000.
    qint64 m_last = 0;
};

} // namespace

// Builds a parser of its own through the same setUp as parseCommandLine, so an option added to
// Options is accepted and shown in the help at once.
QString usage()
{
    QCommandLineParser p;
    Options o;
    setUp(p, o);
    return p.helpText();
}

// Works through the options in order and returns at the first problem, so one reason is reported
// at a time. Combinations are checked once both sides have been read. Dates are passed on as text,
// to be judged with the rest of the panel in formState.
std::optional<Request> parseCommandLine(const QStringList &arguments, QString &error, bool &help)
{
    help = false;
    error.clear();
    QCommandLineParser p;
    Options o;
    setUp(p, o);
    // parse() reports a bad option through its result, where process() would print the error and
    // end the program itself. That leaves the exit code to the caller.
    if (!p.parse(arguments)) {
        error = p.errorText();
        return std::nullopt;
    }
    // Tested before the mandatory options, so --help works without --out.
    if (p.isSet(QStringLiteral("help"))) {
        help = true;
        return std::nullopt;
    }
    if (!p.positionalArguments().isEmpty()) {
        error = QStringLiteral("unexpected argument: ") + p.positionalArguments().first();
        return std::nullopt;
    }
    // Options that are not given keep the initialisers of Request, which is why most assignments
    // below are guarded by isSet.
    Request r;
    if (p.isSet(o.variant)) {
        // The index in VariantNames is the number the form uses for the variant; an unknown name
        // gives -1.
        r.variant = int(sales_result::VariantNames.indexOf(p.value(o.variant).trimmed().toLower()));
        if (r.variant < 0) {
            error = QStringLiteral("--variant: analitico, sintetico, cliente or resumo");
            return std::nullopt;
        }
    }
    r.from = p.value(o.from).trimmed();
    r.to = p.value(o.to).trimmed();
    // Not trimmed, unlike the other texts: spaces can be part of a file name.
    r.out = p.value(o.out);
    if (r.out.isEmpty()) {
        error = QStringLiteral("--out: the file to write is missing");
        return std::nullopt;
    }
    // A special file or a link is never replaced; standard output is the
    // CSV's only.
    // (A missing folder is the file not written, found when writing.)
    if (r.out != QLatin1String("-") && pathKind(r.out) != PathKind::Missing) {
        // An empty answer means the path can be used. Asking here lets a bad path fail before the
        // caller has opened the database.
        error = outputPathProblem(r.out);
        if (!error.isEmpty())
            return std::nullopt;
    }
    // An explicit --format wins over the extension, so "--format csv --out x.pdf" writes CSV into
    // x.pdf. suffix() takes what follows the last dot: "vendas.norte.csv" gives "csv".
    const QString fmt = p.isSet(o.format) ? p.value(o.format).trimmed().toLower()
                                          : QFileInfo(r.out).suffix().toLower();
    // The PDF branch also takes a missing or unfamiliar extension, but only when --format is
    // absent: "--out x.txt" gives a PDF, while "--format txt" is an error.
    if (fmt == QLatin1String("xlsx"))
        r.format = Format::Xlsx;
    else if (fmt == QLatin1String("csv"))
        r.format = Format::Csv;
    else if (fmt == QLatin1String("pdf") || !p.isSet(o.format))
        r.format = Format::Pdf;
    else {
        error = QStringLiteral("--format: pdf, xlsx or csv");
        return std::nullopt;
    }
    // "-" has no extension, so without --format it has become PDF by now and is refused here;
    // --format csv has to be given with it.
    if (r.out == QLatin1String("-") && r.format != Format::Csv) {
        error = QStringLiteral("--out -: standard output takes the CSV format only (--format csv)");
        return std::nullopt;
    }

    // Pairs an option with the field of r it fills. Both are references, so codeValue writes
    // straight into the request.
    struct Code
    {
        const QCommandLineOption &option;
        double &value;
    };
    const Code codes[] = {{o.agent, r.agent},           {o.headOffice, r.headOffice},
                          {o.client, r.client},         {o.order, r.order},
                          {o.product, r.product},       {o.warehouse, r.warehouse},
                          {o.region, r.region},         {o.orderCategory, r.orderCategory},
                          {o.clientType, r.clientType}, {o.sessionCompany, r.sessionCompany}};
    // Only options that were given are parsed, as a blank text means 0 to codeValue and would wipe
    // out a default such as the session company's 1.
    for (const Code &c : codes) {
        if (p.isSet(c.option)) {
            error = codeValue(c.option.names().first(), p.value(c.option), c.value);
            if (!error.isEmpty())
                return std::nullopt;
        }
    }
    // Three cases reach formState: no value when the option is absent (the panel's own company
    // stays), an empty list for "all", or the codes. "all" is recognised only as the sole entry.
    if (p.isSet(o.companies)) {
        const QStringList l = listValues(p.values(o.companies));
        if (l.size() == 1 && (l.first().compare(QLatin1String("all"), Qt::CaseInsensitive) == 0))
            r.companies = QStringList();
        else
            r.companies = l;
    }
    r.productLines = listValues(p.values(o.productLines));
    r.priceTables = listValues(p.values(o.priceTables));
    r.returnReasons = !p.isSet(o.noReturnReasons);
    r.showPriceTable = p.isSet(o.showPriceTable);
    if (p.isSet(o.saleKind)) {
        r.saleKinds = int(SaleKinds.indexOf(p.value(o.saleKind).trimmed().toLower()));
        if (r.saleKinds < 0) {
            error = QStringLiteral("--sale-kind: sales, transfers or both");
            return std::nullopt;
        }
    }
    // formState looks at convertTo first and would silently ignore the filter if both were let
    // through.
    if (p.isSet(o.currency) && p.isSet(o.convertTo)) {
        error = QStringLiteral("--currency and --convert-to exclude each other");
        return std::nullopt;
    }
    if ((p.isSet(o.quotationDate) || p.isSet(o.quotationValue)) && !p.isSet(o.convertTo)) {
        error = QStringLiteral("--quotation-date and --quotation-value go with --convert-to");
        return std::nullopt;
    }
    // The form has a single choice between quotation by date and by value (rgConverterPara), so
    // the two cannot both be honoured.
    if (p.isSet(o.quotationDate) && p.isSet(o.quotationValue)) {
        error = QStringLiteral("--quotation-date and --quotation-value exclude each other");
        return std::nullopt;
    }
    // Both targets are optionals, so the code is parsed into a plain double and assigned only when
    // valid. An option that was not given stays without a value, which formState tells apart from
    // a code of 0.
    for (auto [option, target] : {std::pair{&o.currency, &r.currencyFilter}, std::pair{&o.convertTo, &r.convertTo}}) {
        if (!p.isSet(*option))
            continue;
        double v = 0;
        error = codeValue(option->names().first(), p.value(*option), v);
        if (!error.isEmpty())
            return std::nullopt;
        *target = v;
    }
    r.quotationDate = p.value(o.quotationDate).trimmed();
    if (p.isSet(o.quotationValue)) {
        QString t = p.value(o.quotationValue).trimmed();
        if (!t.contains(QLatin1Char('.')))
            t.replace(QLatin1Char(','), QLatin1Char('.'));
        bool ok = false;
        r.quotationValue = t.toDouble(&ok);
        // nan, inf and their kin would pass the form's "above 0" check or
        // print every converted amount as 0,00.
        if (!ok || !std::isfinite(*r.quotationValue)) {
            error = QStringLiteral("--quotation-value: a number is expected, not \"%1\"").arg(p.value(o.quotationValue));
            return std::nullopt;
        }
        // The absolute value bounds large negative numbers too. Zero and small negative ones pass
        // here and are left to the form's own check.
        if (std::abs(*r.quotationValue) > MaxQuotation) {
            error = QStringLiteral("--quotation-value: \"%1\" is out of range (at most %2)")
                        .arg(p.value(o.quotationValue), QString::number(MaxQuotation, 'f', 0));
            return std::nullopt;
        }
    }
    if (p.isSet(o.language)) {
        bool ok = false;
        r.language = p.value(o.language).trimmed().toInt(&ok);
        if (!ok || r.language < 1 || r.language > 3) {
            error = QStringLiteral("--language: 1 (Portuguese), 2 (Spanish) or 3 (English)");
            return std::nullopt;
        }
    }
    r.charts = p.isSet(o.charts);
    // A CSV has no place for a chart, so the combination is refused instead of the option being
    // ignored.
    if (r.charts && r.format == Format::Csv) {
        error = QStringLiteral("--charts: a PDF or a workbook only");
        return std::nullopt;
    }
    r.quiet = p.isSet(o.quiet);
    r.summary = p.isSet(o.summary);
    // The summary line would end up among the records of the CSV.
    if (r.summary && r.out == QLatin1String("-")) {
        error = QStringLiteral("--summary: standard output carries the CSV (--out -)");
        return std::nullopt;
    }
    if (p.isSet(o.fetchRows)) {
        bool ok = false;
        r.fetchRows = p.value(o.fetchRows).toInt(&ok);
        if (!ok || r.fetchRows < 2) {
            error = QStringLiteral("--fetch-rows: a whole number of at least 2");
            return std::nullopt;
        }
    }
    if (p.isSet(o.reportServer)) {
        // An empty text in Request means that no server was asked for, so an option given blank is
        // an error here; otherwise the run would quietly use the default server.
        r.reportServer = p.value(o.reportServer).trimmed();
        if (r.reportServer.isEmpty()) {
            error = QStringLiteral("--report-server: a connection string or service=NAME");
            return std::nullopt;
        }
    }
    return r;
}

// The order matters: the panel's opening state first, the request over it, then the leave checks,
// and the quotation value last. Single codes are assigned even when 0, while the company, product
// line and price table lists replace the panel's text only when given.
FormState formState(const Request &r)
{
    // The panel as the form opens it, the request typed in, every field left.
    FormState s = sales_result::shownPanel();
    s.language = r.language;
    // The field holds one code per line, so the codes 1 and 2 become "1\n2". The empty list that
    // stands for every company gives an empty text.
    if (r.companies)
        s.dbeEmpresa = r.companies->join(QLatin1Char('\n'));
    s.dbeAgente = r.agent;
    s.edtMatriz = r.headOffice;
    // The edit's text is kept beside its number, and no head office shows as blank, not as "0".
    s.edtMatrizText = r.headOffice == 0 ? QString() : sales_result::codeText(r.headOffice);
    s.dbeCliente = r.client;
    s.dbePedido = r.order;
    if (!r.productLines.isEmpty())
        s.dbeMemoLinhaProdutos = r.productLines.join(QLatin1Char('\n'));
    s.dbeProduto = r.product;
    s.dbeAlmoxarifado = r.warehouse;
    s.edtRegiaoVendas = r.region;
    s.edtCategoriaPedido = r.orderCategory;
    s.edtTipoCliente = r.clientType;

    // Dates as the date edits hold them: the empty mask, or the typed text
    // with its date when it is one.
    s.cxDataInicialText = r.from.isEmpty() ? EmptyDate : r.from;
    s.cxDataFinalText = r.to.isEmpty() ? EmptyDate : r.to;
    // An empty or impossible date such as 31/02/2024 gives an invalid QDate, while the text above
    // keeps what was typed. The pair lets a check tell a blank field from a wrong one.
    s.cxDataInicial = QDate::fromString(r.from, DateFormat);
    s.cxDataFinal = QDate::fromString(r.to, DateFormat);

    if (!r.priceTables.isEmpty())
        s.dbeTabelaPreco = r.priceTables.join(QLatin1Char('\n'));
    s.ckbQuebraMotivoDevolucao = r.returnReasons;
    s.CkBExibiTabelaPreco = r.showPriceTable;

    // Converting and filtering are alternatives: this branch switches rgMoeda to conversion and
    // clears the currency filter, since notes in every currency are converted.
    if (r.convertTo) {
        s.rgMoeda = 1;
        s.edtFiltrarMoeda = 0;
        s.edtConverterPara = *r.convertTo;
        // 1 takes the quotation from the given value, 0 from the date.
        s.rgConverterPara = r.quotationValue ? 1 : 0;
        if (r.quotationDate.isEmpty()) {
            // Also reached when a quotation value was given, because the parser does not let a
            // date accompany it. Text and date are set together so that they agree.
            s.edtDataCotacao = DataHoraServidor().date();
            s.edtDataCotacaoText = s.edtDataCotacao.toString(DateFormat);
        } else {
            s.edtDataCotacaoText = r.quotationDate;
            s.edtDataCotacao = QDate::fromString(r.quotationDate, DateFormat);
        }
    } else if (r.currencyFilter) {
        s.edtFiltrarMoeda = *r.currencyFilter;
    }
    s.rdjVendas = r.saleKinds;
    s.rdgTipoRel = r.variant;

    // Takes the state the fields were typed into and gives back a box when a check objects. Its
    // text becomes the message of the run, and nothing has been written by then.
    if (const auto box = sales_result::leaveAll(s, sales_result::nomenclaturaRegistroExterior()))
        throw Stop{InvalidFilters, box->text};
    // Typed after the target currency, whose leave fills in today's value.
    if (r.quotationValue)
        s.edtValorCotacao = *r.quotationValue;
    return s;
}

// Returns an exit code for each outcome handled below; the inner catch clauses only reword writer
// errors or keep database errors apart from them.
int run(const Request &r, QTextStream &err)
{
    // Reports and hands the code back, so that a failure is a single return statement at each use.
    auto fail = [&err](int code, const QString &message) {
        err << message << '\n';
        err.flush();
        return code;
    };
    try {
        // Inside the try because the leave checks can throw Stop and database errors, which need
        // the same exit codes as those of the queries.
        FormState s = formState(r);
        sales_result::SalesResultRun runner;
        // The analytic rows and every variant's rows for a file stream
        // through a cursor; the layouts of the other variants still walk
        // their (much shorter) results freely, and the analytic returns
        // come a day at a time. A file holds only the statement it writes.
        sales_result::SalesLayouts layouts(runner);
        BatchUi ui;
        const auto format = r.format == Format::Pdf    ? sales_result::FileFormat::Pdf
                            : r.format == Format::Xlsx ? sales_result::FileFormat::Xlsx
                                                       : sales_result::FileFormat::Csv;
        // Boxes raised in here leave as Stop through BatchUi and do not come back as an outcome.
        const RunResult result = sales_result::runForFile(runner, layouts, s, format, ui, r.fetchRows);
        // NoData and Refused return before any output is opened, so an existing file stays
        // untouched.
        switch (result.outcome) {
        case RunResult::Outcome::Sent:
            break;
        case RunResult::Outcome::NoData:
            return fail(NoData, sales_result::NoDataText);
        case RunResult::Outcome::Refused:
            return fail(InvalidFilters, QStringLiteral("Execução interrompida"));
        }
        const QString &chosen = result.layout;

        // The query behind the chosen layout. The CSV writer reads its records from it, and the
        // PDF branch asks it how many were read.
        db::Query &main = runner.query(sales_result::layoutQuery(chosen));
        // Created after runForFile has returned, so the time spent in there does not count towards
        // the first progress line.
        Progress progress(err, r.quiet);
        // Stays 0 for workbooks and CSV, and progress lines then mention rows only.
        int pages = 0;
        int rows = 0;
        // Called by the CSV and workbook writers with the running count; the last value is also
        // the total for the closing line and the summary.
        auto rowWritten = [&](int n) {
            rows = n;
            progress.tick(n, 0);
        };
        // Standard output takes the CSV as it comes: there is no previous
        // file to keep.
        if (r.out == QLatin1String("-")) {
            // A QFile opened on an existing FILE does not own it: closing it only flushes, and
            // stdout stays open.
            QFile out;
            if (!out.open(stdout, QIODevice::WriteOnly))
                throw OutputFailure("Não foi possível abrir a saída padrão");
            const QString name = QStringLiteral("(saída padrão)");
            writeCsv(main, out, name, rowWritten);
            // Buffered data may fail only when it is flushed, on a full disk or a closed pipe, so
            // success is not reported before this test.
            if (!out.flush() || out.error() != QFileDevice::NoError)
                throw OutputFailure(QStringLiteral("Falha ao gravar o arquivo %1: %2").arg(name, out.errorString()).toStdString());
            progress.done(rows, pages, name);
            return Written;
        }
        // The writers below fill a temporary file. An exception on the way skips commit(), and the
        // previous file stays in place.
        SafeOutput file(r.out);
        switch (r.format) {
        case Format::Pdf: {
            try {
                // The callback keeps the progress current page by page; the value returned at the
                // end is the count that the summary prints.
                pages = sales_result::writeStatementPdf(layouts, chosen, file.device(), r.charts, [&](int n) {
                    pages = n;
                    rows = main.recNo();
                    progress.tick(rows, n);
                });
            } catch (const db::DbError &) {
                // Caught first so that a database failure met while writing keeps exit code 3; the
                // clause below would report a runtime_error as an output failure, code 4.
                throw;
            } catch (const std::runtime_error &e) {
                throw OutputFailure(QStringLiteral("Não foi possível gravar o arquivo %1: %2")
                                        .arg(file.target(), QString::fromUtf8(e.what()))
                                        .toStdString());
            }
            // Read once more after the writer has ended, since the callback's figure dates from
            // its last call.
            rows = main.recNo();
            break;
        }
        case Format::Xlsx: {
            try {
                // This writer takes a path instead of a device, so it gets the temporary file's
                // name, which then has to be replaced in its error messages.
                sales_result::writeStatementWorkbook(runner, chosen, file.tempPath(), r.charts, rowWritten);
            } catch (const db::DbError &) {
                throw;
            } catch (const std::runtime_error &e) {
                // The writer reads the workbook back (a full disk shows there)
                // and names the temporary file: the user knows the target.
                throw OutputFailure(QString::fromUtf8(e.what()).replace(file.tempPath(), file.target()).toStdString());
            }
            break;
        }
        case Format::Csv:
            // Writes to the temporary file but is given the target's name. Its exceptions go
            // straight to the outer clauses without being reworded.
            writeCsv(main, file.device(), file.target(), rowWritten);
            break;
        }
        // Puts the finished file in place. The closing line and the summary come after it, so
        // neither announces a file that could not be put there.
        file.commit();
        progress.done(rows, pages, file.target());
        if (r.summary) {
            // A stream local to this block, so its destructor flushes the line before run returns.
            QTextStream out(stdout);
            out << file.target() << " (" << chosen << ", ";
            if (r.format == Format::Pdf)
                out << pages << (pages == 1 ? " page)\n" : " pages)\n");
            else
                out << rows << (rows == 1 ? " row)\n" : " rows)\n");
        }
        return Written;
    } catch (const Stop &stop) {
        // Comes from a leave check in formState or from a box shown through BatchUi; the message
        // is the box's own text.
        return fail(stop.code, stop.message);
    } catch (const db::DbError &e) {
        return fail(DatabaseError, QStringLiteral("Erro no banco de dados: ") + e.message());
    } catch (const OutputFailure &e) {
        return fail(OutputError, QString::fromUtf8(e.what()));
    } catch (const SilentAbort &) {
        return fail(InvalidFilters, QStringLiteral("Execução interrompida"));
    } catch (const std::exception &e) {
        // Has to stay the last clause: handlers are tried in order, and one for std::exception
        // placed earlier would take the more specific types derived from it. What remains counts
        // as output not written.
        return fail(OutputError, QString::fromUtf8(e.what()));
    }
}

} // namespace ardel::batch
