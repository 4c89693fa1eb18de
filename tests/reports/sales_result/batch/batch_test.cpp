// The command-line statement against the demo database: its PDF holds the
// words the form's run prints for the same filters (and the words of the
// report window's own preview and print), its files the statement's rows,
// and its exit status and message tell a scheduled job what went wrong.
// CTest runs it under a non-Brazilian and a Brazilian process locale: the
// numbers follow the module's language alone.

#include "forms/date_edit.h"
#include "forms/numedit.h"
#include "forms/pesquisas.h"
#include "forms/radio_group.h"
#include "printing/export/export_logic.h"
#include "printing/engine/displayformat.h"
#include "printing/engine/report.h"
#include "printing/page_viewer.h"
#include "printing/preview.h"
#include "printing/preview_source.h"
#include "reports/sales_result/report_form.h"
#include "reports/sales_result/run.h"
#include "reports/sales_result/sales_layouts.h"
#include "session/datamodule.h"
#include "session/db/query.h"
#include "session/lang_dispatcher.h"
#include "tests/printing/engine/pdfwords.h"
#include "tests/support/scratchdb.h"
#include "tests/support/serverlog.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QPainter>
#include <QPdfWriter>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <cmath>
#include <cstring>
#include <csignal>
#include <memory>

#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace ardel::sales_result;

namespace {

// Shared by the form's state, the command line's dates and the chart categories, day first:
// "01/03/2026" is 1 March 2026. Text that does not fit it, or names a day the calendar lacks,
// parses to an invalid QDate.
const QString kDateFormat = QStringLiteral("dd/MM/yyyy");

// What one run of the program leaves for a test to judge. The messages are decoded as UTF-8
// because the expected ones carry accents. Standard output stays raw bytes, so that a CSV sent
// there can be compared byte for byte with a file.
struct Result
{
    // The value -1 stands for a run that did not exit by itself, for instance one killed by a
    // signal. No expected status in these tests is negative, so such a run fails whichever
    // comparison it meets.
    int exitCode = -1;
    QString err;
    QByteArray out;
};

// fileSizeLimit: the program's writes stop at that many bytes (as on a full
// disk), SIGXFSZ ignored; 0 for none.
Result runBatch(const QStringList &args, const QProcessEnvironment &env, rlim_t fileSizeLimit = 0)
{
    // The program runs as a separate process, as a scheduled job would start it. Its exit status,
    // both output channels and its environment are therefore the real ones, and nothing of the
    // test's own data module or open queries is shared with it.
    QProcess p;
    p.setProcessEnvironment(env);
    // The modifier runs in the child after the fork and before the program is loaded, so the limit
    // binds the batch program alone and the test process can still write files of any size.
    if (fileSizeLimit)
        p.setChildProcessModifier([fileSizeLimit] {
            // Soft and hard limit are set alike, so the program cannot raise its own again. An
            // ignored signal stays ignored across exec: a write past the limit then fails with an
            // error the program can report, where SIGXFSZ would otherwise kill it.
            const rlimit l{fileSizeLimit, fileSizeLimit};
            ::setrlimit(RLIMIT_FSIZE, &l);
            ::signal(SIGXFSZ, SIG_IGN);
        });
    p.start(QStringLiteral(ARDEL_BATCH_PROGRAM), args);
    // Four minutes. A program that could not be started also ends here, since the wait returns
    // false for it too. qFatal stops the whole test executable, so a hang shows up as an aborted
    // test and not as one failed row.
    if (!p.waitForFinished(240000))
        qFatal("the batch program did not finish");
    Result r;
    // QProcess::exitCode has a meaning only after a normal exit, so the exit kind is asked first.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.err = QString::fromUtf8(p.readAllStandardError());
    // QProcess collects both channels while it waits, so a long CSV on standard output does not
    // stall the program on a full pipe. It can all be read here after the end.
    r.out = p.readAllStandardOutput();
    return r;
}

// An unreadable file and an empty one both give an empty array. A test that compares two files
// with this therefore needs one side known to hold something: the literal "antes", a size checked
// beforehand, or an isEmpty check as in reportServerGivesTheSameFiles.
QByteArray contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// What a folder holds besides the expected names: a temporary file left.
QStringList leftovers(const QString &folder, const QStringList &expected)
{
    // QDir::System brings in pipes, device nodes and links whose target is gone, and QDir::Hidden
    // the names that begin with a dot. Without them a temporary file under a hidden name would
    // pass unnoticed.
    QStringList names =
        QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    // An expected name that is absent raises no complaint here: the result tells of extra entries
    // and says nothing about files that should exist. Callers check those by reading them.
    for (const QString &e : expected)
        names.removeAll(e);
    return names;
}

// A small file system of its own at folder (tmpfs of `bytes`), in a mount
// namespace private to this process and the programs it starts. Empty when
// mounted, else why not (it needs root).
QString mountSmallDisk(const QString &folder, qint64 bytes)
{
    // The namespace is changed once per process, while workbookOnAFullFileSystem calls this for
    // two rows; the second call goes straight to its mount. The flag is set after both steps have
    // succeeded, so a failed attempt is reported again on the next call.
    static bool privateMounts = false;
    if (!privateMounts) {
        // A new mount namespace alone may still pass mounts on to the one it was copied from, when
        // the root mount is shared. Marking everything below "/" private, recursively, keeps the
        // small disk out of the rest of the system.
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return QStringLiteral("no mount namespace of its own: %1").arg(QString::fromLocal8Bit(strerror(errno)));
        privateMounts = true;
    }
    // For the 1 << 20 bytes the workbook test asks for, the mount option reads "size=1048576".
    const QByteArray options = "size=" + QByteArray::number(bytes);
    if (::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, options.constData()) != 0)
        return QStringLiteral("tmpfs not mounted: %1").arg(QString::fromLocal8Bit(strerror(errno)));
    return {};
}

// Fills the file system of folder up to `spare` bytes with the file name.
void fillUp(const QString &folder, const QString &name, qint64 spare)
{
    QFile f(QDir(folder).filePath(name));
    // Unbuffered, so that a block has reached the file system before the loop asks again how much
    // room is left. With Qt's buffer in between, the free space would lag behind what was written.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    const QByteArray block(4096, 'x');
    // Writing goes in whole blocks and stops once no more than spare + 4096 bytes are free. With a
    // spare of 16384 that is at most 20480 bytes; with a spare of 0, at most one block.
    while (QStorageInfo(folder).bytesAvailable() > spare + block.size())
        QVERIFY(f.write(block) == block.size());
}

QProcessEnvironment demoEnvironment()
{
    // Starts from the test's own environment, so the server address, the login and the role
    // password that the test command set reach the program. The database name alone is replaced.
    // Tests that need another login or server insert it over this result.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PGDATABASE"), QString::fromStdString(testsupport::demoDbName()));
    return env;
}

// The filters of one case, as the user sets them on the form.
struct Filters
{
    // Indexes the variant names in argsOf and is also the form's radio item: 0 analitico, 1
    // sintetico, 2 cliente, 3 resumo. The two orders have to agree, or the test would compare two
    // different statements.
    int variant = 0;
    // Kept as text, since the command line takes text and the form state wants both the typed text
    // and the date parsed from it. The default period is the whole of March 2026.
    QString from = QStringLiteral("01/03/2026"), to = QStringLiteral("31/03/2026");
    QString companies;          // one per line; empty: all
    // "0" is the form's way of choosing no particular line. argsOf leaves the option out for it,
    // and formStateOf hands the "0" on as it is.
    QString productLines = QStringLiteral("0");
    int convertTo = 0;          // 0: filter by the national currency
    // Read only when convertTo is not 0; the rows that convert set both.
    QString quotationDate;
    // 0 is sales, 1 transfers and 2 both, in the order of the names in argsOf.
    int saleKind = 0;
    // The default adds no option to the command line; false adds --no-return-reasons. The price
    // table below works the other way round, with an option that switches it on.
    bool reasons = true;
    bool priceTable = false;
};

} // namespace

// Makes Filters usable as a column type for QTest::addColumn and QFETCH. The macro specializes a
// Qt template and has to stand at global scope, which is why the unnamed namespace is closed
// before it and opened again after it.
Q_DECLARE_METATYPE(Filters)

namespace {

// The form's state after typing those filters and leaving every field.
FormState formStateOf(const Filters &f)
{
    // This function and argsOf turn the same Filters into the two inputs under comparison. A
    // filter added to the struct has to reach both, otherwise the form and the program print
    // different statements and the word comparison fails for the wrong reason.
    FormState s;
    s.dbeEmpresa = f.companies;
    // The warehouse is not part of Filters: 1 is fixed here and again in argsOf, and the two must
    // stay equal.
    s.dbeAlmoxarifado = 1;
    s.dbeMemoLinhaProdutos = f.productLines;
    // The list appears twice in the state, once as the memo's lines and once as one line of text:
    // "1\n2\n6" becomes "1, 2, 6".
    s.vLinhaProdutos = f.productLines.split(QLatin1Char('\n')).join(QStringLiteral(", "));
    // Both the typed text and the parsed date are filled in, because the state has a field for
    // each and this function stands in for the date editors that would keep them in step.
    s.cxDataInicialText = f.from;
    s.cxDataFinalText = f.to;
    s.cxDataInicial = QDate::fromString(f.from, kDateFormat);
    s.cxDataFinal = QDate::fromString(f.to, kDateFormat);
    // The two currency modes exclude each other. With a conversion the radio group is 1 and the
    // target currency with its quotation date is set; without one it is 0 and currency 1 is the
    // filter. The fields of the unused mode keep their defaults.
    if (f.convertTo) {
        s.rgMoeda = 1;
        s.edtConverterPara = f.convertTo;
        // One fixed name serves because the rows that convert all use currency 2. A row with
        // another currency would need its own name here.
        s.txtConverterPara = QStringLiteral("DÓLAR AMERICANO");
        s.rgConverterPara = 0;
        s.edtDataCotacaoText = f.quotationDate;
        s.edtDataCotacao = QDate::fromString(f.quotationDate, kDateFormat);
    } else {
        s.rgMoeda = 0;
        s.edtFiltrarMoeda = 1;
        s.txtFiltrarMoeda = QStringLiteral("REAL");
    }
    s.rdjVendas = f.saleKind;
    s.ckbQuebraMotivoDevolucao = f.reasons;
    s.CkBExibiTabelaPreco = f.priceTable;
    s.rdgTipoRel = f.variant;
    return s;
}

// The command-line side of formStateOf. Options at their default are left out, so the rows with
// plain filters also check that the program's defaults are those the form is given.
QStringList argsOf(const Filters &f)
{
    static const char *variants[] = {"analitico", "sintetico", "cliente", "resumo"};
    static const char *kinds[] = {"sales", "transfers", "both"};
    // The company list changes its separator on the way: "1\n2" in the filters becomes "1,2" on
    // the command line, and an empty list becomes the word "all".
    QStringList a{QStringLiteral("--variant"), QString::fromLatin1(variants[f.variant]),
                  QStringLiteral("--from"), f.from, QStringLiteral("--to"), f.to, QStringLiteral("--warehouse"),
                  QStringLiteral("1"), QStringLiteral("--sale-kind"), QString::fromLatin1(kinds[f.saleKind]),
                  QStringLiteral("--companies"),
                  f.companies.isEmpty() ? QStringLiteral("all") : f.companies.split(QLatin1Char('\n')).join(u',')};
    if (f.productLines != QLatin1String("0"))
        a << QStringLiteral("--product-lines") << f.productLines.split(QLatin1Char('\n')).join(u',');
    // The quotation date goes along with the target currency, as the form state also sets the two
    // together.
    if (f.convertTo)
        a << QStringLiteral("--convert-to") << QString::number(f.convertTo) << QStringLiteral("--quotation-date")
          << f.quotationDate;
    if (!f.reasons)
        a << QStringLiteral("--no-return-reasons");
    if (f.priceTable)
        a << QStringLiteral("--show-price-table");
    // Small blocks: the report walks across many block ends.
    a << QStringLiteral("--fetch-rows") << QStringLiteral("7");
    return a;
}

// The form's run reports its refusals through this interface. The filters compared here are meant
// to pass every check, so a box of whatever kind is a test failure that shows its text. Requests
// to move the focus have nothing to act on and are dropped.
class FailingUi final : public FormUi
{
public:
    void show(const Dialog &d) override { QFAIL(qPrintable(QStringLiteral("unexpected box: ") + d.text)); }
    void focus(const QString &) override {}
};

// Catches the name of the layout the run settles on, without opening a window or a printer.
// Preview and print store it alike, so it does not matter which of the two the run calls. The name
// stays empty if the run ends before output.
class Chosen final : public ReportOutput
{
public:
    QString layout;
    void preview(const QString &l) override { layout = l; }
    void print(const QString &l) override { layout = l; }
};

// Every word with its place, but the lines that carry the print time.
QStringList placedWords(const pdfwords::Doc &doc)
{
    // Matches "14:05" and "14:05:09" when the word is nothing but the time. A longer word that
    // contains a time does not match.
    static const QRegularExpression time(QStringLiteral("^\\d\\d:\\d\\d(:\\d\\d)?$"));
    // Two passes are needed: a word can come before the time on its line, so all the times have to
    // be known before it can be decided which words to keep.
    QVector<pdfwords::Word> stamps;
    for (const auto &w : doc.words)
        if (time.match(w.text).hasMatch())
            stamps << w;
    QStringList out;
    for (const auto &w : doc.words) {
        bool stamped = false;
        // The same page and a vertical centre within 0.8 of the time's count as its line. The
        // whole line goes and not just the time, because the print date beside it can change
        // between two runs as well.
        for (const auto &t : stamps)
            stamped = stamped || (t.page == w.page && std::abs(t.yMid() - w.yMid()) <= 0.8);
        // A word on page 1 at 56.7 and 42.518 becomes "1 56.70 42.52 word". The two decimals are
        // the tolerance of the comparison. The page number has to stay in front, since the chart
        // test drops the words of a page by that prefix.
        if (!stamped)
            out << QStringLiteral("%1 %2 %3 %4").arg(w.page).arg(w.xMin, 0, 'f', 2).arg(w.yMin, 0, 'f', 2).arg(w.text);
    }
    return out;
}

// A CSV file as rows of fields (quoted fields may hold commas and quotes).
QVector<QStringList> readCsv(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // Read whole and decoded once, so the loop walks over characters and cannot cut an accented
    // letter in two. A file that cannot be opened gives no rows, which the callers' comparisons of
    // the row count catch.
    const QString text = QString::fromUtf8(f.readAll());
    QVector<QStringList> rows;
    QStringList row;
    QString field;
    // True between an opening quote and its closing one. While it holds, commas, carriage returns
    // and line feeds are part of the field.
    bool quoted = false;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            // Two quotes in a row inside a quoted field stand for one, and the index skips the
            // second. The text "a ""b"", c" in outer quotes thus comes out as the single field a
            // "b", c.
            if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"') {
                field += u'"';
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            row << field;
            field.clear();
        } else if (c == u'\r') {
        } else if (c == u'\n') {
            // A row counts once its line feed is read, so a last line cut short before it is not
            // returned. A carriage return outside quotes is dropped by the branch above, which
            // lets CRLF and plain LF files read alike.
            row << field;
            rows << row;
            row.clear();
            field.clear();
        } else {
            field += c;
        }
    }
    return rows;
}

