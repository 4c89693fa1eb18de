// Writes the statement of one variant and period to a PDF without a window,
// over the database of the libpq environment:
//   ardel_statement_pdf --variant analitico|sintetico|cliente|resumo
//                       --from dd/mm/yyyy --to dd/mm/yyyy --out file.pdf
//                       [--warehouse N] [--currency N] [--quotation-date dd/mm/yyyy]
//                       [--language 1|2|3]
// Converts to the currency at the quotation of the given date (default: the
// last day of the period), sales and transfers, returns by reason. A period
// with returns but no sales prints the variant's returns-only statement, as
// the form does. Prints the file written and the layout it used.

#include "printing/engine/report.h"
#include "reports/sales_result/query_set.h"
#include "reports/sales_result/sales_layouts.h"
#include "session/db/connection.h"
#include "session/db/query.h"
#include "session/routines.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTextStream>

#include <exception>

using namespace ardel::sales_result;

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QCommandLineParser cli;
    cli.addHelpOption();
    const QCommandLineOption variant(QStringLiteral("variant"),
                                     QStringLiteral("analitico, sintetico, cliente or resumo"),
                                     QStringLiteral("name"), QStringLiteral("analitico"));
    const QCommandLineOption from(QStringLiteral("from"), QStringLiteral("first billing date"),
                                  QStringLiteral("date"));
    const QCommandLineOption to(QStringLiteral("to"), QStringLiteral("last billing date"),
                                QStringLiteral("date"));
    const QCommandLineOption out(QStringLiteral("out"), QStringLiteral("PDF file to write"),
                                 QStringLiteral("file"));
    const QCommandLineOption warehouse(QStringLiteral("warehouse"), QStringLiteral("cost warehouse"),
                                       QStringLiteral("code"), QStringLiteral("1"));
    const QCommandLineOption currency(QStringLiteral("currency"), QStringLiteral("currency to convert to"),
                                      QStringLiteral("code"), QStringLiteral("1"));
    const QCommandLineOption quotation(QStringLiteral("quotation-date"),
                                       QStringLiteral("date of the quotation"), QStringLiteral("date"));
    const QCommandLineOption language(QStringLiteral("language"),
                                      QStringLiteral("the module's language (1 Portuguese, 2 Spanish, 3 English): "
                                                     "how numbers and dates print"),
                                      QStringLiteral("1|2|3"), QStringLiteral("1"));
    cli.addOptions({variant, from, to, out, warehouse, currency, quotation, language});
    cli.process(app);
    QTextStream err(stderr), std(stdout);

    const int tipo = int(VariantNames.indexOf(cli.value(variant).toLower()));
    const QString fmt = QStringLiteral("dd/MM/yyyy");
    const QDate first = QDate::fromString(cli.value(from), fmt), last = QDate::fromString(cli.value(to), fmt);
    const int lingua = cli.value(language).toInt();
    if (tipo < 0 || !first.isValid() || !last.isValid() || last < first || cli.value(out).isEmpty() || lingua < 1 ||
        lingua > 3) {
        err << cli.helpText();
        return 2;
    }
    const QDate rateDate = cli.isSet(quotation) ? QDate::fromString(cli.value(quotation), fmt) : last;

    try {
        // The libpq environment says where the database is.
        ardel::db::Connection connection(QStringLiteral("Data_Base"));
        connection.open();

        FormState s;
        s.language = lingua;
        s.rdgTipoRel = tipo;
        s.cxDataInicial = first;
        s.cxDataFinal = last;
        s.cxDataInicialText = first.toString(fmt);
        s.cxDataFinalText = last.toString(fmt);
        s.dbeAlmoxarifado = cli.value(warehouse).toDouble();
        s.rdjVendas = 2;
        s.ckbQuebraMotivoDevolucao = true;
        s.rgMoeda = 1;
        s.edtConverterPara = cli.value(currency).toDouble();
        s.txtConverterPara =
            ardel::BuscaCampo(QStringLiteral("ARDEL_FIN.INDICE"), QStringLiteral("DESCRICAO"),
                              QStringLiteral("CODIGO_INDICE"), QString(), s.edtConverterPara)
                .toString();
        s.rgConverterPara = 0;
        s.edtDataCotacao = rateDate;
        s.edtDataCotacaoText = rateDate.toString(fmt);
        s.lists.EmpresasCabecalho = QStringLiteral("<Todas>");
        s.lists.LinhaProdutoCabecalho = QStringLiteral("<Todos>");
        s.lists.TabelaPrecoCabecalho = QStringLiteral("<Todas>");

        QuerySet queries(s);
        // The analytic rows of a long period stream, as the batch run reads them.
        if (tipo == 0)
            queries.setOpening({Opening::Print, 1000});
        SalesLayouts layouts(queries);
        const QString name = prepareRun(queries, layouts);
        const QString file = QFileInfo(cli.value(out)).absoluteFilePath();
        reportengine::Report *report = layouts.report(name);
        report->writePdf(file);
        std << file << " (" << name << ", " << report->pageCount() << " pages)\n";
    } catch (const std::exception &e) {
        err << QString::fromUtf8(e.what()) << '\n';
        return 1;
    }
    return 0;
}
