/*
 * Checks the accounting inconsistency list on a scratch database: the footer count, the grid's
 * contents and order, the header texts and the toolbar's layout. The form loads its data while it
 * is being constructed, so each test sets the company and inserts rows before creating it. Those
 * rows go in through the connection the form itself uses, registered as "Data_Base", since another
 * session would not see them.
 */
#include "errors/inconsistency_form.h"
#include "forms/query_grid_model.h"
#include "forms/toolbar_kit.h"
#include "tests/support/scratchdb.h"
#include "tests/support/toolbar_fit.h"
#include "session/db/connection.h"
#include "session/db/query.h"

#include <QDate>
#include <QHeaderView>
#include <QLabel>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <libpq-fe.h>

#include <memory>

using namespace ardel;

namespace {

// Destruction runs from the last member to the first: the connection object, then the libpq
// handle, then the database.
struct Session
{
    testsupport::ScratchDb db;
    std::unique_ptr<pg_conn, void (*)(pg_conn *)> handle{db.connect(), [](pg_conn *c) { PQfinish(c); }};
    db::Connection conn{QStringLiteral("Data_Base")};
    Session() { conn.adopt(handle.get()); }
    // On the module's own session: the inconsistency rows are private to it.
    void exec(const char *sql)
    {
        PGresult *r = PQexec(handle.get(), sql);
        const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK;
        // Copied before PQclear, which frees the memory the message points into; throwing only
        // afterwards also keeps the result from leaking.
        const std::string err = PQresultErrorMessage(r);
        PQclear(r);
        if (!ok)
            throw std::runtime_error(err);
    }
};

} // namespace

// Qt Test pairs footerText with footerText_data by name and runs it once for each row defined
// there.
class InconsistencyFormTest : public QObject
{
    Q_OBJECT

private slots:
    void footerText_data();
    void footerText();
    void listsTheSessionsRows();
    void headerLinesWithoutCompany();
    void toolBarCaptionsShowWhole();
};

void InconsistencyFormTest::footerText_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("text");
    QTest::newRow("none") << 0 << "Total:0";
    QTest::newRow("some") << 7 << "Total:7";
    // The dots are expected whatever the machine's locale is, as the test sets none.
    QTest::newRow("thousands") << 1234567 << "Total:1.234.567";
}

void InconsistencyFormTest::footerText()
{
    QFETCH(int, rows);
    QFETCH(QString, text);
    // Called on the class, so this test needs neither a form nor a database.
    QCOMPARE(TF_ProcessarContabilizacaoInconsistencia::footerText(rows), text);
}