// Paints the pages a preview shows into a PDF, as the viewer paints them.
void previewPdf(const ardel::PreviewSource &source, const QPageLayout &layout, const QString &file)
{
    // The result is read back by pdfwords like a printed report, so that what the preview shows
    // can be compared word by word with the batch program's PDF.
    QPdfWriter writer(file);
    // The page layout has to be the report's own, and set before the painter begins the first
    // page. With another paper size or margin the word positions could not agree with those of the
    // batch file.
    writer.setPageLayout(layout);
    writer.setResolution(1200);
    QPainter painter(&writer);
    for (int i = 0; i < source.pageCount(); ++i) {
        // The writer begins with its first page already open. Asking for a new one before page 0
        // would put a blank page in front and shift the page numbers in the comparison.
        if (i > 0)
            writer.newPage();
        // The last argument is the scale in dots per millimetre: 1200 dots per inch over 25.4 is
        // about 47.24.
        source.paintPage(i, painter, writer.resolution() / 25.4);
    }
}

// Runs a Python script from the source tree and returns the JSON object it prints. The test
// command has to set ARDEL_SOURCE_DIR, from which the script's path is built. The default script
// gives cells by sheet; the chart test names another.
QJsonObject readWorkbook(const QString &path, const QString &script = QStringLiteral("read_workbook.py"))
{
    QProcess p;
    // The system's interpreter, which has openpyxl.
    p.start(QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3") : QStringLiteral("python3"),
            {qEnvironmentVariable("ARDEL_SOURCE_DIR") + QStringLiteral("/tests/printing/export/") + script, path});
    p.waitForFinished(120000);
    // No exit status is checked here. A script that fails or prints something else than JSON gives
    // an empty object, and the callers notice through the sheet names or row counts they compare.
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

} // namespace

// Most tests start the program as a child process and then judge its file against something made
// independently: the form's run inside this process, or another run of the program. Qt Test pairs
// a slot with the one of the same name ending in _data, which supplies its rows, so both names
// have to change together.
class BatchTest : public QObject
{
    Q_OBJECT

private:
    // One folder for the whole class, removed at its end. Tests that share it build their file
    // names from the row or give them a prefix. Tests that demand an otherwise empty folder make a
    // QTemporaryDir of their own.
    QTemporaryDir m_dir;
    // The connection behind the form's side of the comparisons. It is opened in initTestCase
    // before the first row runs and lives until cleanupTestCase; the batch program connects by
    // itself.
    std::unique_ptr<ardel::TDataModule_Library> m_dataModule;

    QString path(const QString &name) const { return m_dir.filePath(name); }

    // The form's run of the same filters: the layout it chose, over its
    // queries left open.
    QString formRun(SalesResultRun &run, SalesLayouts &layouts, const Filters &f)
    {
        FormState s = formStateOf(f);
        FailingUi ui;
        Chosen out;
        run.execute(s, true, ui, layouts, out);
        return out.layout;
    }

private slots:
    void initTestCase();
    void cleanupTestCase()
    {
        // The reverse of the order in initTestCase: the pesquisas were made with a pointer to the
        // data module, so they are released while it still exists.
        ardel::LiberaPesquisas();
        m_dataModule.reset();
    }
    void pdfIsTheFormsPrint_data();
    void pdfIsTheFormsPrint();
    void windowAndBatchPrintOneNumberFormat_data();
    void windowAndBatchPrintOneNumberFormat();
    void filesHoldTheStatementsRows_data();
    void filesHoldTheStatementsRows();
    void refusedRunsSayWhyAndWriteNothing_data();
    void refusedRunsSayWhyAndWriteNothing();
    void databaseErrorsExitWithThree_data();
    void databaseErrorsExitWithThree();
    void rolePasswordStaysOutOfTheServerLog_data();
    void rolePasswordStaysOutOfTheServerLog();
    void loginEnablingTheRoleRunsStatementsSideBySide_data();
    void loginEnablingTheRoleRunsStatementsSideBySide();
    void fullDiskKeepsThePreviousFile_data();
    void fullDiskKeepsThePreviousFile();
    void workbookOnAFullFileSystem_data();
    void workbookOnAFullFileSystem();
    void summaryNamesTheLayoutAndItsSize_data();
    void summaryNamesTheLayoutAndItsSize();
    void overlappingRunsEachWriteTheirOwnFile();
    void specialFilesAndLinksAreRefused_data();
    void specialFilesAndLinksAreRefused();
    void stoppedRunLeavesNoTemporaryFile_data();
    void stoppedRunLeavesNoTemporaryFile();
    void replacedFileKeepsItsMode();
    void csvGoesToStandardOutput();
    void reportServerGivesTheSameFiles_data();
    void reportServerGivesTheSameFiles();
    void standbyRefusesALoginWithoutTheRole();
    void chartsPictureTheStatementsFigures_data();
    void chartsPictureTheStatementsFigures();
};

void BatchTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // The process keeps the locale CTest gives it (C.UTF-8 or pt_BR.UTF-8).
    // The form's side connects as the program does: the data module, from
    // the libpq environment.
    qputenv("PGDATABASE", QByteArray::fromStdString(testsupport::demoDbName()));
    m_dataModule = std::make_unique<ardel::TDataModule_Library>();
    m_dataModule->Database1.open();
    // Needs the data module with its database open, hence last. The report window in
    // windowAndBatchPrintOneNumberFormat uses this shared setup as the program itself would.
    ardel::CriaPesquisas(m_dataModule.get());
}

void BatchTest::pdfIsTheFormsPrint_data()
{
    QTest::addColumn<Filters>("filters");
    QTest::addColumn<QString>("layout");
    QTest::addColumn<int>("minWords"); // so that an empty page cannot pass
    // The first four rows cover one variant each with the default filters of March 2026. The
    // layout column checks the form's own choice, so that a change in the choosing shows as such
    // and not as a difference between two PDFs.
    QTest::newRow("analytic") << Filters{.variant = 0} << QString::fromLatin1(PPR_ResultadoVenda) << 1000;
    QTest::newRow("synthetic") << Filters{.variant = 1} << QString::fromLatin1(PPR_ResultadoVendaSintetico) << 100;
    QTest::newRow("by client") << Filters{.variant = 2} << QString::fromLatin1(PPR_ResultadoVendaSinteticoCliente)
                               << 100;
    QTest::newRow("summary only") << Filters{.variant = 3} << QString::fromLatin1(PPR_ResultadoVendaResumo) << 100;
    // One row with nearly every filter away from its default, to run the longer path through both
    // formStateOf and argsOf. The dates are left at the default period.
    QTest::newRow("analytic converted, two companies and lines, both kinds, price table, no reasons")
        << Filters{.variant = 0,
                   .companies = QStringLiteral("1\n2"),
                   .productLines = QStringLiteral("1\n2\n6"),
                   .convertTo = 2,
                   .quotationDate = QStringLiteral("31/03/2026"),
                   .saleKind = 2,
                   .reasons = false,
                   .priceTable = true}
        << QString::fromLatin1(PPR_ResultadoVenda) << 500;
    // On 4 January 2026 the demo data has returns and no sales, for which the run picks a layout
    // of its own instead of the variant's usual one. The next row does the same for the analytic
    // variant.
    QTest::newRow("synthetic, a day of returns only")
        << Filters{.variant = 1, .from = QStringLiteral("04/01/2026"), .to = QStringLiteral("04/01/2026")}
        << QString::fromLatin1(ppReportDevSintetico) << 20;
    QTest::newRow("analytic, a day of returns only")
        << Filters{.variant = 0, .from = QStringLiteral("04/01/2026"), .to = QStringLiteral("04/01/2026")}
        << QString::fromLatin1(ppReportDevAnalitico) << 20;
}

void BatchTest::pdfIsTheFormsPrint()
{
    QFETCH(Filters, filters);
    QFETCH(QString, layout);
    QFETCH(int, minWords);
    // Turns the row's name into part of a file name, so that the rows keep their files apart in
    // the shared folder. A run of other characters becomes one underscore: "by client" gives
    // "by_client".
    const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(QRegularExpression(QStringLiteral("\\W+")), QStringLiteral("_"));
    const QString batchPdf = path(tag + QStringLiteral("_batch.pdf"));
    const Result r = runBatch(argsOf(filters) << QStringLiteral("--out") << batchPdf, demoEnvironment());
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    // Only progress lines and the file written (a slow machine or a
    // sanitizer build gets them).
    QString messages = r.err;
    // Takes out lines such as "ardel_resultado_vendas: 700 linhas lidas, 3 páginas escritas"; the
    // page part may be absent. The multiline option lets the caret match at the start of every
    // line and not just of the whole text.
    messages.remove(QRegularExpression(QStringLiteral("^ardel_resultado_vendas: \\d+ linhas lidas(, \\d+ páginas escritas)?\n"),
                                       QRegularExpression::MultilineOption));
    messages.remove(QStringLiteral("ardel_resultado_vendas: ") + batchPdf + QLatin1Char('\n'));
    // Whatever is left after the progress lines and the file's name is a message nobody expects
    // from a good run, such as a library's warning, and fails the row with its text.
    QCOMPARE(messages, QString());

    // The layouts are built over the run, so the run is declared first and outlives them.
    SalesResultRun run;
    SalesLayouts layouts(run);
    QCOMPARE(formRun(run, layouts, filters), layout);
    const QString formPdf = path(tag + QStringLiteral("_form.pdf"));
    // Prints over the queries that formRun left open, so the form's PDF comes from a separate read
    // of the database and not from the program's rows.
    layouts.report(layout)->writePdf(formPdf);

    const pdfwords::Doc batch = pdfwords::read(batchPdf), form = pdfwords::read(formPdf);
    // Compared before the words, because a differing page count says more than the first differing
    // word of a long list.
    QCOMPARE(batch.pageCount(), form.pageCount());
    const QStringList expected = placedWords(form);
    // Two documents without text would compare as equal. The minimum makes sure the form's PDF has
    // real content before it is taken as the measure.
    QVERIFY2(expected.size() >= minWords, qPrintable(QString::number(expected.size())));
    QCOMPARE(placedWords(batch), expected);
}

