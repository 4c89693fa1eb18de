// The spreadsheet and PDF exports of the print form and the export dialog,
// over real queries of a private database. Workbooks are read back with
// openpyxl, PDFs with pdftotext; message boxes are answered as they come.

#include "tests/printing/engine/pdfwords.h"

#include "printing/query_pipeline.h"
#include "printing/engine/report.h"
#include "printing/print_form5.h"
#include "printing/relatorio_exportar.h"
#include "printing/export/xlsx_export.h"
#include "tests/support/scratchdb.h"
#include "session/db/connection.h"
#include "session/db/query.h"
#include "session/guard.h"

#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <memory>

using ardel::TF_Print_Form5;
using ardel::TF_RelatorioExportar;
using ardel::db::Connection;
using ardel::db::Query;

namespace {

// The tests compare these texts whole, so the space before a line break counts, and a change of
// wording in the forms has to be made here as well.
const QString kQuestion = QStringLiteral("Exportação concluída! \nDeseja visualizar a planilha?");
const QString kQuestionCaption = QStringLiteral(".:: Processo Concluído ::.");
const QString kError =
    QStringLiteral("Erro ao Gerar Arquivo! Por favor verifique se esta instalado o programa: Office ou OpenOffice.");
const QString kOverwrite = QStringLiteral("O Arquivo informado já existe. \nDeseja sobrescrever o arquivo existente?");
const QString kSuccess = QStringLiteral("Relatório exportado com sucesso");
const QString kNoPath = QStringLiteral("Não foi informado o caminho para salvar o arquivo. Por favor, verifique!");
const QString kNoProgram = QStringLiteral("Não foi possível iniciar o Microsoft Excel ou o OpenOffice.\n"
                                          "Verifique se algum destes softwares estão instalado!");
const QString kNoProgramCaption = QStringLiteral(".:: Advertência ::.");

// What a box showed, copied while it was up, because the box itself may be gone by the time a test
// looks.
struct SeenBox
{
    QString caption;
    QString text;
    QMessageBox::Icon icon;
};

// Answers every message box that comes up, in order, and hands any other
// modal window to `other`.
class Boxes : public QObject
{
public:
    QList<SeenBox> seen;
    // Taken from the front, one per box, so the order must be that in which the boxes come up.
    QList<QMessageBox::StandardButton> answers; // then OK or the first button
    std::function<bool(QWidget *)> other;       // true once it dealt with the window

    Boxes()
    {
        // A modal window blocks the test inside its own event loop, where timers still fire. The
        // object must therefore exist before the call that brings the window up.
        connect(&m_timer, &QTimer::timeout, this, &Boxes::poll);
        m_timer.start(10);
    }

    QStringList texts() const
    {
        QStringList out;
        for (const SeenBox &b : seen)
            out << b.text;
        return out;
    }

private:
    void poll()
    {
        QWidget *w = QApplication::activeModalWidget();
        // A window may still be up at a later tick and must not be answered twice. The list holds
        // QPointers, which turn null when a window dies, so a new one at the same address is not
        // taken for an old one.
        if (!w || m_handled.contains(w))
            return;
        if (auto *box = qobject_cast<QMessageBox *>(w)) {
            m_handled << box;
            seen << SeenBox{box->windowTitle(), box->text(), box->icon()};
            // With no answer left it looks for OK. A box without the wanted button gets its first
            // one, so that no box is left holding up the test.
            QAbstractButton *b = answers.isEmpty() ? box->button(QMessageBox::Ok) : box->button(answers.takeFirst());
            if (!b)
                b = box->buttons().value(0);
            b->click();
        } else if (other && other(w)) {
            // Marked only when the handler says it is done; on false the same window is offered
            // again at the next tick.
            m_handled << w;
        }
    }

    QTimer m_timer;
    QList<QPointer<QWidget>> m_handled;
};

// Records the addresses the desktop is asked to open.
class UrlRecorder : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    // QDesktopServices calls its handler by the slot's name, so this has to stay a slot that takes
    // one QUrl.
    void open(const QUrl &url) { urls << url; }
};

// One cell as the reader script reports it. The tests meet the types "number", "date", "text" and
// "empty"; a date's value comes as ISO text.
struct WorkbookCell
{
    QString type;
    QJsonValue value;
    QString format;
};

// A workbook as openpyxl reads it.
struct Workbook
{
    QStringList sheets;
    QJsonObject data;

    // A sheet that is not there also gives an empty array, so a test that expects an empty sheet
    // first compares the list of sheet names.
    QJsonArray rows(const QString &sheet) const { return data[sheet].toObject()[QStringLiteral("rows")].toArray(); }
    QJsonObject widths(const QString &sheet) const
    {
        return data[sheet].toObject()[QStringLiteral("widths")].toObject();
    }
    // Row and column count from zero, with row 0 the header where there is one. A position outside
    // the sheet gives a blank type, which equals none of the expected ones.
    WorkbookCell cell(const QString &sheet, int row, int col) const
    {
        const QJsonObject c = rows(sheet).at(row).toArray().at(col).toObject();
        return {c[QStringLiteral("t")].toString(), c[QStringLiteral("v")], c[QStringLiteral("f")].toString()};
    }
    // Meant for headers and text cells: a number's toString() is empty, so figures show up here as
    // blanks.
    QStringList rowTexts(const QString &sheet, int row) const
    {
        QStringList out;
        for (const QJsonValue &c : rows(sheet).at(row).toArray())
            out << c.toObject()[QStringLiteral("v")].toString();
        return out;
    }
};