void InconsistencyFormTest::listsTheSessionsRows()
{
    Session s;
    s.db.exec("insert into ardel_fis.empresa (codigo_empresa, razao_social) values (3, 'Ardel Textil')");
    // The rows are inserted out of order to make the sorting visible. The description of document
    // A has 249 + 1 + 50 = 300 characters with its only "z" in place 250, so a cut at 250 must end
    // in "z"; one character less or more would not.
    s.exec("call pkg_ardel.set_empresa(3);"
           "insert into ardel_fis.inconsistencia_contabilizacao "
           "(codigo_empresa, data, chave, especie, documento, descricao_erro) values "
           "(3, '2026-05-02', 20, 'NF', 'B', 'segunda'),"
           "(3, '2026-05-01 14:30:05', 10, 'NF', 'A', repeat('y', 249) || 'z' || repeat('w', 50)),"
           "(3, '2026-05-02', 30, 'DUP', 'C', 'terceira')");
    TF_ProcessarContabilizacaoInconsistencia f;
    QCOMPARE(f.windowTitle(), QStringLiteral("Inconsistências Contábeis"));
    QCOMPARE(f.B_Imprime->text(), QStringLiteral("&Imprime"));
    QCOMPARE(f.B_Imprime->toolTip(), QStringLiteral("Imprimir o relatório"));
    QTableView *grid = f.cxGrid1;
    QAbstractItemModel *m = grid->model();
    QCOMPARE(m->rowCount(), 3);
    QStringList headers;
    for (int c = 0; c < m->columnCount(); ++c)
        headers << m->headerData(c, Qt::Horizontal).toString();
    QCOMPARE(headers, (QStringList{"Empresa", "Data", "Chave", "Espécie", "Documento", "Descrição"}));
    // Covers the first five columns; the sixth, "Descrição", is not checked for width.
    const int widths[] = {76, 74, 69, 126, 146};
    for (int c = 0; c < 5; ++c)
        QCOMPARE(grid->columnWidth(c), widths[c]);
    // By date, then kind.
    QStringList docs;
    for (int r = 0; r < 3; ++r)
        docs << m->index(r, 4).data().toString();
    // A has the earlier date. B and C share theirs, so the kind decides and DUP comes before NF.
    QCOMPARE(docs, (QStringList{"A", "C", "B"}));
    const QString shortText = m->index(0, 5).data().toString();
    QCOMPARE(shortText.size(), 250);
    QVERIFY(shortText.endsWith('z'));
    // The full text stays in the query for the printed list.
    f.Q_Inconsistencia().first();
    QCOMPARE(f.Q_Inconsistencia().fieldByName("descricao_erro").asString().size(), 300);
    // Only this row was stored with a time of day; the next one, at midnight, shows the date
    // alone.
    QCOMPARE(m->index(0, 1).data().toString(), QStringLiteral("01/05/2026 14:30:05"));
    QCOMPARE(m->index(1, 1).data().toString(), QStringLiteral("02/05/2026"));
    QCOMPARE(f.footerTotal->text(), QStringLiteral("Total:3"));
    QCOMPARE(f.sEmpresaContabil, QStringLiteral("ARDEL TEXTIL"));
    // The date is taken from the text itself and not from the clock, so a run that crosses
    // midnight cannot fail. The period starts and ends on the same day.
    const QString today = f.sPeriodoContabil.left(10);
    QVERIFY(QDate::fromString(today, "dd/MM/yyyy").isValid());
    QCOMPARE(f.sPeriodoContabil, today + " a " + today);
}

void InconsistencyFormTest::headerLinesWithoutCompany()
{
    Session s;
    TF_ProcessarContabilizacaoInconsistencia f;
    // No company was set in this session, and "<Todas>" is what NomeDaEmpresa gives for company 0.
    QCOMPARE(f.sEmpresaContabil, QStringLiteral("<Todas>"));
    QCOMPARE(f.cxGrid1->model()->rowCount(), 0);
    QCOMPARE(f.footerTotal->text(), QStringLiteral("Total:0"));
}

void InconsistencyFormTest::toolBarCaptionsShowWhole()
{
    Session s;
    TF_ProcessarContabilizacaoInconsistencia f;
    f.show();
    // Positions and heights are compared below, so the window must first be on screen with its
    // layout done.
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    // The "p" of "Imprime" keeps its descender.
    int checked = 0;
    for (toolbar::Button *b : f.findChildren<toolbar::Button *>()) {
        // An empty result means that the caption fits; otherwise the text is printed as the
        // failure message.
        QVERIFY2(testsupport::captionOverflow(b).isEmpty(), qPrintable(testsupport::captionOverflow(b)));
        ++checked;
    }
    // Without this count the loop would pass even if it found no buttons.
    QCOMPARE(checked, 2); // Sair and Imprime
    QVERIFY(f.B_Sair->x() < f.ToolButton1->x() && f.ToolButton1->x() < f.B_Imprime->x());
    // The grid keeps the height it had under a strip of the old size.
    QCOMPARE(f.height() - f.Panel_ToolBar->height(), 560);
}

// Creates the QApplication and runs the slots above; the moc include serves the Q_OBJECT class
// defined here.
QTEST_MAIN(InconsistencyFormTest)
#include "inconsistency_form_test.moc"