void BatchTest::windowAndBatchPrintOneNumberFormat_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("number");   // how a grouped figure with cents looks
    QTest::addColumn<QString>("foreign");  // how it must not
    // A figure has to hold at least one group to match: "1.234,56" is wanted in Portuguese and
    // "1,234.56" is foreign. "234,56" matches neither pattern and is not counted. The English row
    // swaps the two patterns.
    QTest::newRow("Portuguese") << 1 << QStringLiteral("^-?\\d{1,3}(\\.\\d{3})+,\\d{2}$")
                                << QStringLiteral("^-?\\d{1,3}(,\\d{3})+\\.\\d{2}$");
    QTest::newRow("English") << 3 << QStringLiteral("^-?\\d{1,3}(,\\d{3})+\\.\\d{2}$")
                             << QStringLiteral("^-?\\d{1,3}(\\.\\d{3})+,\\d{2}$");
}

// The report window's preview and its print, and the batch program, of one
// synthetic statement in one module language: the same words in the same
// places (the print time aside), numbers in that language's conventions
// whatever the process's locale.
void BatchTest::windowAndBatchPrintOneNumberFormat()
{
    QFETCH(int, language);
    QFETCH(QString, number);
    QFETCH(QString, foreign);
    const QString tag = QStringLiteral("idioma_%1").arg(language);

    const QString batchPdf = path(tag + QStringLiteral("_batch.pdf"));
    const Result r = runBatch({QStringLiteral("--variant"), QStringLiteral("sintetico"), QStringLiteral("--from"),
                               QStringLiteral("01/03/2026"), QStringLiteral("--to"), QStringLiteral("31/03/2026"),
                               QStringLiteral("--warehouse"), QStringLiteral("1"), QStringLiteral("--language"),
                               QString::number(language), QStringLiteral("--quiet"), QStringLiteral("--out"), batchPdf},
                              demoEnvironment());
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));

    // Declared before the form, which is given its address, so that it is still there when the
    // form is destroyed.
    ardel::LangDispatcher dispatcher;
    dispatcher.setActiveLanguage(language);
    // The form loads the layouts proper itself.
    using Form = ardel::TF_RDemonstrativoResultadoVendaFaturamento;
    Form form;
    // The language is set before the form is shown, so the form starts in it and is not switched
    // over afterwards.
    form.setLangDispatcher(&dispatcher);
    form.show();
    QApplication::setActiveWindow(&form);
    (void)QTest::qWaitForWindowActive(&form);
    // From here the window gets the same filters as the command line above: warehouse 1, March
    // 2026, and item 1, the synthetic variant. A change to one side has to be made on the other.
    form.dbeAlmoxarifado->setText(QStringLiteral("1"));
    form.cxDataInicial->setDate(QDate(2026, 3, 1));
    form.cxDataFinal->setDate(QDate(2026, 3, 31));
    form.rdgTipoRel->setItemIndex(1);

    // The preview: its pages, painted into a PDF as the viewer paints them.
    const QString previewFile = path(tag + QStringLiteral("_preview.pdf"));
    // Set once the pages have been painted. If the preview is closed by the time limit instead, it
    // stays false and the check after the click fails.
    bool previewed = false;
    // The click on the preview button does not hand control back until the preview closes, so the
    // work on the open preview has to come from a timer running inside its event loop. It looks
    // again every 20 milliseconds.
    QTimer poll;
    poll.setInterval(20);
    connect(&poll, &QTimer::timeout, this, [&] {
        if (!ardel::F_Preview || !ardel::F_Preview->isVisible())
            return;
        const ardel::PreviewSource *source = ardel::F_Preview->ppViewer1->source();
        // Pages come while the fill goes on: all of them once it has ended.
        if (!source || source->pageCount() == 0 || source->filling())
            return;
        const QString layout = form.run().chosenLayout();
        // The page layout comes from the report the form's run chose, so that the PDF painted from
        // the preview has the same paper and margins as the printed ones.
        previewPdf(*source, form.layouts().report(layout)->pageLayout(), previewFile);
        previewed = true;
        // Closing the preview is what lets the mouse click below return. It has to come after the
        // painting, because the source belongs to the open preview.
        ardel::F_Preview->reject();
    });
    poll.start();
    // A way out after two minutes: a preview that never finishes filling is closed, the click
    // returns and the test fails, where it would otherwise hang.
    QTimer::singleShot(120000, this, [] {
        if (ardel::F_Preview)
            ardel::F_Preview->reject();
    });
    QTest::mouseClick(form.B_Visualiza, Qt::LeftButton);
    poll.stop();
    QVERIFY(previewed);
    QCOMPARE(form.run().chosenLayout(), QString::fromLatin1(PPR_ResultadoVendaSintetico));

    // The print: the printer the module's provider gives, here a PDF file.
    const QString printFile = path(tag + QStringLiteral("_print.pdf"));
    reportengine::PdfPrinterProvider printer(printFile);
    // The setter returns the provider in use before, which is put back right after the click. The
    // new one is a local object, and leaving its address installed would let a later print reach
    // for it after this test has returned.
    reportengine::PrinterProvider *before = reportengine::Report::setPrinterProvider(&printer);
    QTest::mouseClick(form.B_Imprime, Qt::LeftButton);
    reportengine::Report::setPrinterProvider(before);
    form.close();

    const pdfwords::Doc batch = pdfwords::read(batchPdf), preview = pdfwords::read(previewFile),
                        printed = pdfwords::read(printFile);
    // The batch program's words are the measure for the other two. The minimum of 100 keeps three
    // empty documents from agreeing.
    const QStringList expected = placedWords(batch);
    QVERIFY2(expected.size() >= 100, qPrintable(QString::number(expected.size())));
    QCOMPARE(placedWords(preview), expected);
    QCOMPARE(placedWords(printed), expected);

    // Grouped figures with cents print one way only.
    const QRegularExpression wanted(number), unwanted(foreign);
    int grouped = 0;
    for (const pdfwords::Word &w : batch.words) {
        // Checking the batch file is enough, since the preview and the print have just been shown
        // to hold the same words.
        QVERIFY2(!unwanted.match(w.text).hasMatch(), qPrintable(w.text));
        grouped += wanted.match(w.text).hasMatch() ? 1 : 0;
    }
    // Without a minimum, a statement in which no figure reaches a thousand would pass without
    // showing anything about the separators.
    QVERIFY2(grouped >= 10, qPrintable(QString::number(grouped)));
    // The print time is written alike: day/month/year and hours:minutes.
    const QRegularExpression stamp(QStringLiteral("^\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d$"));
    // placedWords leaves the line with the print time out of the comparisons above, so its format
    // needs a check of its own in each of the three documents.
    QStringList days;
    for (const pdfwords::Doc *doc : {&batch, &preview, &printed}) {
        const auto emission = doc->find(QStringLiteral("Emissão:"), 1);
        QCOMPARE(emission.size(), 1);
        const auto line = doc->lineAt(1, emission[0].yMid());
        int at = 0;
        // Finds the label among the words of its line; the date and the time are the next two.
        // With the label at index 3 they are at 4 and 5, and the check below makes sure the line
        // is long enough for both.
        while (at < line.size() && line[at].text != QStringLiteral("Emissão:"))
            ++at;
        QVERIFY(at + 2 < line.size());
        const QString when = line[at + 1].text + u' ' + line[at + 2].text;
        QVERIFY2(stamp.match(when).hasMatch(), qPrintable(when));
        days << line[at + 1].text;
    }
    // The three days must be the same text. The times are left out of this comparison, because the
    // three documents are produced one after another.
    QCOMPARE(days, QStringList(3, days.first()));
}

void BatchTest::filesHoldTheStatementsRows_data()
{
    QTest::addColumn<Filters>("filters");
    QTest::addColumn<QString>("format");
    // The query whose rows the file should hold, named as the form's run knows it. It follows the
    // variant, and on a day of returns only it is a returns query, as in the last two rows.
    QTest::addColumn<QString>("query");
    QTest::newRow("analytic csv") << Filters{.variant = 0} << QStringLiteral("csv") << QStringLiteral("Q_Relatorio");
    QTest::newRow("analytic workbook") << Filters{.variant = 0} << QStringLiteral("xlsx")
                                       << QStringLiteral("Q_Relatorio");
    QTest::newRow("by client csv, converted")
        << Filters{.variant = 2, .convertTo = 2, .quotationDate = QStringLiteral("15/03/2026")}
        << QStringLiteral("csv") << QStringLiteral("Q_RelatorioSinteticoCliente");
    QTest::newRow("summary only workbook") << Filters{.variant = 3} << QStringLiteral("xlsx")
                                           << QStringLiteral("Q_RelatorioSomenteResumo");
    QTest::newRow("returns only csv")
        << Filters{.variant = 1, .from = QStringLiteral("04/01/2026"), .to = QStringLiteral("04/01/2026")}
        << QStringLiteral("csv") << QStringLiteral("Q_DevolucaoSintetico");
    QTest::newRow("analytic returns only workbook")
        << Filters{.variant = 0, .from = QStringLiteral("04/01/2026"), .to = QStringLiteral("04/01/2026")}
        << QStringLiteral("xlsx") << QStringLiteral("Q_Devolucoes");
}

void BatchTest::filesHoldTheStatementsRows()
{
    QFETCH(Filters, filters);
    QFETCH(QString, format);
    QFETCH(QString, query);
    const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(QRegularExpression(QStringLiteral("\\W+")), QStringLiteral("_"));
    // No extension: the format comes from the option.
    const QString file = path(tag);
    const Result r = runBatch(argsOf(filters) << QStringLiteral("--format") << format << QStringLiteral("--out") << file,
                              demoEnvironment());
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));

    SalesResultRun run;
    SalesLayouts layouts(run);
    formRun(run, layouts, filters);
    // A reference to the run's own query, still open from formRun. The rows are walked twice in
    // effect: once by the program for its file, once here for what is expected.
    ardel::db::Query &q = run.query(query);
    QVERIFY(q.recordCount() > 0);
    QStringList header;
    // Headers are the displayed names and not the raw field names, passed through the same
    // function here as a reader of the file would expect to see them.
    for (const QString &name : q.fieldNames())
        header << ardel::columnDisplayName(name);

    if (format == QLatin1String("csv")) {
        const QVector<QStringList> rows = readCsv(file);
        // One more than the query's records, for the header. Since readCsv drops a line without
        // its line feed, a file that was cut short is noticed here.
        QCOMPARE(rows.size(), q.recordCount() + 1);
        QCOMPARE(rows[0], header);
        int i = 1;
        // The counter starts at 1 to pass over the header and moves together with the cursor, so
        // row i of the file is record i of the query. The order of the rows is checked along with
        // their content.
        for (q.first(); !q.eof(); q.next(), ++i) {
            QStringList expected;
            // A null field is expected as an empty one. All the others are compared as the exact
            // text asDecimal gives, with no rounding tolerance, unlike the workbook's cells below.
            for (int c = 0; c < q.fieldCount(); ++c)
                expected << (q.field(c).isNull() ? QString() : q.field(c).asDecimal());
            QCOMPARE(rows[i], expected);
        }
        return;
    }
    const QJsonObject book = readWorkbook(file);
    QCOMPARE(book[QStringLiteral("sheets")].toArray().toVariantList(),
             (QVariantList{QStringLiteral("Relatório"), QStringLiteral("Sheet2")}));
    // The script's answer is nested: data, then the sheet's name, then its rows, then a list of
    // cells, of which "v" is the value.
    const QJsonArray rows =
        book[QStringLiteral("data")].toObject()[QStringLiteral("Relatório")].toObject()[QStringLiteral("rows")].toArray();
    QCOMPARE(rows.size(), q.recordCount() + 1);
    QStringList got;
    for (const auto &cell : rows[0].toArray())
        got << cell.toObject()[QStringLiteral("v")].toString();
    QCOMPARE(got, header);
    int i = 1;
    for (q.first(); !q.eof(); q.next(), ++i) {
        const QJsonArray cells = rows[i].toArray();
        for (int c = 0; c < q.fieldCount(); ++c) {
            const ardel::db::Field f = q.field(c);
            // A row may come back shorter than the query has fields. A cell beyond its end is read
            // as an empty object, whose value is 0 as a number and "" as text.
            const QJsonObject cell = c < cells.size() ? cells[c].toObject() : QJsonObject();
            const QString where = QStringLiteral("row %1, %2").arg(i).arg(f.name());
            if (f.isNumeric()) {
                const double want = f.asFloat(), have = cell[QStringLiteral("v")].toDouble();
                // Workbook numbers are binary floating point, so a small difference is allowed,
                // growing with the figure: 0.0025 for 2,500,000 and never less than 1e-9.
                QVERIFY2(std::abs(want - have) <= 1e-9 * std::max(1.0, std::abs(want)), qPrintable(where));
            } else if (f.type() == ardel::db::FieldType::Date || f.type() == ardel::db::FieldType::DateTime) {
                // The cell's text may go on with a time of day after the date, so the beginning
                // alone is compared. For a null date nothing is demanded of the cell.
                if (!f.isNull())
                    QVERIFY2(cell[QStringLiteral("v")].toString().startsWith(f.asDate().toString(Qt::ISODate)),
                             qPrintable(where));
            } else {
                QCOMPARE(cell[QStringLiteral("v")].toString(), f.asString());
            }
        }
    }
}