Workbook readWorkbook(const QString &path)
{
    const QString python = QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                              : QStringLiteral("python3");
    QProcess p;
    p.start(python, {qEnvironmentVariable("ARDEL_SOURCE_DIR") + QStringLiteral("/tests/printing/export/read_workbook.py"),
                     path});
    // Throws with the script's own error output, since a test macro cannot leave a function that
    // returns a value, and an empty workbook would only fail later with less to go on.
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        throw std::runtime_error("openpyxl could not read " + path.toStdString() + ": " +
                                 p.readAllStandardError().toStdString());
    const QJsonObject o = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    Workbook wb;
    for (const QJsonValue &s : o[QStringLiteral("sheets")].toArray())
        wb.sheets << s.toString();
    wb.data = o[QStringLiteral("data")].toObject();
    return wb;
}

// Empty for a file that cannot be opened; the tests that use it expect text that is not empty.
QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Focus and typed keys depend on an active window, so the dialog tests go through here before they
// click or type. The result of the wait is not checked.
void showAndActivate(QWidget *w)
{
    w->show();
    QApplication::setActiveWindow(w);
    (void)QTest::qWaitForWindowActive(w);
}

} // namespace

// All tests share one database, one connection and one folder, and they only read the tables. What
// differs between them is the file name, which must be unique unless a test means to overwrite.
class ExportTest : public QObject
{
    Q_OBJECT

private:
    // Declared before the connection and so destroyed after it, in the same order cleanupTestCase
    // uses.
    std::unique_ptr<testsupport::ScratchDb> m_db;
    std::unique_ptr<Connection> m_conn;
    QTemporaryDir m_dir;
    std::unique_ptr<Workbook> m_typed; // the workbook of the typed query, written once

    QString path(const QString &name) const { return m_dir.filePath(name); }

    std::unique_ptr<Query> open(const QString &sql)
    {
        auto q = std::make_unique<Query>(*m_conn);
        q->setSql(sql);
        q->open();
        return q;
    }

    // The column order here is what the column numbers in workbookCells_data refer to. Quoted
    // aliases keep their case in the header, while plain names are expected in capitals, as in
    // QTD.
    std::unique_ptr<Query> typedQuery()
    {
        return open(QStringLiteral("select valor as \"Valor\", qtd, grande, dia as \"Dia\", momento, "
                                   "nome as \"Código\", ativo from exp_item order by ordem"));
    }

    // A one-line title and one line per item.
    struct ItemReport
    {
        // The order matters: the pipeline reads the query and the report points at the pipeline,
        // so destruction in reverse takes the report down first.
        std::unique_ptr<Query> query;
        std::unique_ptr<ardel::QueryPipeline> pipeline;
        reportengine::Report report;
    };
    // Returned by pointer, so the report and the objects it points to keep their addresses while a
    // test uses them. Heights and positions leave room for a title and one line of text per row.
    std::unique_ptr<ItemReport> itemReport()
    {
        auto r = std::make_unique<ItemReport>();
        // The item without a name is left out, so the PDF's text is exactly "Itens exportados
        // Cliente A 1234".
        r->query = open(QStringLiteral("select nome from exp_item where nome is not null order by ordem"));
        r->pipeline = std::make_unique<ardel::QueryPipeline>(*r->query);
        r->report.pipeline = r->pipeline.get();
        r->report.title().height = 10;
        auto *title = r->report.title().add<reportengine::Label>(QString(), QStringLiteral("Itens exportados"));
        title->setGeometry(0, 0, 100, 6);
        title->font.size = 12;
        r->report.detail().height = 5;
        auto *nome = r->report.detail().add<reportengine::DBText>(QStringLiteral("nome"), r->pipeline.get(),
                                                                  QStringLiteral("nome"));
        nome->setGeometry(0, 0, 100, 4);
        return r;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_db = std::make_unique<testsupport::ScratchDb>();
        // The second item is null in every column but the order. The third holds the extremes:
        // 9007199254740993 is 2^53 + 1, and its date lies before 1900. In exp_texto, entrada holds
        // texts that look like a number, a date and neither.
        m_db->exec(R"(
            create table exp_item (ordem int, valor numeric(15,2), qtd integer, grande bigint, dia date,
                                   momento timestamp, nome text, ativo boolean);
            insert into exp_item values
              (1, 1234.50, 42, 5000000000, '2026-03-05', '2026-03-05 14:30:15', 'Cliente A', true),
              (2, null, null, null, null, null, null, null),
              (3, -0.25, -7, 9007199254740993, '1899-12-31', '2026-12-31 00:00:00', '1234', false);
            create table exp_texto (ordem int, descricao text, quantia numeric, entrada text);
            insert into exp_texto values
              (1, 'abc', 1234.5, '1.234,5'),
              (2, null, 123456789.125, '05/03/2026'),
              (3, 'Cliente', null, 'abc');
        )");
        m_conn = std::make_unique<Connection>();
        m_conn->setParams({QStringLiteral("SERVER NAME=dbname=") + QString::fromStdString(m_db->name())});
        m_conn->open();
    }