void BatchTest::refusedRunsSayWhyAndWriteNothing_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");
    // A complete and valid command line. Each row changes it by a step or two, so that the message
    // expected can be put down to that change.
    const QStringList base{QStringLiteral("--variant"), QStringLiteral("analitico"), QStringLiteral("--from"),
                           QStringLiteral("01/03/2026"), QStringLiteral("--to"), QStringLiteral("31/03/2026"),
                           QStringLiteral("--warehouse"), QStringLiteral("1")};
    // The additions go to the end, so "--from" can occur twice on one line. Rows such as the
    // reversed dates depend on the program taking the last one given.
    auto with = [&](std::initializer_list<const char *> extra) {
        QStringList a = base;
        for (const char *e : extra)
            a << QString::fromUtf8(e);
        return a;
    };
    // Removes the option together with its value, two list entries. The option must be one of
    // those in base, where each is followed by a value.
    auto without = [&](const char *option) {
        QStringList a = base;
        const int i = int(a.indexOf(QString::fromLatin1(option)));
        a.remove(i, 2);
        return a;
    };
    // Exit 2 stands for a request that is refused. Exit 1, used further down, is for a request
    // that is in order but finds nothing to print. A scheduled job can tell the two apart without
    // reading the message.
    QTest::newRow("no warehouse") << without("--warehouse") << 2 << QStringLiteral("Informe o Almoxarifado de Custo!");
    QTest::newRow("unknown warehouse") << with({"--warehouse", "99"}) << 2
                                       << QStringLiteral("O almoxarifrado de custo informado não foi encontrado!");
    QTest::newRow("no first date") << without("--from") << 2
                                   << QStringLiteral("É necessário informar um período válido!");
    QTest::newRow("dates reversed") << with({"--from", "01/04/2026"}) << 2
                                    << QStringLiteral("Data Inicial não pode ser maior que Data Final!");
    QTest::newRow("not a date") << with({"--to", "31/02/2026"}) << 2
                                << QStringLiteral("Período não informado corretamente!");
    // Company 1 is accepted, and the message has to name the 4, so a list is checked entry by
    // entry and the entry at fault is reported. The price tables 10 and 60 in the next row work
    // the same way.
    QTest::newRow("company not permitted") << with({"--companies", "1,4"}) << 2
                                           << QStringLiteral("Empresa (4) não cadastrada!");
    QTest::newRow("cancelled price table") << with({"--price-tables", "10,60"}) << 2
                                           << QStringLiteral("Tabela de Preço ( 60 ) não cadastrada!");
    QTest::newRow("unknown product line") << with({"--product-lines", "1,ZZ"}) << 2
                                          << QStringLiteral("Campo Inválido: ZZ");
    QTest::newRow("unknown agent") << with({"--agent", "987654"}) << 2
                                   << QStringLiteral("O agente informado não foi encontrado!");
    QTest::newRow("unknown region") << with({"--region", "99"}) << 2
                                    << QStringLiteral("Região de Venda não Encontrada!");
    QTest::newRow("unknown order category") << with({"--order-category", "99"}) << 2
                                            << QStringLiteral("Categoria Pedido não Encontrada!");
    QTest::newRow("unknown client type") << with({"--client-type", "99"}) << 2
                                         << QStringLiteral("Tipo de Cliente não Encontrado!");
    QTest::newRow("client that is no head office") << with({"--head-office", "2"}) << 2
                                                   << QStringLiteral("Este \"CNPJ\" não pertence a uma matriz!");
    QTest::newRow("unknown currency") << with({"--currency", "9"}) << 2
                                      << QStringLiteral("ATENÇÃO! Moeda não localizada. Por favor verifique.");
    QTest::newRow("conversion at no value") << with({"--convert-to", "2", "--quotation-value", "0"}) << 2
                                            << QStringLiteral("ATENÇÃO! Moeda não informado corretamente!");
    QTest::newRow("bad option value") << with({"--variant", "mensal"}) << 2 << QStringLiteral("--variant");
    QTest::newRow("code that is not a number") << with({"--agent", "1a"}) << 2 << QStringLiteral("--agent");
    QTest::newRow("unknown language") << with({"--language", "4"}) << 2 << QStringLiteral("--language");
    // Each option's bad values, refused where they are read and named as given.
    QTest::newRow("infinite quotation") << with({"--convert-to", "2", "--quotation-value", "inf"}) << 2
                                        << QStringLiteral("--quotation-value: a number is expected, not \"inf\"");
    QTest::newRow("infinite quotation, spelt out") << with({"--convert-to", "2", "--quotation-value", "Infinity"}) << 2
                                                   << QStringLiteral("--quotation-value");
    QTest::newRow("negative infinite quotation") << with({"--convert-to", "2", "--quotation-value", "-inf"}) << 2
                                                 << QStringLiteral("--quotation-value");
    QTest::newRow("quotation not a number") << with({"--convert-to", "2", "--quotation-value", "nan"}) << 2
                                            << QStringLiteral("--quotation-value");
    // 1e308 is still a finite double, so the checks for infinity and for text that is no number
    // let it through. This row is for the separate limit on the size of a quotation.
    QTest::newRow("quotation out of range") << with({"--convert-to", "2", "--quotation-value", "1e308"}) << 2
                                            << QStringLiteral("--quotation-value: \"1e308\" is out of range");
    // A negative number is well formed, so the option reader accepts it and the refusal comes from
    // the form's own check, with the same message as a quotation of 0.
    QTest::newRow("negative quotation") << with({"--convert-to", "2", "--quotation-value", "-1"}) << 2
                                        << QStringLiteral("ATENÇÃO! Moeda não informado corretamente!");
    // Twenty nines are about 1e20, beyond the largest 64-bit integer of about 9.2e18. The value
    // has to be named as it was typed and not as whatever an overflowing conversion would make of
    // it.
    QTest::newRow("20-digit session company") << with({"--session-company", "99999999999999999999"}) << 2
                                              << QStringLiteral("--session-company: \"99999999999999999999\" is out of range");
    // With the next row this marks the limit on a code's length: sixteen digits are out of range,
    // while fifteen pass the option reader and are looked up in the database, which finds no such
    // agent.
    QTest::newRow("16-digit agent") << with({"--agent", "1234567890123456"}) << 2
                                    << QStringLiteral("--agent: \"1234567890123456\" is out of range");
    QTest::newRow("15-digit agent, looked up") << with({"--agent", "999999999999999"}) << 2
                                               << QStringLiteral("O agente informado não foi encontrado!");
    // Twenty characters but the value 1, so the limit on digits must not count the zeros in front.
    // The warehouse is then accepted, and the run ends at the empty period of 2030 with exit 1.
    QTest::newRow("leading zeros are no digits") << with({"--warehouse", "00000000000000000001", "--from", "01/01/2030", "--to", "31/01/2030"}) << 1
                                                 << QStringLiteral("Não há dados para a Impressão do Relatório!");
    QTest::newRow("20-digit warehouse") << with({"--warehouse", "99999999999999999999"}) << 2
                                        << QStringLiteral("--warehouse: \"99999999999999999999\" is out of range");
    QTest::newRow("20-digit currency") << with({"--convert-to", "99999999999999999999"}) << 2
                                       << QStringLiteral("--convert-to: \"99999999999999999999\" is out of range");
    QTest::newRow("signed code") << with({"--client", "-5"}) << 2 << QStringLiteral("--client: a whole number");
    // The company list is checked as text against the known companies, so an entry of twenty
    // digits gets the message for an unknown company and not the one for a number out of range.
    QTest::newRow("20-digit company in the list") << with({"--companies", "1,99999999999999999999"}) << 2
                                                  << QStringLiteral("Empresa (99999999999999999999) não cadastrada!");
    QTest::newRow("fetch rows out of range") << with({"--fetch-rows", "99999999999"}) << 2
                                             << QStringLiteral("--fetch-rows");
    QTest::newRow("nothing in the period") << with({"--from", "01/01/2030", "--to", "31/01/2030"}) << 1
                                           << QStringLiteral("Não há dados para a Impressão do Relatório!");
    QTest::newRow("synthetic of a year without notes") << with({"--variant", "sintetico", "--from", "01/01/2031", "--to", "31/12/2031"}) << 1
        << QStringLiteral("Não há dados para a Impressão do Relatório!");
}

void BatchTest::refusedRunsSayWhyAndWriteNothing()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    // Last month's file stays as it was.
    const QString file = path(QStringLiteral("recusado.pdf"));
    {
        // The inner block closes the file before the program starts, which puts the five bytes on
        // disk. Otherwise the comparison after the run could see an empty file that the test
        // itself had not yet written.
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("antes");
    }
    const Result r = runBatch(args << QStringLiteral("--out") << file, demoEnvironment());
    QCOMPARE(r.exitCode, exitCode);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    QCOMPARE(contents(file), QByteArray("antes"));
    // The folder is shared with other tests, so it cannot be expected to be empty. What counts is
    // a name that begins with the output's own name and a further dot, as a temporary file beside
    // it would have.
    for (const QString &name : leftovers(m_dir.path(), {}))
        QVERIFY2(!name.startsWith(QStringLiteral("recusado.pdf.")), qPrintable(name));
}

void BatchTest::databaseErrorsExitWithThree_data()
{
    QTest::addColumn<QString>("variable");
    QTest::addColumn<QString>("value");
    // libpq takes a host that begins with a slash as the folder of a Unix socket, so this fails at
    // once without any network. The other rows get past that point and fail at the database name
    // or at the look-up of the service.
    QTest::newRow("no server there") << QStringLiteral("PGHOST") << QStringLiteral("/nao/existe");
    QTest::newRow("no such database") << QStringLiteral("PGDATABASE") << QStringLiteral("ardel_nao_existe");
    QTest::newRow("no such service") << QStringLiteral("PGSERVICE") << QStringLiteral("ardel_nao_existe");
}

void BatchTest::databaseErrorsExitWithThree()
{
    QFETCH(QString, variable);
    QFETCH(QString, value);
    QProcessEnvironment env = demoEnvironment();
    // Inserted after demoEnvironment has filled the environment, so it also replaces the database
    // name that function sets.
    env.insert(variable, value);
    const QString file = path(QStringLiteral("sem_banco.pdf"));
    const Result r = runBatch({QStringLiteral("--variant"), QStringLiteral("analitico"), QStringLiteral("--from"),
                               QStringLiteral("01/03/2026"), QStringLiteral("--to"), QStringLiteral("31/03/2026"),
                               QStringLiteral("--warehouse"), QStringLiteral("1"), QStringLiteral("--out"), file},
                              env);
    QCOMPARE(r.exitCode, 3);
    // The message has to begin the output: nothing else may be printed before it for a job that
    // reads the first line.
    QVERIFY2(r.err.startsWith(QStringLiteral("Erro no banco de dados: ")), qPrintable(r.err));
    QVERIFY(!QFileInfo::exists(file));
}

void BatchTest::rolePasswordStaysOutOfTheServerLog_data()
{
    // Logins that may turn the statement log off for the role call: the
    // superuser, and a login granted the settings as hostdb/README.md says.
    QTest::addColumn<bool>("granted"); // false: the test command's superuser
    QTest::addColumn<bool>("right");
    QTest::newRow("superuser") << false << true;
    QTest::newRow("login granted the log settings") << true << true;
    QTest::newRow("login granted the log settings, wrong password") << true << false;
}

void BatchTest::rolePasswordStaysOutOfTheServerLog()
{
    QFETCH(bool, granted);
    QFETCH(bool, right);
    // A database of its own, because the test changes the stored role password and the logging
    // settings, which would disturb the other tests in the demo database.
    testsupport::ScratchDb db;
    // Declared after the database so that it is destroyed before it: the extra login goes while
    // the database it was made for still exists. It stays null for the superuser's row.
    std::unique_ptr<testsupport::LogSettingsLogin> login;
    if (granted)
        login = std::make_unique<testsupport::LogSettingsLogin>(db);
    // The process number and the database's name make the texts unique, so what is searched for in
    // a server log shared with other tests can only come from this run.
    const std::string tag = std::to_string(QCoreApplication::applicationPid()) + "X" + db.name();
    // The two differ from their first letters on and neither contains the other, so a search for
    // one cannot be answered by the other.
    const std::string secret = "SEGREDOLOTE" + tag, wrong = "ERRADOLOTE" + tag;
    // This statement carries the password in plain text, so it has to run before logging is turned
    // on and before the log's starting point is taken below. The cost of 4 is the lowest bcrypt
    // allows and keeps the check quick.
    db.exec("update ardel.papel_senha set hash = crypt('" + secret + "', gen_salt('bf', 4))");
    testsupport::logEveryStatement(db);
    testsupport::ServerLog log;
    QVERIFY2(log.exists(), log.path().c_str());

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PGDATABASE"), QString::fromStdString(db.name()));
    env.insert(QStringLiteral("ARDEL_ROLE_PASSWORD"), QString::fromStdString(right ? secret : wrong));
    if (login)
        env.insert(QStringLiteral("PGUSER"), QString::fromStdString(login->name()));
    // A warehouse the schema-only database does not have: the run stops at
    // the first check that reads the database.
    const Result r = runBatch({QStringLiteral("--variant"), QStringLiteral("analitico"), QStringLiteral("--from"),
                               QStringLiteral("01/03/2026"), QStringLiteral("--to"), QStringLiteral("31/03/2026"),
                               QStringLiteral("--warehouse"), QStringLiteral("1"), QStringLiteral("--out"),
                               path(QStringLiteral("registro.pdf"))},
                              env);
    // A statement of the test's own, sent after the run. Finding it in the log shows that
    // statements are recorded and that the text read reaches past the run. Without that, a log
    // lacking the password would prove nothing.
    const std::string marker = "marcador" + tag;
    db.scalar("select '" + marker + "'");
    const std::string text = log.added();
    QVERIFY2(text.find(marker) != std::string::npos, "statements are not being logged");
    QVERIFY(text.find(secret) == std::string::npos);
    QVERIFY(text.find(wrong) == std::string::npos);
    // With the right password the run gets as far as the warehouse check and stops there with exit
    // 2, which shows that the role was enabled and the database read. The wrong one ends earlier,
    // with exit 3 for a database error.
    if (right) {
        QCOMPARE(r.exitCode, 2);
        QVERIFY2(r.err.contains(QStringLiteral("O almoxarifrado de custo informado não foi encontrado!")),
                 qPrintable(r.err));
    } else {
        QCOMPARE(r.exitCode, 3);
        QVERIFY2(r.err.contains(QStringLiteral("Senha do papel ARDEL_USER inválida")), qPrintable(r.err));
    }
}

void BatchTest::loginEnablingTheRoleRunsStatementsSideBySide_data()
{
    QTest::addColumn<QString>("variant");
    QTest::newRow("synthetic") << QStringLiteral("sintetico");
    QTest::newRow("by client") << QStringLiteral("cliente");
}

// The demo login holds no membership of ARDEL_USER: every session of a
// run, the read-only ones beside the ERP's included, enables the role by
// its password (a grant and revoke in a transaction of its own) before it
// turns read-only. The pages are the superuser's.
void BatchTest::loginEnablingTheRoleRunsStatementsSideBySide()
{
    QFETCH(QString, variant);
    // The list ends with "--out" so that the two runs can append their own file names and are
    // otherwise identical.
    const QStringList args{QStringLiteral("--variant"), variant, QStringLiteral("--from"), QStringLiteral("01/03/2026"),
                           QStringLiteral("--to"), QStringLiteral("31/03/2026"), QStringLiteral("--warehouse"),
                           QStringLiteral("1"), QStringLiteral("--companies"), QStringLiteral("all"),
                           QStringLiteral("--quiet"), QStringLiteral("--out")};
    QProcessEnvironment env = demoEnvironment();
    // The demo login depends on this password, which the test command has to provide. Checking it
    // here tells a faulty setup from a failure of the program.
    QVERIFY(!env.value(QStringLiteral("ARDEL_ROLE_PASSWORD")).isEmpty());
    env.insert(QStringLiteral("PGUSER"), QStringLiteral("ardel_demo"));
    const QString asDemo = path(QStringLiteral("papel-") + variant + QStringLiteral(".pdf"));
    const Result demo = runBatch(args + QStringList{asDemo}, env);
    QVERIFY2(demo.exitCode == 0, qPrintable(demo.err));
    const QString asSuper = path(QStringLiteral("super-") + variant + QStringLiteral(".pdf"));
    const Result super = runBatch(args + QStringList{asSuper}, demoEnvironment());
    QVERIFY2(super.exitCode == 0, qPrintable(super.err));
    const pdfwords::Doc a = pdfwords::read(asDemo), b = pdfwords::read(asSuper);
    QVERIFY(a.pageCount() > 0);
    // The page counts are compared and not the words. That the document has pages at all is
    // checked just before, since two unreadable files would also agree.
    QCOMPARE(a.pageCount(), b.pageCount());
}

void BatchTest::fullDiskKeepsThePreviousFile_data()
{
    QTest::addColumn<QString>("variant");
    QTest::addColumn<QString>("format");
    QTest::newRow("pdf") << QStringLiteral("sintetico") << QStringLiteral("pdf");
    QTest::newRow("workbook") << QStringLiteral("analitico") << QStringLiteral("xlsx");
    QTest::newRow("csv") << QStringLiteral("analitico") << QStringLiteral("csv");
}

// The file system fills up while the statement is written (a file size
// limit on the program stands for it): last month's file stays byte for
// byte, the job learns it with exit 4 and the file's name.
void BatchTest::fullDiskKeepsThePreviousFile()
{
    QFETCH(QString, variant);
    QFETCH(QString, format);
    QTemporaryDir dir;
    // The file's extension is the format, so this test leaves the choice of format to the name; no
    // --format option is given.
    const QString name = QStringLiteral("mes.") + format, file = dir.filePath(name);
    const QStringList args{QStringLiteral("--variant"), variant, QStringLiteral("--from"), QStringLiteral("01/03/2026"),
                           QStringLiteral("--to"), QStringLiteral("31/03/2026"), QStringLiteral("--warehouse"),
                           QStringLiteral("1"), QStringLiteral("--quiet"), QStringLiteral("--out"), file};
    // With room: last month's file, far larger than the limit below.
    const Result room = runBatch(args, demoEnvironment());
    QVERIFY2(room.exitCode == 0, qPrintable(room.err));
    const QByteArray before = contents(file);
    // The first file must exceed the limit of the second run by a margin: 16384 + 8192 is 24576
    // bytes. The second run asks for the same statement, so it is bound to reach the limit before
    // it is done.
    QVERIFY2(before.size() > 16384 + 8192, qPrintable(QString::number(before.size())));
    QCOMPARE(leftovers(dir.path(), {name}), QStringList());
    // Full: the new file stops short of it.
    const Result full = runBatch(args, demoEnvironment(), 16384);
    // The exit status for a file that could not be written, apart from 2 for a refused request and
    // 3 for the database.
    QVERIFY2(full.exitCode == 4, qPrintable(QStringLiteral("exit %1: %2").arg(full.exitCode).arg(full.err)));
    QVERIFY2(full.err.contains(file), qPrintable(full.err));
    QCOMPARE(contents(file), before);
    // The half-written new file must be gone too, so that a job repeated on a full disk does not
    // use up the little room that is left.
    QCOMPARE(leftovers(dir.path(), {name}), QStringList());
}

void BatchTest::workbookOnAFullFileSystem_data()
{
    QTest::addColumn<bool>("outputFull");
    QTest::newRow("temporary folder full, output folder with room") << false;
    QTest::newRow("output folder full") << true;
}

// The workbook library keeps scratch files and does not check their
// writes. A real full file system (a small tmpfs): a full temporary folder
// (TMPDIR) changes nothing, the workbook holds every row; a full output
// folder is exit 4 with the file named and last month's file intact.
void BatchTest::workbookOnAFullFileSystem()
{
    QFETCH(bool, outputFull);
    QTemporaryDir dir;
    // The small file system is mounted over one of these two folders, depending on the row. The
    // other stays on the ordinary disk with room, so a failure can be put down to one of them.
    const QString tmp = dir.filePath(QStringLiteral("tmp")), outDir = dir.filePath(QStringLiteral("out"));
    QVERIFY(QDir().mkpath(tmp) && QDir().mkpath(outDir));
    const QString disk = outputFull ? outDir : tmp;
    const QString why = mountSmallDisk(disk, 1 << 20);
    if (!why.isEmpty())
        QSKIP(qPrintable(QStringLiteral("a small file system cannot be set up here (%1); the file size limit "
                                        "rows of fullDiskKeepsThePreviousFile stand for it").arg(why)));
    // Created after the mount has succeeded, and after the temporary folder, so it runs before
    // that folder is deleted. The lazy unmount works even if something still holds a file open
    // there.
    auto unmount = qScopeGuard([&] { ::umount2(QFile::encodeName(disk).constData(), MNT_DETACH); });
    QProcessEnvironment env = demoEnvironment();
    env.insert(QStringLiteral("TMPDIR"), tmp);
    const QStringList args{QStringLiteral("--variant"), QStringLiteral("analitico"), QStringLiteral("--from"),
                           QStringLiteral("01/03/2026"), QStringLiteral("--to"), QStringLiteral("31/03/2026"),
                           QStringLiteral("--warehouse"), QStringLiteral("1"), QStringLiteral("--quiet")};
    const QString name = QStringLiteral("mes.xlsx"), file = QDir(outDir).filePath(name);
    // The CSV lies beside the two folders, off the small disk, and is made with the ordinary
    // temporary folder. Its row count is the measure for the workbook, and both counts include the
    // header.
    const QString csv = dir.filePath(QStringLiteral("mes.csv"));
    const Result rows = runBatch(QStringList(args) << QStringLiteral("--out") << csv, demoEnvironment());
    QVERIFY2(rows.exitCode == 0, qPrintable(rows.err));
    const qsizetype csvRows = readCsv(csv).size();
    QVERIFY2(csvRows > 10, qPrintable(QString::number(csvRows)));

    if (!outputFull) {
        // Fills the temporary folder down to at most one free block before the program starts, so
        // that scratch files placed there have no room to grow.
        fillUp(tmp, QStringLiteral("filler"), 0);
        const Result r = runBatch(QStringList(args) << QStringLiteral("--out") << file, env);
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        const QJsonArray sheet = readWorkbook(file)[QStringLiteral("data")]
                                     .toObject()[QStringLiteral("Relatório")]
                                     .toObject()[QStringLiteral("rows")]
                                     .toArray();
        // The library may not notice a failed write, so a good exit status alone says little.
        // Counting the rows shows whether the sheet is complete.
        QCOMPARE(sheet.size(), csvRows);
        QCOMPARE(leftovers(outDir, {name}), QStringList());
        return;
    }
    // Last month's file with room, then the folder fills up to a few
    // blocks: the new file and the library's scratch files share them.
    const Result room = runBatch(QStringList(args) << QStringLiteral("--out") << file, env);
    QVERIFY2(room.exitCode == 0, qPrintable(room.err));
    const QByteArray before = contents(file);
    QVERIFY(before.size() > 16384);
    // Leaves at most 16384 + 4096 = 20480 bytes beside last month's file. The filler stays in the
    // folder and is therefore among the expected names at the end.
    fillUp(outDir, QStringLiteral("filler"), 16384);
    const Result full = runBatch(QStringList(args) << QStringLiteral("--out") << file, env);
    QVERIFY2(full.exitCode == 4, qPrintable(QStringLiteral("exit %1: %2").arg(full.exitCode).arg(full.err)));
    QVERIFY2(full.err.contains(file), qPrintable(full.err));
    QCOMPARE(contents(file), before);
    QCOMPARE(leftovers(outDir, {name, QStringLiteral("filler")}), QStringList());
}