    void cleanupTestCase()
    {
        // The connection goes first, so that no session is open on the database when it is
        // dropped.
        m_conn.reset();
        m_db.reset();
    }

    // Runs after each test and each data row, also after a failed one, and undoes what is
    // process-wide: the handler for file addresses and the default locale. An export that leaves
    // its busy cursor behind fails here.
    void cleanup()
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        QLocale::setDefault(QLocale::c());
        QVERIFY(!QApplication::overrideCursor());
    }

    // One table over a query of every kind of column, with a null of each.
    void workbookCells_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("col");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("format");
        // Cells that are text or empty may leave the format out, since workbookCells compares it
        // only for numbers and dates.
        auto add = [](const char *name, int row, int col, const char *type, const char *value,
                      const char *format = "General") {
            QTest::newRow(name) << row << col << QString::fromUtf8(type) << QString::fromUtf8(value)
                                << QString::fromUtf8(format);
        };
        add("numeric", 1, 0, "number", "1234.5");
        add("integer", 1, 1, "number", "42");
        // More than 32 bits can hold, so a detour through int would show.
        add("bigint", 1, 2, "number", "5000000000");
        add("date", 1, 3, "date", "2026-03-05T00:00:00", "dd/mm/yyyy");
        add("timestamp", 1, 4, "date", "2026-03-05T14:30:15", "dd/mm/yyyy hh:mm:ss");
        add("text", 1, 5, "text", "Cliente A");
        add("boolean", 1, 6, "text", "True");
        // Null figures come out as 0, whereas a null date, text or boolean leaves its cell empty.
        add("null numeric", 2, 0, "number", "0");
        add("null integer", 2, 1, "number", "0");
        add("null bigint", 2, 2, "number", "0");
        add("null date", 2, 3, "empty", "");
        add("null timestamp", 2, 4, "empty", "");
        add("null text", 2, 5, "empty", "");
        add("null boolean", 2, 6, "empty", "");
        add("negative numeric", 3, 0, "number", "-0.25");
        add("negative integer", 3, 1, "number", "-7");
        // A double holds whole numbers exactly only up to 2^53 = 9007199254740992. One more would
        // be rounded to that value, so the cell must hold the digits as text.
        add("bigint past a number's digits", 3, 2, "text", "9007199254740993");
        // A sheet counts its days from the start of 1900, so an earlier date has no number of its
        // own and is written as text.
        add("date before the sheets' days", 3, 3, "text", "31/12/1899");
        // The format follows the column's type, not the value: midnight still shows hours.
        add("timestamp at midnight", 3, 4, "date", "2026-12-31T00:00:00", "dd/mm/yyyy hh:mm:ss");
        // This export goes by the column's type, so text stays text; exportar_excel would turn the
        // same digits into a number.
        add("number-like text", 3, 5, "text", "1234");
        add("false", 3, 6, "text", "False");
    }
    void workbookCells()
    {
        QFETCH(int, row);
        QFETCH(int, col);
        QFETCH(QString, type);
        QFETCH(QString, value);
        QFETCH(QString, format);
        // The first row to run makes the workbook and the others reuse it, so any row also works
        // when run alone.
        if (!m_typed) {
            TF_Print_Form5 form;
            auto q = typedQuery();
            Boxes boxes;
            // "No" ends the export without opening the file.
            boxes.answers = {QMessageBox::No};
            form.exportar_excel2(q.get(), path(QStringLiteral("tipos.xlsx")));
            QCOMPARE(boxes.seen.size(), 1);
            QCOMPARE(boxes.seen[0].caption, kQuestionCaption);
            QCOMPARE(boxes.seen[0].text, kQuestion);
            QCOMPARE(boxes.seen[0].icon, QMessageBox::Question);
            m_typed = std::make_unique<Workbook>(readWorkbook(path(QStringLiteral("tipos.xlsx"))));
            QCOMPARE(m_typed->sheets, (QStringList{QStringLiteral("Relatório"), QStringLiteral("Sheet2")}));
            QVERIFY(m_typed->rows(QStringLiteral("Sheet2")).isEmpty());
            QCOMPARE(m_typed->rowTexts(QStringLiteral("Relatório"), 0),
                     (QStringList{"Valor", "QTD", "GRANDE", "Dia", "MOMENTO", "Código", "ATIVO"}));
            // The header and the three items.
            QCOMPARE(m_typed->rows(QStringLiteral("Relatório")).size(), 4);
            // No widths of its own.
            QVERIFY(m_typed->widths(QStringLiteral("Relatório")).isEmpty());
        }
        const WorkbookCell c = m_typed->cell(QStringLiteral("Relatório"), row, col);
        QCOMPARE(c.type, type);
        // Compared as numbers, so that "1234.5" does not depend on how the JSON writes the figure.
        if (type == QLatin1String("number")) {
            QCOMPARE(c.value.toDouble(), value.toDouble());
            QCOMPARE(c.format, format);
        } else if (type == QLatin1String("date")) {
            QCOMPARE(c.value.toString(), value);
            QCOMPARE(c.format, format);
        } else {
            QCOMPARE(c.value.toString(), value);
        }
    }

    void emptyQueryGivesTheHeaderOnly()
    {
        TF_Print_Form5 form;
        // No rows, but the result still has its columns, and the header is made from them.
        auto q = open(QStringLiteral("select nome, dia as \"Dia\" from exp_item where false"));
        Boxes boxes;
        boxes.answers = {QMessageBox::No};
        form.exportar_excel2(q.get(), path(QStringLiteral("vazia.xlsx")));
        const Workbook wb = readWorkbook(path(QStringLiteral("vazia.xlsx")));
        QCOMPARE(wb.rows(QStringLiteral("Relatório")).size(), 1);
        QCOMPARE(wb.rowTexts(QStringLiteral("Relatório"), 0), (QStringList{"NOME", "Dia"}));
    }

    // The count of sheets belongs to the form and not to the file: the first export adds Sheet2,
    // the second adds Sheet2 and Sheet3, though each goes to a new file.
    void sameFormAddsAnEmptySheetPerExport()
    {
        TF_Print_Form5 form;
        auto q = open(QStringLiteral("select nome from exp_item order by ordem"));
        Boxes boxes;
        boxes.answers = {QMessageBox::No, QMessageBox::No};
        form.exportar_excel2(q.get(), path(QStringLiteral("primeira.xlsx")));
        form.exportar_excel2(q.get(), path(QStringLiteral("segunda.xlsx")));
        QCOMPARE(readWorkbook(path(QStringLiteral("primeira.xlsx"))).sheets,
                 (QStringList{"Relatório", "Sheet2"}));
        const Workbook second = readWorkbook(path(QStringLiteral("segunda.xlsx")));
        QCOMPARE(second.sheets, (QStringList{"Relatório", "Sheet2", "Sheet3"}));
        // The data sheet holds this export's rows only.
        QCOMPARE(second.rows(QStringLiteral("Relatório")).size(), 4);
        QVERIFY(second.rows(QStringLiteral("Sheet3")).isEmpty());
    }

    void unwritableFolderShowsTheErrorOnly_data()
    {
        QTest::addColumn<QString>("target");
        QTest::newRow("missing folder") << QStringLiteral("nao_existe/planilha.xlsx");
        QTest::newRow("a file as folder") << QStringLiteral("arquivo_comum/planilha.xlsx");
    }
    void unwritableFolderShowsTheErrorOnly()
    {
        QFETCH(QString, target);
        {
            // Creates the plain file used as a folder in the second row. The block closes it
            // before the export starts.
            QFile plain(path(QStringLiteral("arquivo_comum")));
            QVERIFY(plain.open(QIODevice::WriteOnly));
        }
        TF_Print_Form5 form;
        auto q = typedQuery();
        Boxes boxes;
        form.exportar_excel2(q.get(), path(target));
        // Exactly one box: the question about opening the workbook must not follow the error.
        QCOMPARE(boxes.seen.size(), 1);
        QCOMPARE(boxes.seen[0].text, kError);
        QCOMPARE(boxes.seen[0].caption, QStringLiteral("Information"));
        QCOMPARE(boxes.seen[0].icon, QMessageBox::Information);
        QVERIFY(!QFile::exists(path(target)));
    }

    void openingAfterTheExport_data()
    {
        QTest::addColumn<QMessageBox::StandardButton>("answer");
        QTest::addColumn<bool>("opened");
        QTest::newRow("yes") << QMessageBox::Yes << true;
        QTest::newRow("no") << QMessageBox::No << false;
    }
    void openingAfterTheExport()
    {
        QFETCH(QMessageBox::StandardButton, answer);
        QFETCH(bool, opened);
        UrlRecorder recorder;
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &recorder, "open");
        // Runs at every way out, including a failed check. Declared after the recorder, it removes
        // the handler before the recorder is destroyed.
        auto unset = qScopeGuard([] { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); });
        QDir().mkpath(path(QStringLiteral("minha pasta")));
        // A space, "#" and "%" all mean something in an address. Pasted in unescaped, the name
        // would be cut at "#" and the rest taken for a fragment.
        const QString file = path(QStringLiteral("minha pasta/vendas #1 100%.xlsx"));
        TF_Print_Form5 form;
        auto q = typedQuery();
        Boxes boxes;
        boxes.answers = {answer};
        form.exportar_excel2(q.get(), file);
        QCOMPARE(boxes.texts(), QStringList{kQuestion});
        QVERIFY(QFile::exists(file));
        if (opened) {
            QCOMPARE(recorder.urls.size(), 1);
            QCOMPARE(recorder.urls[0].scheme(), QStringLiteral("file"));
            QCOMPARE(recorder.urls[0].toLocalFile(), file);
            QVERIFY(!recorder.urls[0].hasFragment());
        } else {
            QVERIFY(recorder.urls.isEmpty());
        }
    }

    // The headless platform opens nothing: the warning, and the file stays.
    void noSpreadsheetProgramWarns()
    {
        TF_Print_Form5 form;
        auto q = typedQuery();
        Boxes boxes;
        // With "yes" and no handler registered, the request to open the file goes to the platform,
        // and the second box is the reply to its refusal.
        boxes.answers = {QMessageBox::Yes};
        const QString file = path(QStringLiteral("sem_programa.xlsx"));
        form.exportar_excel2(q.get(), file);
        QCOMPARE(boxes.seen.size(), 2);
        QCOMPARE(boxes.seen[1].caption, kNoProgramCaption);
        QCOMPARE(boxes.seen[1].text, kNoProgram);
        QCOMPARE(boxes.seen[1].icon, QMessageBox::Warning);
        QVERIFY(QFile::exists(file));
    }

    // A statement's figures reach the workbook's number cells as their own
    // digits: the ties of cents too, so that the spreadsheet rounds them up
    // as the printed page does; the CSV of the batch program writes the
    // exact text itself.
    void workbookKeepsTheStatementsDigits()
    {
        // The first three have a third decimal of exactly 5. The last has 15 significant digits,
        // as many as a double is sure to give back unchanged.
        const QStringList figures{QStringLiteral("2799.905"), QStringLiteral("-2799.905"), QStringLiteral("0.125"),
                                  QStringLiteral("1234567890.12345")};
        QStringList rows;
        for (const QString &f : figures)
            rows << QStringLiteral("(%1::numeric)").arg(f);
        // The figures become rows of a VALUES list, such as
        // (2799.905::numeric),(-2799.905::numeric), so they come from the database as numeric and
        // not as text.
        auto q = open(QStringLiteral("select v from (values %1) t(v)").arg(rows.join(u',')));
        const QString file = path(QStringLiteral("empates.xlsx"));
        ardel::writeRelatorioWorkbook(*q, file, 0);
        const Workbook wb = readWorkbook(file);
        const QString s = QStringLiteral("Relatório");
        QCOMPARE(wb.rows(s).size(), figures.size() + 1);
        for (int i = 0; i < figures.size(); ++i) {
            const WorkbookCell c = wb.cell(s, i + 1, 0);
            QCOMPARE(c.type, QStringLiteral("number"));
            // Compares the digits as text. Comparing two doubles with QCOMPARE allows a small
            // tolerance, which could hide a lost last digit.
            QCOMPARE(reportengine::Decimal::fromDouble(c.value.toDouble()).toString(), figures[i]);
        }
    }

    // exportar_excel in the module's language (Portuguese: the form has no
    // dispatcher), whatever the process's locale: cells typed by their text
    // read as pt-BR, widths by their lengths, one sheet, the success box.
    void parsedWorkbook()
    {
        // In this locale the comma groups thousands and the month comes first, so "1.234,5" and
        // "05/03/2026" would be read differently if the export followed it. cleanup() sets the
        // default back.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        TF_Print_Form5 form;
        // ordem is a fourth column on purpose: the export is asked for three and must leave it
        // out.
        auto q = open(QStringLiteral("select descricao as \"Descrição longa do item\", quantia, entrada, ordem "
                                     "from exp_texto order by ordem"));
        Boxes boxes;
        const QString file = path(QStringLiteral("analisada.xlsx"));
        form.exportar_excel(q.get(), file, 3);
        QCOMPARE(boxes.seen.size(), 1);
        QCOMPARE(boxes.seen[0].text, kSuccess);
        QCOMPARE(boxes.seen[0].caption, QStringLiteral("Information"));
        QCOMPARE(boxes.seen[0].icon, QMessageBox::Information);

        const Workbook wb = readWorkbook(file);
        QCOMPARE(wb.sheets, QStringList{"Sheet1"});
        const QString s = QStringLiteral("Sheet1");
        // Three columns: the count given.
        QCOMPARE(wb.rowTexts(s, 0), (QStringList{"Descrição longa do item", "QUANTIA", "ENTRADA"}));
        QCOMPARE(wb.rows(s).size(), 4);
        QCOMPARE(wb.cell(s, 1, 0).value.toString(), QStringLiteral("abc"));
        QCOMPARE(wb.cell(s, 1, 1).type, QStringLiteral("number"));
        QCOMPARE(wb.cell(s, 1, 1).value.toDouble(), 1234.5);
        QCOMPARE(wb.cell(s, 2, 1).value.toDouble(), 123456789.125);
        // A null figure stays empty here, unlike the 0 that exportar_excel2 writes.
        QCOMPARE(wb.cell(s, 3, 1).type, QStringLiteral("empty"));
        // Text that reads as a number or a date becomes one.
        QCOMPARE(wb.cell(s, 1, 2).type, QStringLiteral("number"));
        // The point groups thousands and the comma marks decimals, so the text "1.234,5" gives
        // 1234.5.
        QCOMPARE(wb.cell(s, 1, 2).value.toDouble(), 1234.5);
        QCOMPARE(wb.cell(s, 2, 2).type, QStringLiteral("date"));
        // Day first: 05/03/2026 is the fifth of March.
        QCOMPARE(wb.cell(s, 2, 2).value.toString(), QStringLiteral("2026-03-05T00:00:00"));
        QCOMPARE(wb.cell(s, 3, 2).type, QStringLiteral("text"));
        QCOMPARE(wb.cell(s, 2, 0).type, QStringLiteral("empty"));

        // Widths: header 23 -> 26; "123456789,125" (13) -> 23; "05/03/2026"
        // (10) -> 20. The file stores them with the program's padding.
        const QJsonObject w = wb.widths(s);
        // The figures fit the header's length plus 3 or the longest text's plus 10, whichever is
        // larger. In column A "Cliente" gives 7 + 10 = 17, less than the header's 26. The
        // conversion to int drops the padding's fraction.
        QCOMPARE(int(w[QStringLiteral("A")].toDouble()), 26);
        QCOMPARE(int(w[QStringLiteral("B")].toDouble()), 23);
        QCOMPARE(int(w[QStringLiteral("C")].toDouble()), 20);
        // The column beyond the count gets no width either.
        QVERIFY(!w.contains(QStringLiteral("D")));
    }

    void parsedWorkbookOfAnEmptyQueryHasNoHeader()
    {
        TF_Print_Form5 form;
        auto q = open(QStringLiteral("select descricao from exp_texto where false"));
        Boxes boxes;
        const QString file = path(QStringLiteral("analisada_vazia.xlsx"));
        form.exportar_excel(q.get(), file, 0);
        QCOMPARE(boxes.texts(), QStringList{kSuccess});
        const Workbook wb = readWorkbook(file);
        QCOMPARE(wb.sheets, QStringList{"Sheet1"});
        // Here an empty query leaves the sheet blank, while exportar_excel2 still writes the
        // column names.
        QVERIFY(wb.rows(QStringLiteral("Sheet1")).isEmpty());
    }

    void parsedWorkbookAsksBeforeOverwriting_data()
    {
        QTest::addColumn<QMessageBox::StandardButton>("answer");
        QTest::newRow("no") << QMessageBox::No;
        QTest::newRow("yes") << QMessageBox::Yes;
    }
    void parsedWorkbookAsksBeforeOverwriting()
    {
        QFETCH(QMessageBox::StandardButton, answer);
        // The answer's number is part of the name, so the two rows do not find each other's file.
        // The block below closes the old file before the export looks at it.
        const QString file = path(QStringLiteral("existente_%1.xlsx").arg(int(answer)));
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("conteudo anterior");
        }
        TF_Print_Form5 form;
        auto q = open(QStringLiteral("select descricao from exp_texto order by ordem"));
        Boxes boxes;
        boxes.answers = {answer};
        form.exportar_excel(q.get(), file, 0);
        // value(0) gives an empty entry when no box came up, so the comparison fails instead of
        // reading past the list.
        QCOMPARE(boxes.seen.value(0).text, kOverwrite);
        QCOMPARE(boxes.seen.value(0).caption, QStringLiteral("Warning"));
        QCOMPARE(boxes.seen.value(0).icon, QMessageBox::Warning);
        if (answer == QMessageBox::No) {
            QCOMPARE(boxes.seen.size(), 1);
            QCOMPARE(bytesOf(file), QByteArray("conteudo anterior"));
        } else {
            QCOMPARE(boxes.texts(), (QStringList{kOverwrite, kSuccess}));
            // Row 1 is the first item, which proves that the old bytes gave way to a readable
            // workbook.
            QCOMPARE(readWorkbook(file).rowTexts(QStringLiteral("Sheet1"), 1), QStringList{"abc"});
        }
    }

    // A failure is not caught there: it leaves with the cursor restored and
    // no success box.
    void parsedWorkbookFailureRestoresTheCursor()
    {
        TF_Print_Form5 form;
        auto q = open(QStringLiteral("select descricao from exp_texto"));
        Boxes boxes;
        const QString file = path(QStringLiteral("nao_existe/analisada.xlsx"));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, form.exportar_excel(q.get(), file, 0));
        // Checked right after the throw, so a cursor left behind is reported at this point and not
        // only in cleanup().
        QVERIFY(!QApplication::overrideCursor());
        QVERIFY(boxes.seen.isEmpty());
        QVERIFY(!QFile::exists(file));
    }

    void pdfAsksBeforeOverwriting_data()
    {
        QTest::addColumn<QMessageBox::StandardButton>("answer");
        QTest::newRow("no") << QMessageBox::No;
        QTest::newRow("yes") << QMessageBox::Yes;
    }
    void pdfAsksBeforeOverwriting()
    {
        QFETCH(QMessageBox::StandardButton, answer);
        // One file per answer, as in the workbook's test: each row needs an old file that the
        // other has not touched.
        const QString file = path(QStringLiteral("relatorio_%1.pdf").arg(int(answer)));
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("PDF anterior");
        }
        TF_Print_Form5 form;
        auto r = itemReport();
        Boxes boxes;
        boxes.answers = {answer};
        form.exportar_pdf(&r->report, file);
        QCOMPARE(boxes.seen.value(0).text, kOverwrite);
        if (answer == QMessageBox::No) {
            QCOMPARE(boxes.seen.size(), 1);
            QCOMPARE(bytesOf(file), QByteArray("PDF anterior"));
            return;
        }
        QCOMPARE(boxes.texts(), (QStringList{kOverwrite, kSuccess}));
        QCOMPARE(boxes.seen[1].icon, QMessageBox::Information);
        const auto doc = pdfwords::read(file);
        QCOMPARE(doc.pageText(1), QStringLiteral("Itens exportados Cliente A 1234"));
        // The report keeps the file device.
        QCOMPARE(r->report.device, reportengine::Device::PdfFile);
        QCOMPARE(r->report.pdfFileName, file);
    }

    void pdfFailureReachesTheCaller()
    {
        TF_Print_Form5 form;
        auto r = itemReport();
        Boxes boxes;
        // Any standard exception will do; what counts is that it gets out of exportar_pdf and that
        // no box was shown before it.
        QVERIFY_THROWS_EXCEPTION(std::exception,
                                 form.exportar_pdf(&r->report, path(QStringLiteral("nao_existe/r.pdf"))));
        QVERIFY(boxes.seen.isEmpty());
    }

    void dialogLooks()
    {
        TF_RelatorioExportar dlg;
        // Set to PDF before the dialog is shown, so that finding "Excel" afterwards proves that
        // showing it makes the choice.
        dlg.cxComboFormaExportar->setCurrentIndex(1);
        showAndActivate(&dlg);
        QCOMPARE(dlg.windowTitle(), QStringLiteral("Exportar"));
        QCOMPARE(dlg.B_Localiza->text(), QStringLiteral("&Salvar"));
        QVERIFY(dlg.B_Localiza->isVisible());
        QVERIFY(!dlg.b_detalhe->isVisible());
        QVERIFY(!dlg.b_imprime->isVisible());
        QCOMPARE(dlg.Label1->text(), QStringLiteral("Formato"));
        QCOMPARE(dlg.Label11->text(), QStringLiteral("Caminho"));
        QCOMPARE(dlg.cxComboFormaExportar->count(), 2);
        QCOMPARE(dlg.cxComboFormaExportar->itemText(0), QStringLiteral("Excel"));
        QCOMPARE(dlg.cxComboFormaExportar->itemText(1), QStringLiteral("PDF"));
        // Showing selects "Excel".
        QCOMPARE(dlg.cxComboFormaExportar->currentIndex(), 0);
        QCOMPARE(dlg.caminho->width(), 331);
        QCOMPARE(dlg.SaveDialog1->defaultSuffix(), QStringLiteral("xlsx"));
        // These two compare positions and not pixels: the label ends before the format box begins,
        // and the path ends before the button beside it.
        QVERIFY(dlg.Label1->geometry().right() < dlg.cxComboFormaExportar->geometry().left());
        QVERIFY(dlg.caminho->geometry().right() < dlg.b_arquivo->geometry().left());
    }

    void dialogEmptyPathAsksForOne()
    {
        TF_RelatorioExportar dlg;
        auto q = typedQuery();
        dlg.Q_Registro = q.get();
        showAndActivate(&dlg);
        // The focus starts somewhere else, so finding it on the path field afterwards shows that
        // the dialog moved it there.
        dlg.cxComboFormaExportar->setFocus();
        Boxes boxes;
        QTest::mouseClick(dlg.B_Localiza, Qt::LeftButton);
        QCOMPARE(boxes.seen.size(), 1);
        QCOMPARE(boxes.seen[0].text, kNoPath);
        QCOMPARE(boxes.seen[0].caption, QStringLiteral("Information"));
        QCOMPARE(boxes.seen[0].icon, QMessageBox::Information);
        QCOMPARE(dlg.focusWidget(), static_cast<QWidget *>(dlg.caminho));
        QVERIFY(dlg.isVisible());
    }

    // ".pdf" goes after whatever was typed or chosen; the dialog stays open.
    void dialogPdfPath_data()
    {
        QTest::addColumn<QString>("typed");  // empty: chosen in the save dialog
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("written");
        QTest::newRow("typed without extension") << "digitado" << "" << "digitado.pdf";
        QTest::newRow("typed with another extension") << "digitado.txt" << "" << "digitado.txt.pdf";
        // Two endings come together: the save dialog adds its default suffix, giving
        // "escolhido.xlsx", and the PDF export then adds ".pdf".
        QTest::newRow("chosen in the save dialog") << "" << "escolhido" << "escolhido.xlsx.pdf";
    }
    void dialogPdfPath()
    {
        QFETCH(QString, typed);
        QFETCH(QString, chosen);
        QFETCH(QString, written);
        // A folder for each row, named after its tag with the spaces replaced, so that the listing
        // at the end can demand exactly one file.
        QDir sub(path(QStringLiteral("pdf_%1").arg(QTest::currentDataTag()).replace(u' ', u'_')));
        QVERIFY(sub.mkpath(QStringLiteral(".")));
        TF_RelatorioExportar dlg;
        auto r = itemReport();
        dlg.ppRelatorio = &r->report;
        showAndActivate(&dlg);
        // Only after the dialog is shown, because showing it goes back to "Excel".
        dlg.cxComboFormaExportar->setCurrentIndex(1);
        Boxes boxes;
        if (typed.isEmpty()) {
            // The click on b_arquivo does not return while the save dialog is open, so the choice
            // has to be made from the timer in Boxes. The captured locals outlive that click.
            boxes.other = [&](QWidget *w) {
                auto *fd = qobject_cast<QFileDialog *>(w);
                // The object name Qt gives the name field in its own file dialog; a native one has
                // no such child.
                auto *name = fd ? fd->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")) : nullptr;
                if (!name)
                    return false;
                // As the user does: go to the folder, type a name, save.
                fd->setDirectory(sub);
                name->clear();
                QTest::keyClicks(name, chosen);
                // Called by name because accept is protected in QFileDialog.
                QMetaObject::invokeMethod(fd, "accept");
                return true;
            };
            QTest::mouseClick(dlg.b_arquivo, Qt::LeftButton);
            QCOMPARE(dlg.caminho->text(), sub.filePath(chosen + QStringLiteral(".xlsx")));
        } else {
            QTest::keyClicks(dlg.caminho, sub.filePath(typed));
        }
        QTest::mouseClick(dlg.B_Localiza, Qt::LeftButton);
        // No question about overwriting, as the folder was empty.
        QCOMPARE(boxes.texts(), QStringList{kSuccess});
        QCOMPARE(sub.entryList(QDir::Files), QStringList{written});
        QCOMPARE(pdfwords::read(sub.filePath(written)).pageText(1), QStringLiteral("Itens exportados Cliente A 1234"));
        QVERIFY(dlg.isVisible());
    }

    // "Excel" writes at the path as typed; every export from one dialog adds
    // one more empty sheet; the dialog stays open.
    void dialogExcelKeepsThePathAndAddsSheets()
    {
        TF_RelatorioExportar dlg;
        auto q = typedQuery();
        dlg.Q_Registro = q.get();
        showAndActivate(&dlg);
        const QString file = path(QStringLiteral("pelo_dialogo"));
        QTest::keyClicks(dlg.caminho, file);
        Boxes boxes;
        // One "no" for each of the two exports; the second click uses the second answer.
        boxes.answers = {QMessageBox::No, QMessageBox::No};
        QTest::mouseClick(dlg.B_Localiza, Qt::LeftButton);
        QCOMPARE(boxes.texts(), QStringList{kQuestion});
        QVERIFY(dlg.isVisible());
        QCOMPARE(readWorkbook(file).sheets, (QStringList{"Relatório", "Sheet2"}));
        QTest::mouseClick(dlg.B_Localiza, Qt::LeftButton);
        // The second export finds the file of the first and replaces it without asking, unlike
        // exportar_excel.
        QCOMPARE(boxes.texts(), (QStringList{kQuestion, kQuestion}));
        const Workbook wb = readWorkbook(file);
        QCOMPARE(wb.sheets, (QStringList{"Relatório", "Sheet2", "Sheet3"}));
        QCOMPARE(wb.rows(QStringLiteral("Relatório")).size(), 4);
        // The typed name has no extension and gets none; SaveDialog1's default suffix applies only
        // to names chosen there.
        QVERIFY(!QFile::exists(file + QStringLiteral(".xlsx")));
        QVERIFY(dlg.isVisible());
    }

    // The export runs on a hidden print form of the dialog's own, released
    // with it.
    void dialogOwnsItsPrintForm()
    {
        TF_Print_Form5 caller;
        QPointer<TF_Print_Form5> own;
        {
            TF_RelatorioExportar dlg(&caller);
            // A QPointer turns null when its object is destroyed, which is how the end of the test
            // sees the form go together with the dialog.
            own = dlg.printForm();
            QVERIFY(own);
            // While the dialog lives, the global points to the dialog's form and not to the
            // caller's; once the dialog is gone it must be null, not left dangling.
            QCOMPARE(ardel::F_Print_Form5, own.data());
            QVERIFY(own != &caller);
            showAndActivate(&dlg);
            QVERIFY(!own->isVisible());
        }
        QVERIFY(!own);
        QVERIFY(!ardel::F_Print_Form5);
    }

    void exportarRelatorioShowsTheDialogModally()
    {
        TF_Print_Form5 form;
        auto q = typedQuery();
        auto r = itemReport();
        bool seen = false;
        QPointer<TF_RelatorioExportar> shown;
        Boxes boxes;
        // exportar_relatorio returns only when the dialog closes, so the dialog is examined from
        // the timer. The lambda returns bool and cannot use QVERIFY, so the outcome is gathered in
        // `seen` and checked afterwards.
        boxes.other = [&](QWidget *w) {
            auto *dlg = qobject_cast<TF_RelatorioExportar *>(w);
            if (!dlg)
                return false;
            shown = dlg;
            seen = dlg == ardel::F_RelatorioExportar && dlg->Q_Registro == q.get() &&
                   dlg->ppRelatorio == &r->report && dlg->NumeroTotalColunas == 5 && dlg->isModal() &&
                   dlg->cxComboFormaExportar->currentText() == QLatin1String("Excel");
            // Closes the dialog; otherwise the call below would go on waiting.
            QTest::mouseClick(dlg->B_Sair, Qt::LeftButton);
            return true;
        };
        form.exportar_relatorio(q.get(), &r->report, 5);
        QVERIFY(seen);
        // The dialog must already be destroyed when the call returns, and both globals cleared
        // with it.
        QVERIFY(!shown);
        QVERIFY(!ardel::F_RelatorioExportar);
        QVERIFY(!ardel::F_Print_Form5);
    }
};

// Forms, dialogs and message boxes are widgets and need a full QApplication.
QTEST_MAIN(ExportTest)
#include "export_test.moc"