void BatchTest::summaryNamesTheLayoutAndItsSize_data()
{
    QTest::addColumn<Filters>("filters");
    QTest::addColumn<QString>("format");
    QTest::newRow("analytic pdf") << Filters{.variant = 0} << QStringLiteral("pdf");
    QTest::newRow("synthetic, a day of returns only, pdf")
        << Filters{.variant = 1, .from = QStringLiteral("04/01/2026"), .to = QStringLiteral("04/01/2026")}
        << QStringLiteral("pdf");
    QTest::newRow("by client csv") << Filters{.variant = 2} << QStringLiteral("csv");
    QTest::newRow("summary only workbook") << Filters{.variant = 3} << QStringLiteral("xlsx");
}

// --summary: one line on standard output naming the file, the layout the
// form's run chooses for the same filters and the pages the PDF has or
// the rows the file holds.
void BatchTest::summaryNamesTheLayoutAndItsSize()
{
    QFETCH(Filters, filters);
    QFETCH(QString, format);
    const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(QRegularExpression(QStringLiteral("\\W+")), QStringLiteral("_"));
    const QString file = path(tag + QStringLiteral("_summary.") + format);
    const Result r = runBatch(argsOf(filters) << QStringLiteral("--quiet") << QStringLiteral("--summary")
                                              << QStringLiteral("--out") << file,
                              demoEnvironment());
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));

    SalesResultRun run;
    SalesLayouts layouts(run);
    // The layout's name is taken from the form's own choice and not written into the rows, so the
    // summary must agree with it also on a day that has returns only.
    const QString layout = formRun(run, layouts, filters);
    qsizetype size = 0;
    // The size is counted from the file itself: pages for a PDF, and for the other two formats the
    // rows less the header.
    if (format == QLatin1String("pdf"))
        size = pdfwords::read(file).pageCount();
    else if (format == QLatin1String("csv"))
        size = readCsv(file).size() - 1;
    else
        size = readWorkbook(file)[QStringLiteral("data")]
                   .toObject()[QStringLiteral("Relatório")]
                   .toObject()[QStringLiteral("rows")]
                   .toArray()
                   .size()
             - 1;
    QVERIFY(size > 0);
    // One page or row is written in the singular. A PDF of twelve pages gives a line ending in "12
    // pages)" and one of a single page ends in "1 page)".
    const QString unit = format == QLatin1String("pdf") ? QStringLiteral("page") : QStringLiteral("row");
    QCOMPARE(QString::fromUtf8(r.out),
             QStringLiteral("%1 (%2, %3 %4%5)\n").arg(file, layout).arg(size).arg(unit, size == 1 ? QString() : QStringLiteral("s")));

    // Standard output carries either the CSV or the summary.
    const Result both = runBatch(argsOf(filters) << QStringLiteral("--summary") << QStringLiteral("--format")
                                                 << QStringLiteral("csv") << QStringLiteral("--out") << QStringLiteral("-"),
                                 demoEnvironment());
    // Refused as a bad request before anything is printed: standard output has to stay empty, as a
    // reader of the CSV could not tell a summary line from data.
    QCOMPARE(both.exitCode, 2);
    QVERIFY2(both.err.contains(QStringLiteral("--summary")), qPrintable(both.err));
    QCOMPARE(both.out, QByteArray());
}

// A month and a quarter started together to one path: whatever stands at
// the path in the end is one complete statement, of a run that said it
// wrote it; never a mix, a partial file or another run's file under exit 0.
void BatchTest::overlappingRunsEachWriteTheirOwnFile()
{
    QTemporaryDir dir;
    auto args = [](const QString &from, const QString &file) {
        return QStringList{QStringLiteral("--variant"), QStringLiteral("sintetico"), QStringLiteral("--from"), from,
                           QStringLiteral("--to"), QStringLiteral("31/03/2026"), QStringLiteral("--warehouse"),
                           QStringLiteral("1"), QStringLiteral("--quiet"), QStringLiteral("--out"), file};
    };
    // The two runs end on the same day and differ in the first one alone: the month begins on 1
    // March, the quarter on 1 January.
    const QStringList froms{QStringLiteral("01/03/2026"), QStringLiteral("01/01/2026")};
    QList<QStringList> own;
    // Each statement is first printed alone to a file of its own, which gives the words to
    // recognize it by later. The slashes are taken out of the date for the name: "01/03/2026"
    // gives "01032026.pdf".
    for (const QString &from : froms) {
        const QString ref = dir.filePath(QString(from).remove(u'/') + QStringLiteral(".pdf"));
        const Result r = runBatch(args(from, ref), demoEnvironment());
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        own << placedWords(pdfwords::read(ref));
    }
    // If the two statements had the same words, the test could not tell whose file stands at the
    // shared path.
    QVERIFY(own[0] != own[1]);
    const QString shared = dir.filePath(QStringLiteral("compartilhado.pdf"));
    // How the two runs overlap changes from time to time, so the race is repeated; from the second
    // round on a complete file already stands at the path.
    for (int round = 0; round < 3; ++round) {
        QProcess month, quarter;
        for (QProcess *p : {&month, &quarter})
            p->setProcessEnvironment(demoEnvironment());
        // Both are started before either is waited for, which is what makes them overlap. runBatch
        // cannot be used here because it waits for its program.
        month.start(QStringLiteral(ARDEL_BATCH_PROGRAM), args(froms[0], shared));
        quarter.start(QStringLiteral(ARDEL_BATCH_PROGRAM), args(froms[1], shared));
        QVERIFY(month.waitForFinished(240000) && quarter.waitForFinished(240000));
        const bool monthOk = month.exitStatus() == QProcess::NormalExit && month.exitCode() == 0;
        const bool quarterOk = quarter.exitStatus() == QProcess::NormalExit && quarter.exitCode() == 0;
        // One of the two may give up because of the other, but not both.
        QVERIFY2(monthOk || quarterOk, qPrintable(month.readAllStandardError() + quarter.readAllStandardError()));
        const QStringList words = placedWords(pdfwords::read(shared));
        // The file has to be the statement of a run that ended with exit 0. If the month's words
        // stand there while the month's run reported a failure, the check fails, even though the
        // file is complete.
        QVERIFY2((monthOk && words == own[0]) || (quarterOk && words == own[1]),
                 qPrintable(QStringLiteral("round %1: %2 words").arg(round).arg(words.size())));
        QCOMPARE(leftovers(dir.path(), {QStringLiteral("01032026.pdf"), QStringLiteral("01012026.pdf"),
                                        QStringLiteral("compartilhado.pdf")}),
                 QStringList());
    }
}

void BatchTest::specialFilesAndLinksAreRefused_data()
{
    // Names the node the test sets up at the output path. The value "-" is no kind of node but is
    // used as the path itself.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("exitCode");
    QTest::newRow("link to last month's file, pdf") << QStringLiteral("link") << QStringLiteral("pdf")
                                                    << QStringLiteral("link simbólico") << 2;
    QTest::newRow("link to last month's file, csv") << QStringLiteral("link") << QStringLiteral("csv")
                                                    << QStringLiteral("link simbólico") << 2;
    QTest::newRow("folder") << QStringLiteral("folder") << QStringLiteral("xlsx") << QStringLiteral("uma pasta") << 2;
    QTest::newRow("named pipe") << QStringLiteral("fifo") << QStringLiteral("csv")
                                << QStringLiteral("arquivo especial") << 2;
    QTest::newRow("character device") << QStringLiteral("device") << QStringLiteral("pdf")
                                      << QStringLiteral("dispositivo") << 2;
    QTest::newRow("standard output for a pdf") << QStringLiteral("-") << QStringLiteral("pdf")
                                               << QStringLiteral("--out -") << 2;
    // Nothing to refuse there, but nowhere to write: the file not written.
    QTest::newRow("missing folder, pdf") << QStringLiteral("nofolder") << QStringLiteral("pdf")
                                         << QStringLiteral("não existe") << 4;
    QTest::newRow("missing folder, workbook") << QStringLiteral("nofolder") << QStringLiteral("xlsx")
                                              << QStringLiteral("não existe") << 4;
}

// The node at --out is never replaced by a regular file: exit 2, a message,
// and the node as it was.
void BatchTest::specialFilesAndLinksAreRefused()
{
    QFETCH(QString, kind);
    QFETCH(QString, format);
    QFETCH(QString, message);
    QFETCH(int, exitCode);
    QTemporaryDir dir;
    const QString previous = dir.filePath(QStringLiteral("anterior.") + format);
    {
        QFile f(previous);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("antes");
    }
    QString out = dir.filePath(QStringLiteral("saida.") + format);
    struct stat before{};
    if (kind == QLatin1String("link")) {
        QVERIFY(QFile::link(previous, out));
    } else if (kind == QLatin1String("folder")) {
        QVERIFY(QDir(dir.path()).mkdir(QFileInfo(out).fileName()));
    } else if (kind == QLatin1String("fifo")) {
        // Opening a pipe for writing waits until somebody reads from it, and nobody does here. A
        // program that tried to open it would hang until the limit in runBatch, so the refusal has
        // to come from looking at the node.
        QCOMPARE(::mkfifo(QFile::encodeName(out).constData(), 0644), 0);
    } else if (kind == QLatin1String("device")) {
        // A node of its own, so that a fault drops nothing the system needs.
        if (::mknod(QFile::encodeName(out).constData(), S_IFCHR | 0666, makedev(1, 3)) != 0)
            QSKIP("making a device node needs root; the folder, link and pipe rows cover the check");
    } else if (kind == QLatin1String("nofolder")) {
        // The folder in the middle of the path does not exist. After the run it must still be
        // absent: the program reports it and does not create it.
        out = dir.filePath(QStringLiteral("nao/existe.") + format);
    } else {
        out = kind;
    }
    // lstat looks at the link itself and not at the file it points to, which is what the
    // comparison after the run needs.
    if (out != QLatin1String("-") && kind != QLatin1String("nofolder"))
        QCOMPARE(::lstat(QFile::encodeName(out).constData(), &before), 0);
    const Result r = runBatch({QStringLiteral("--variant"), QStringLiteral("sintetico"), QStringLiteral("--from"),
                               QStringLiteral("01/03/2026"), QStringLiteral("--to"), QStringLiteral("31/03/2026"),
                               QStringLiteral("--warehouse"), QStringLiteral("1"), QStringLiteral("--format"), format,
                               QStringLiteral("--out"), out},
                              demoEnvironment());
    QCOMPARE(r.exitCode, exitCode);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    if (kind == QLatin1String("nofolder")) {
        QVERIFY2(r.err.contains(out), qPrintable(r.err));
        QVERIFY(!QFileInfo::exists(QFileInfo(out).absolutePath()));
    } else if (out != QLatin1String("-")) {
        QVERIFY2(r.err.contains(out), qPrintable(r.err));
        struct stat after{};
        QCOMPARE(::lstat(QFile::encodeName(out).constData(), &after), 0);
        // The same inode shows that the node was not deleted and made anew. The mode, which
        // includes the file type, shows that it was not changed in place.
        QCOMPARE(after.st_ino, before.st_ino);
        QCOMPARE(after.st_mode, before.st_mode);
    } else {
        QVERIFY(r.out.isEmpty());
    }
    // For the link rows this is the file it points to, so a program that wrote through the link
    // would be caught here.
    QCOMPARE(contents(previous), QByteArray("antes"));
    // Names that do not occur are simply not removed from the listing, so the same line serves the
    // rows for "-" and for the absent folder.
    QCOMPARE(leftovers(dir.path(), {QFileInfo(previous).fileName(), QFileInfo(out).fileName()}), QStringList());
}

void BatchTest::stoppedRunLeavesNoTemporaryFile_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGHUP") << int(SIGHUP);
}

// Stopped while it writes: the temporary file goes, the previous file
// stays, and the exit status is the shell's 128 + the signal.
void BatchTest::stoppedRunLeavesNoTemporaryFile()
{
    QFETCH(int, signal);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("ano.pdf"));
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("antes");
    }
    QProcess p;
    p.setProcessEnvironment(demoEnvironment());
    // The analytic statement of the year in small blocks: long enough to
    // be caught writing.
    p.start(QStringLiteral(ARDEL_BATCH_PROGRAM),
            {QStringLiteral("--variant"), QStringLiteral("analitico"), QStringLiteral("--from"),
             QStringLiteral("01/01/2026"), QStringLiteral("--to"), QStringLiteral("31/12/2026"),
             QStringLiteral("--warehouse"), QStringLiteral("1"), QStringLiteral("--quiet"),
             QStringLiteral("--fetch-rows"), QStringLiteral("7"), QStringLiteral("--out"), file});
    // Waits until the program runs, because the loop below ends as soon as the state is anything
    // but Running, and a process still starting is not yet Running.
    QVERIFY(p.waitForStarted());
    bool writing = false;
    QElapsedTimer clock;
    clock.start();
    while (!writing && p.state() == QProcess::Running && clock.elapsed() < 120000) {
        // A name beside the previous file, with a size above 0, is the temporary file being
        // filled. An empty one is not enough: the signal is meant to arrive when there is
        // something to clean up.
        for (const QString &name : leftovers(dir.path(), {QStringLiteral("ano.pdf")}))
            writing = writing || QFileInfo(dir.filePath(name)).size() > 0;
        // A pause of at most 5 milliseconds that also lets QProcess notice the end of the program.
        // Without it the state would stay at Running and the loop would go on until its two
        // minutes are over.
        if (!writing)
            p.waitForFinished(5);
    }
    QVERIFY2(writing, "the run ended before it was seen writing");
    QCOMPARE(::kill(pid_t(p.processId()), signal), 0);
    QVERIFY(p.waitForFinished(60000));
    // The program has to catch the signal, clean up and exit by itself. Death by the signal would
    // be reported as CrashExit.
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    // That is 143 for SIGTERM (15), 130 for SIGINT (2) and 129 for SIGHUP (1).
    QCOMPARE(p.exitCode(), 128 + signal);
    QCOMPARE(contents(file), QByteArray("antes"));
    QCOMPARE(leftovers(dir.path(), {QStringLiteral("ano.pdf")}), QStringList());
}

// A statement kept private by its owner stays private when replaced.
void BatchTest::replacedFileKeepsItsMode()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("privado.csv"));
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("antes");
    }
    QVERIFY(QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    const Result r = runBatch({QStringLiteral("--variant"), QStringLiteral("resumo"), QStringLiteral("--from"),
                               QStringLiteral("01/03/2026"), QStringLiteral("--to"), QStringLiteral("31/03/2026"),
                               QStringLiteral("--warehouse"), QStringLiteral("1"), QStringLiteral("--out"), file},
                              demoEnvironment());
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    // Shows that the file was really replaced; an untouched file would keep its mode as a matter
    // of course.
    QVERIFY(contents(file) != QByteArray("antes"));
    struct stat st{};
    QCOMPARE(::stat(QFile::encodeName(file).constData(), &st), 0);
    // The mask keeps the permission bits with the set-id and sticky bits and drops the file type.
    // A new file made with the usual defaults would be readable by others and show here.
    QCOMPARE(int(st.st_mode & 07777), 0600);
    QCOMPARE(st.st_uid, ::getuid());
}

// --out - : the CSV on standard output, the very bytes the file gets.
void BatchTest::csvGoesToStandardOutput()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("cliente.csv"));
    const QStringList args{QStringLiteral("--variant"), QStringLiteral("cliente"), QStringLiteral("--from"),
                           QStringLiteral("01/03/2026"), QStringLiteral("--to"), QStringLiteral("31/03/2026"),
                           QStringLiteral("--warehouse"), QStringLiteral("1"), QStringLiteral("--quiet"),
                           QStringLiteral("--format"), QStringLiteral("csv")};
    const Result toFile = runBatch(QStringList(args) << QStringLiteral("--out") << file, demoEnvironment());
    QVERIFY2(toFile.exitCode == 0, qPrintable(toFile.err));
    const Result toStdout = runBatch(QStringList(args) << QStringLiteral("--out") << QStringLiteral("-"), demoEnvironment());
    QVERIFY2(toStdout.exitCode == 0, qPrintable(toStdout.err));
    // More than two line ends mean the header and at least two rows, so that the comparison below
    // is not one of two empty results.
    QVERIFY(toStdout.out.count("\r\n") > 2);
    QCOMPARE(toStdout.out, contents(file));
    QCOMPARE(leftovers(dir.path(), {QStringLiteral("cliente.csv")}), QStringList());
}

namespace {

// Shortens the many literals in the tests below and decodes them as UTF-8.
QString s(const char *text) { return QString::fromUtf8(text); }

// psql's answer to one statement on the server of the given socket folder.
QString psqlScalar(const QString &host, const QString &sql)
{
    QProcess p;
    QProcessEnvironment env = demoEnvironment();
    env.insert(QStringLiteral("PGHOST"), host);
    p.setProcessEnvironment(env);
    // -X skips the user's psql startup file, which could change the output. -A and -t leave the
    // bare value without alignment, header or row count, so the answer can be compared as text.
    p.start(QStringLiteral("psql"), {QStringLiteral("-X"), QStringLiteral("-At"), QStringLiteral("-c"), sql});
    p.waitForFinished(30000);
    // An error goes to standard error and leaves this empty, which none of the callers takes for a
    // good answer: they wait for "f" or "t".
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// The hot standby the test command started, once it has replayed all the
// server wrote so far; empty when there is none.
QString caughtUpStandby()
{
    const QString standby = qEnvironmentVariable("ARDEL_STANDBY_HOST");
    if (standby.isEmpty())
        return {};
    const QString primary = qEnvironmentVariable("PGHOST");
    // The write position is taken once, after the demo data is in place. The standby has to reach
    // this point; what the server writes later does not matter.
    const QString target = psqlScalar(primary, QStringLiteral("select pg_current_wal_lsn()"));
    // Up to 300 tries with 100 milliseconds between them, about half a minute besides the time the
    // queries take.
    for (int i = 0; i < 300; ++i) {
        const QString behind = psqlScalar(
            standby, QStringLiteral("select pg_last_wal_replay_lsn() < '%1'::pg_lsn").arg(target));
        // "f" means that the replay position is no longer behind the target. A "t" or an empty
        // answer leads to another try.
        if (behind == QLatin1String("f"))
            return standby;
        QTest::qWait(100);
    }
    qFatal("the standby did not catch up with the server");
}

} // namespace

// The statements on a hot standby (which refuses every write) print what
// they print on the server itself: the selected lists reach them bound.
void BatchTest::reportServerGivesTheSameFiles_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("extension");
    // A day with returns and no sales: the returns-only statements.
    ardel::db::Query q;
    // Looks for the earliest day with at least one row of category D and none of V or R. It runs
    // on the connection opened by initTestCase, which Qt Test calls before the functions that
    // supply the rows.
    q.setSql(s("SELECT to_char(d, 'DD/MM/YYYY') AS dia FROM (SELECT data_faturamento::date AS d "
               "FROM ardel_ven.v_relacao_faturamento GROUP BY 1 "
               "HAVING bool_or(operacao_categoria = 'D') AND NOT bool_or(operacao_categoria IN ('V', 'R')) "
               "ORDER BY 1 LIMIT 1) x"));
    q.open();
    // Empty if the data has no such day. The rows for returns only are then left out, and the
    // others still run.
    const QString returnsDay = q.isEmpty() ? QString() : q.fieldByName(s("dia")).asString();
    q.close();
    // Explicit lists in place of the defaults, because a selection is what has to reach a server
    // that accepts no writes.
    const QStringList lists{s("--companies"), s("1,2"), s("--product-lines"), s("1,2,3,4,5,6"),
                            s("--price-tables"), s("10,20,30")};
    // Four variants in two formats give eight rows for the month and, if a day was found, eight
    // more for the returns. The converted statement adds one.
    for (const QString &variant : {s("analitico"), s("sintetico"), s("cliente"), s("resumo")}) {
        for (const QString &ext : {s("csv"), s("pdf")}) {
            QTest::addRow("%s month %s", qPrintable(variant), qPrintable(ext))
                << (QStringList{s("--variant"), variant, s("--from"), s("01/03/2026"), s("--to"), s("31/03/2026")}
                    << lists)
                << ext;
            if (!returnsDay.isEmpty())
                QTest::addRow("%s returns only %s", qPrintable(variant), qPrintable(ext))
                    << QStringList{s("--variant"), variant, s("--from"), returnsDay, s("--to"), returnsDay}
                    << ext;
        }
    }
    QTest::addRow("analitico converted pdf")
        << QStringList{s("--variant"), s("analitico"), s("--from"), s("01/03/2026"), s("--to"), s("31/03/2026"),
                       s("--convert-to"), s("2"), s("--quotation-date"), s("31/03/2026")}
        << s("pdf");
}

void BatchTest::reportServerGivesTheSameFiles()
{
    QFETCH(QStringList, args);
    QFETCH(QString, extension);
    const QString standby = caughtUpStandby();
    if (standby.isEmpty())
        QSKIP("no hot standby: scripts/test.sh starts one and sets ARDEL_STANDBY_HOST");
    // Asks the server itself whether it is a standby. If the address led to the primary, both runs
    // would use one server and agree without showing anything.
    QCOMPARE(psqlScalar(standby, s("select pg_is_in_recovery()")), s("t"));
    args << s("--warehouse") << s("1") << s("--quiet");
    // The rows for one format reuse these two names. The checks of both exit codes make sure that
    // what is read afterwards comes from this row.
    const QString server = m_dir.filePath(s("server.") + extension);
    const QString onStandby = m_dir.filePath(s("standby.") + extension);
    const Result a = runBatch(QStringList(args) << s("--out") << server, demoEnvironment());
    QVERIFY2(a.exitCode == 0, qPrintable(a.err));
    const QString conninfo =
        s("host=%1 dbname=%2").arg(standby, QString::fromStdString(testsupport::demoDbName()));
    // The environment is the same as for the first run and still names the primary; the option
    // alone sends the statements to the standby.
    const Result b = runBatch(QStringList(args) << s("--out") << onStandby << s("--report-server") << conninfo,
                              demoEnvironment());
    QVERIFY2(b.exitCode == 0, qPrintable(b.err));
    // A CSV holds no print time and must agree byte for byte. A PDF is compared by its placed
    // words, which leaves out the line with the time.
    if (extension == QLatin1String("csv")) {
        QVERIFY(!contents(server).isEmpty());
        QCOMPARE(contents(onStandby), contents(server));
    } else {
        const QStringList want = placedWords(pdfwords::read(server));
        QVERIFY(want.size() > 20);
        QCOMPARE(placedWords(pdfwords::read(onStandby)), want);
    }
}

// A standby cannot grant the role for a session: a login that does not hold
// it there is told what to do, and nothing is written.
void BatchTest::standbyRefusesALoginWithoutTheRole()
{
    const QString standby = caughtUpStandby();
    if (standby.isEmpty())
        QSKIP("no hot standby: scripts/test.sh starts one and sets ARDEL_STANDBY_HOST");
    QProcessEnvironment env = demoEnvironment();
    env.insert(s("PGUSER"), s("ardel_demo"));
    const QString out = m_dir.filePath(s("refused.csv"));
    const Result r = runBatch({s("--variant"), s("resumo"), s("--from"), s("01/03/2026"), s("--to"), s("31/03/2026"),
                               s("--warehouse"), s("1"), s("--quiet"), s("--out"), out, s("--report-server"),
                               s("host=%1 dbname=%2").arg(standby, QString::fromStdString(testsupport::demoDbName()))},
                              env);
    // Counted as a database error, since the filters themselves are in order. The file name is
    // used by no other test here, so its absence shows that this run wrote nothing.
    QCOMPARE(r.exitCode, 3);
    QVERIFY2(r.err.contains(s("precisa ser membro do papel ARDEL_USER")), qPrintable(r.err));
    QVERIFY(!QFile::exists(out));
}

QTEST_MAIN(BatchTest)

namespace {

// One point of a chart as the statement prints it: its category, its
// figures (exact decimal text) and the data sheet row they are read from
// (0 the header; -1 when the data sheet does not hold them).
struct ChartPoint
{
    // One point per row or group of the statement. The values stand in the order of the columns
    // the test asks for, and that same order is used for the chart series and for the table on the
    // PDF's chart page.
    QString category;
    QStringList values;
    int sheetRow = -1;
};

// The points each variant pictures, read straight from the statement's rows.
QVector<ChartPoint> expectedPoints(ardel::db::Query &q, const char *key, const char *category,
                                   const QStringList &columns, int top, bool onSheet)
{
    QVector<ChartPoint> points;
    QString lastKey;
    // Counts the records as the data sheet numbers them below its header, so the first record is
    // 1.
    int row = 1;
    for (q.first(); !q.eof(); q.next(), ++row) {
        const ardel::db::Field cat = q.fieldByName(QString::fromLatin1(category));
        // A category that is not text is taken to be a date and written day first, as the analytic
        // statement's chart labels are expected.
        ChartPoint p{cat.type() == ardel::db::FieldType::String ? cat.asString() : cat.asDate().toString(kDateFormat),
                     {}, onSheet ? row : -1};
        // Null counts as "0", since a chart point needs a figure.
        for (const QString &c : columns)
            p.values << (q.fieldByName(c).isNull() ? QStringLiteral("0") : q.fieldByName(c).asDecimal());
        // Without a key every record is a group of its own, told apart by its row number. With a
        // key, records that follow one another with the same value form one group, so the query
        // has to be sorted by it.
        const QString k = key ? q.fieldByName(QString::fromLatin1(key)).asString() : QString::number(row);
        // The later record replaces the earlier one, sheet row included. Records 1 and 2 with key
        // A and record 3 with key B give two points: A read from row 2 and B from row 3.
        if (!points.isEmpty() && k == lastKey)
            points.back() = p; // a group's totals print from its last row
        else
            points << p;
        lastKey = k;
    }
    if (top > 0) {
        // Largest first figure first, compared as exact decimals. The sort is stable, so points
        // with equal figures keep the statement's order, and the cut below picks the same ones
        // each time.
        std::stable_sort(points.begin(), points.end(), [](const ChartPoint &a, const ChartPoint &b) {
            return reportengine::Decimal::fromString(b.values[0]) < reportengine::Decimal::fromString(a.values[0]);
        });
        // With fewer points than the limit all of them stay; resize must not add empty ones.
        points.resize(std::min<qsizetype>(points.size(), top));
    }
    return points;
}

} // namespace

void BatchTest::chartsPictureTheStatementsFigures_data()
{
    QTest::addColumn<int>("variant");
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("heading");
    QTest::addColumn<QStringList>("columns");
    QTest::addColumn<QStringList>("kinds");
    // Three columns for one bar chart, so the synthetic and the summary rows expect a single chart
    // with three series. The row by client has two columns for two charts, one series in each.
    const QStringList byLine{"TOTAL_VENDA_BRUTA_FAT", "TOTAL_VENDA_BRUTA_DEV", "TOTAL_VENDA_BRUTA"};
    QTest::newRow("analytic") << 0 << "Q_Relatorio" << "DATA_FATURAMENTO" << "DATA_FATURAMENTO" << "Data"
                              << QStringList{"TOTAL_VENDA_LIQUIDA_DATA", "APURACAO_GERAL_DATA"}
                              << QStringList{"barChart"};
    QTest::newRow("synthetic") << 1 << "Q_ResumoFaturamento" << "" << "DESCRICAO_LINHA" << "Linha" << byLine
                               << QStringList{"barChart"};
    QTest::newRow("by client") << 2 << "Q_RelatorioSinteticoCliente" << "DESCRICAO_CLIENTE" << "DESCRICAO_CLIENTE"
                               << "Cliente" << QStringList{"TOTAL_VENDA_LIQUIDA_CLIENTE", "PERC_LIQUIDO_CLIENTE"}
                               << QStringList{"barChart", "lineChart"};
    QTest::newRow("summary only") << 3 << "Q_RelatorioSomenteResumo" << "" << "DESCRICAO_LINHA" << "Linha" << byLine
                                  << QStringList{"barChart"};
}

// Every bar and point is a figure the statement prints: the workbook's
// series read them from the data sheet's cells (or, for the synthetic
// statement's product lines, which its data sheet does not hold, from the
// chart sheet's table), and the page after the statement prints them in
// the layouts' format; the statement's own pages are left as they were.
void BatchTest::chartsPictureTheStatementsFigures()
{
    QFETCH(int, variant);
    QFETCH(QString, statement);
    QFETCH(QString, key);
    QFETCH(QString, category);
    QFETCH(QString, heading);
    QFETCH(QStringList, columns);
    QFETCH(QStringList, kinds);
    const Filters filters{.variant = variant};
    const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(QRegularExpression(QStringLiteral("\\W+")), QStringLiteral("_"));

    SalesResultRun run;
    SalesLayouts layouts(run);
    formRun(run, layouts, filters);
    // The synthetic statement charts its product lines from a query that is not the one on its
    // data sheet, so its points have no sheet row to check.
    const bool onSheet = variant != 1;
    // The chart by client shows the twenty with the largest net sales; the other variants show
    // every point. The texts made by qPrintable last until the call returns, which is as long as
    // they are needed.
    const QVector<ChartPoint> points =
        expectedPoints(run.query(statement), key.isEmpty() ? nullptr : qPrintable(key), qPrintable(category), columns,
                       variant == 2 ? 20 : 0, onSheet);
    QVERIFY(points.size() >= 3);

    // The workbook.
    const QString book = path(tag + QStringLiteral("_charts.xlsx"));
    Result r = runBatch(argsOf(filters) << QStringLiteral("--charts") << QStringLiteral("--out") << book,
                        demoEnvironment());
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    const QJsonObject charts = readWorkbook(book, QStringLiteral("read_workbook_charts.py"));
    const QJsonArray sheets = charts[QStringLiteral("sheets")].toArray();
    QCOMPARE(sheets.size(), 3);
    QCOMPARE(sheets[0].toString(), QStringLiteral("Relatório"));
    QCOMPARE(sheets[1].toString(), QStringLiteral("Gráficos"));
    const QJsonArray chartList = charts[QStringLiteral("charts")].toArray();
    QCOMPARE(chartList.size(), kinds.size());
    // Runs on across the charts and is not reset for the next one: the first series of the second
    // chart takes the column after the last series of the first. The check after the loop makes
    // sure that every column was drawn.
    int column = 0;
    for (int c = 0; c < chartList.size(); ++c) {
        const QJsonObject chart = chartList[c].toObject();
        QCOMPARE(chart[QStringLiteral("sheet")].toString(), QStringLiteral("Gráficos"));
        QCOMPARE(chart[QStringLiteral("kind")].toString(), kinds[c]);
        for (const auto &sv : chart[QStringLiteral("series")].toArray()) {
            const QJsonObject series = sv.toObject();
            const QJsonArray values = series[QStringLiteral("valuePoints")].toArray();
            const QJsonArray cats = series[QStringLiteral("categoryPoints")].toArray();
            // Both counts have to match before the points are read by index.
            QCOMPARE(values.size(), points.size());
            QCOMPARE(cats.size(), points.size());
            for (int i = 0; i < points.size(); ++i) {
                const QJsonObject v = values[i].toObject();
                const QString where = QStringLiteral("%1, point %2 (%3)").arg(columns[column]).arg(i).arg(v[QStringLiteral("source")].toString());
                const double want = points[i].values[column].toDouble();
                QVERIFY2(std::abs(v[QStringLiteral("v")].toDouble() - want) <= 1e-9 * std::max(1.0, std::abs(want)),
                         qPrintable(where));
                if (onSheet) {
                    // The statement's own cell: its column, its row.
                    QVERIFY2(v[QStringLiteral("source")].toString().startsWith(QStringLiteral("Relatório!")), qPrintable(where));
                    QCOMPARE(v[QStringLiteral("column")].toString(), columns[column]);
                    // A workbook counts its rows from 1, header included, so the first record
                    // stands in row 2.
                    QCOMPARE(v[QStringLiteral("row")].toInt(), points[i].sheetRow + 1);
                }
                QCOMPARE(cats[i].toObject()[QStringLiteral("v")].toString(), points[i].category);
            }
            ++column;
        }
    }
    QCOMPARE(column, columns.size());

    // The PDF with and without its chart page.
    const QString plainPdf = path(tag + QStringLiteral("_plain.pdf")), chartPdf = path(tag + QStringLiteral("_charts.pdf"));
    r = runBatch(argsOf(filters) << QStringLiteral("--out") << plainPdf, demoEnvironment());
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    r = runBatch(argsOf(filters) << QStringLiteral("--charts") << QStringLiteral("--out") << chartPdf, demoEnvironment());
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    const pdfwords::Doc plain = pdfwords::read(plainPdf), charted = pdfwords::read(chartPdf);
    const int last = charted.pageCount();
    // The charts take exactly one page more, after the statement's last.
    QCOMPARE(last, plain.pageCount() + 1);
    QStringList statementWords = placedWords(charted);
    // Removes the words of the added page by the page number in front of each entry. The space
    // after it matters: without it, a last page 1 would also take the words of page 12.
    statementWords.erase(std::remove_if(statementWords.begin(), statementWords.end(),
                                        [&](const QString &w) { return w.startsWith(QString::number(last) + u' '); }),
                         statementWords.end());
    // Positions are part of the comparison, so asking for charts must not move a single word on
    // the statement's own pages.
    QCOMPARE(statementWords, placedWords(plain));
    // The frame's header on the chart page, with the next page number.
    QVERIFY(!charted.find(QStringLiteral("VEN50"), last).isEmpty());
    QVERIFY(!charted.find(QString::number(last), last).isEmpty());

    // The table beside the charts: a row per point, numbered, its category
    // and its figures as the layouts print them.
    // (The table's heading is the right-most: a chart's title may hold the word.)
    QVector<pdfwords::Word> head = charted.find(heading, last);
    QVERIFY(!head.isEmpty());
    // Sorted from right to left, so the first one is the heading of the table and not the word in
    // a chart's title.
    std::sort(head.begin(), head.end(), [](auto &a, auto &b) { return a.xMin > b.xMin; });
    const double tableLeft = head.first().xMin - 5;
    const double footer = charted.find(QStringLiteral("Página:"), last).value(0).yMin;
    // Gathers the words between the heading and the footer into lines by their vertical centre,
    // rounded to a quarter: 99.95 and 100.04 both go to 100.00. The map is ordered by that
    // position, so the lines come out from top to bottom.
    std::map<double, QVector<pdfwords::Word>> lines;
    for (const pdfwords::Word &w : charted.words)
        if (w.page == last && w.xMin >= tableLeft && w.yMin > head.first().yMax && w.yMax < footer - 1)
            lines[std::round(w.yMid() * 4) / 4].push_back(w);
    const reportengine::NumberFormat money(QStringLiteral("#,0.00;-#,0.00"));
    // Brazilian separators whatever the process's locale, as the program runs here in its default
    // language: 1234.5 is expected as "1.234,50".
    const auto sep = reportengine::NumberSeparators::of(QLocale(QLocale::Portuguese, QLocale::Brazil));
    // One line per point; a name broken over two lines would also show up here.
    QCOMPARE(int(lines.size()), points.size());
    int i = 0;
    for (auto &[y, words] : lines) {
        // The reader's order of words need not be the order on the page, so each line is sorted
        // from left to right before its words are told apart by position.
        std::sort(words.begin(), words.end(), [](auto &a, auto &b) { return a.xMin < b.xMin; });
        QStringList texts;
        for (const auto &w : words)
            texts << w.text;
        const QString where = texts.join(u' ');
        // A line has at least its number, one word of the name and a figure per column.
        QVERIFY2(texts.size() >= 2 + columns.size(), qPrintable(where));
        QCOMPARE(texts.first(), QString::number(i + 1));
        // The figures are the last words, one per column, and what lies between the number and
        // them is the name. In "2 Linha Azul 1.234,50 980,00 254,50" with three columns the name
        // is "Linha Azul".
        QStringList figures = texts.mid(texts.size() - columns.size());
        QStringList want;
        for (const QString &v : points[i].values)
            want << money.format(reportengine::Decimal::fromString(v), sep);
        QCOMPARE(figures, want);
        // A long name is cut with an ellipsis.
        QString name = texts.mid(1, texts.size() - 1 - columns.size()).join(u' ');
        // A cut name has to be the beginning of the category once the ellipsis is taken off. The
        // words were joined with single spaces, so the category's own spacing is simplified before
        // the comparison.
        if (name.endsWith(QStringLiteral("…")))
            QVERIFY2(points[i].category.simplified().startsWith(name.chopped(1).trimmed()), qPrintable(where));
        else
            QCOMPARE(name, points[i].category.simplified());
        ++i;
    }
}

#include "batch_test.moc"
