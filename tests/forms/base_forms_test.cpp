/*
 * Drives the base forms with real key and mouse events, and checks the rewriting of a statement's
 * ordering apart from any window. Two small descendants supply the child widgets, since the
 * behaviour under test lies in the base classes. The title click tests go the whole way against a
 * scratch PostgreSQL database: the click rewrites the query's ordering, the query runs again and
 * the grid shows the new order, or the failure lands in the exception hook. That hook is shared by
 * the whole process, so it is cleared before each test.
 */
#include "session/guard.h"
#include "forms/consult_form5.h"
#include "forms/query_grid_model.h"
#include "forms/single_form5.h"
#include "tests/support/scratchdb.h"
#include "session/db/connection.h"
#include "session/db/query.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <libpq-fe.h>

#include <memory>

using namespace ardel;

namespace {

// A window as descendants build it: two edits, a memo, a grid.
class EditForm : public TF_Single_Form5
{
public:
    // Qt's focus chain follows the order in which children are created, so this order is what
    // makes Enter go from first to second and then to memo.
    EditForm()
    {
        auto *lay = new QVBoxLayout(clientArea());
        first = new QLineEdit(clientArea());
        second = new QLineEdit(clientArea());
        memo = new QPlainTextEdit(clientArea());
        grid = new QTableView(clientArea());
        lay->addWidget(first);
        lay->addWidget(second);
        lay->addWidget(memo);
        lay->addWidget(grid);
    }
    QLineEdit *first;
    QLineEdit *second;
    QPlainTextEdit *memo;
    QTableView *grid;
};

class GridForm : public TF_Consult_Form5
{
public:
    // The form works on the caller's query and does not copy it: the tests read the rewritten
    // statement back from q after a click. So q has to outlive the form.
    explicit GridForm(db::Query &q)
    {
        auto *lay = new QVBoxLayout(clientArea());
        edit = new QLineEdit(clientArea());
        grid = new QTableView(clientArea());
        model = new QueryGridModel(q, this);
        grid->setModel(model);
        lay->addWidget(edit);
        lay->addWidget(grid);
        // The title click tests depend on this binding, as they click the header and do not call
        // the form.
        bindTitleClick(grid);
    }
    QLineEdit *edit;
    QTableView *grid;
    QueryGridModel *model;
};

// hasFocus() is true only in the active window, so the tests that send keys wait for activation
// first. A failed QVERIFY returns from this helper alone; the calling test goes on, already marked
// as failed.
void showAndActivate(QWidget *w)
{
    w->show();
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
}

} // namespace

class BaseFormsTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test and each data row. A test that fails early skips its own reset and
    // would leave a hook holding references to locals that are gone.
    void init() { setExceptionHook({}); }

    void orderStatementBy_data();
    void orderStatementBy();

    void enterMovesToNextEditWithoutTyping();
    void enterInMemoIsNewLine();
    void enterInGridWalksColumns_data();
    void enterInGridWalksColumns();
    void escCloses_data();
    void escCloses();
    void localizaFinishesPendingEdit();
    void toolBarOrder();

    void cliqueTituloOrdersRows();
    void cliqueTituloBadFieldReachesHook();
};

// The rows spell out the rule: the last marker line after the first line is the cut, and from
// there on the statement is replaced by a clean marker and one ordering line. Without such a line,
// both markers and the ordering are appended.
void BaseFormsTest::orderStatementBy_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QStringList>("after");

    QTest::newRow("marker and old ordering are replaced")
        << QStringList{"select a, b", "from t", "/* Clausula ORDER BY */", "ORDER BY \"a\""} << "b"
        << QStringList{"select a, b", "from t", "/* Clausula ORDER BY */", "ORDER BY \"b\""};
    QTest::newRow("no marker: where marker, marker and ordering appended")
        << QStringList{"select a, b", "from t"} << "a"
        << QStringList{"select a, b", "from t", "/* Clausula WHERE */", "/* Clausula ORDER BY */",
                       "ORDER BY \"a\""};
    QTest::newRow("marker on the first line counts as none")
        << QStringList{"/* Clausula ORDER BY */ select a", "from t"} << "a"
        << QStringList{"/* Clausula ORDER BY */ select a", "from t", "/* Clausula WHERE */",
                       "/* Clausula ORDER BY */", "ORDER BY \"a\""};
    // The marker at index 3 wins over the one at index 1. Everything from it on goes, including
    // the trailing "x", the old ordering and the limit, so six lines become five.
    QTest::newRow("last of several markers")
        << QStringList{"select a", "/* Clausula ORDER BY */", "from t", "/* Clausula ORDER BY */ x",
                       "ORDER BY 1", "limit 3"}
        << "a"
        << QStringList{"select a", "/* Clausula ORDER BY */", "from t", "/* Clausula ORDER BY */",
                       "ORDER BY \"a\""};
    QTest::newRow("double quote in the name is doubled")
        << QStringList{"select 1 as \"x\"\"y\""} << "x\"y"
        << QStringList{"select 1 as \"x\"\"y\"", "/* Clausula WHERE */", "/* Clausula ORDER BY */",
                       "ORDER BY \"x\"\"y\""};
    // PostgreSQL folds unquoted names to lower case, so a name like this, with capitals and a
    // space, can be found only in quotes.
    QTest::newRow("name keeps its letter case")
        << QStringList{"select 1 as \"Valor Total\""} << "Valor Total"
        << QStringList{"select 1 as \"Valor Total\"", "/* Clausula WHERE */", "/* Clausula ORDER BY */",
                       "ORDER BY \"Valor Total\""};
}

void BaseFormsTest::orderStatementBy()
{
    QFETCH(QStringList, before);
    QFETCH(QString, field);
    QFETCH(QStringList, after);
    // The qualification is needed: inside the class the plain name would find this test slot. The
    // function edits the list in place, so before holds the result.
    ardel::orderStatementBy(before, field);
    QCOMPARE(before, after);
}

void BaseFormsTest::enterMovesToNextEditWithoutTyping()
{
    EditForm f;
    showAndActivate(&f);
    f.first->setFocus();
    QTRY_VERIFY(f.first->hasFocus());
    QSignalSpy returns(f.first, &QLineEdit::returnPressed);
    QTest::keyClick(f.first, Qt::Key_Return);
    QVERIFY(f.second->hasFocus());
    QCOMPARE(f.first->text(), QString());
    QCOMPARE(returns.count(), 0); // swallowed before the edit saw it
    // The keypad's Enter is a different key code from Return, and both have to move the focus.
    QTest::keyClick(f.second, Qt::Key_Enter);
    QVERIFY(f.memo->hasFocus());
    // A dialog may take Enter as a press of its default button, so the form must still be open
    // after two of them.
    QVERIFY(f.isVisible());
}

// The memo is the exception to the Enter rule: the key must reach it and must not move the focus.
void BaseFormsTest::enterInMemoIsNewLine()
{
    EditForm f;
    showAndActivate(&f);
    f.memo->setFocus();
    QTRY_VERIFY(f.memo->hasFocus());
    QTest::keyClicks(f.memo, "ab");
    QTest::keyClick(f.memo, Qt::Key_Return);
    QTest::keyClicks(f.memo, "c");
    QCOMPARE(f.memo->toPlainText(), QStringLiteral("ab\nc"));
    QVERIFY(f.memo->hasFocus());
}

void BaseFormsTest::enterInGridWalksColumns_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::newRow("first to second") << 0 << 1;
    QTest::newRow("middle to next") << 1 << 2;
    QTest::newRow("last wraps to first") << 2 << 0;
}

void BaseFormsTest::enterInGridWalksColumns()
{
    QFETCH(int, from);
    QFETCH(int, to);
    EditForm f;
    // A flat table of two rows and three columns. A valid parent has no children, hence the zero
    // counts, and the cell at row 1, column 2 shows 12.
    struct Model : QAbstractTableModel
    {
        int rowCount(const QModelIndex &p = {}) const override { return p.isValid() ? 0 : 2; }
        int columnCount(const QModelIndex &p = {}) const override { return p.isValid() ? 0 : 3; }
        QVariant data(const QModelIndex &i, int r) const override
        {
            return r == Qt::DisplayRole ? QVariant(i.row() * 10 + i.column()) : QVariant();
        }
    } model;
    f.grid->setModel(&model);
    f.grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    showAndActivate(&f);
    f.grid->setFocus();
    // Row 1 is the last row, so a step from column 2 that moved on a row or jumped to the top
    // would show in the row check below.
    f.grid->setCurrentIndex(model.index(1, from));
    QTRY_VERIFY(f.grid->hasFocus());
    QTest::keyClick(f.grid, Qt::Key_Return);
    QCOMPARE(f.grid->currentIndex().column(), to);
    QCOMPARE(f.grid->currentIndex().row(), 1);
    QVERIFY(f.grid->hasFocus()); // the focus stays in the grid
    // The model is declared after the form and is destroyed first, so it is taken out of the grid
    // while both still exist.
    f.grid->setModel(nullptr);
}

void BaseFormsTest::escCloses_data()
{
    QTest::addColumn<QString>("where");
    QTest::newRow("in an edit") << "edit";
    QTest::newRow("in a memo") << "memo";
    QTest::newRow("by the Sair button") << "button";
}

// exec() blocks until the dialog closes, so the key or click has to be queued beforehand and runs
// inside the dialog's own event loop.
void BaseFormsTest::escCloses()
{
    QFETCH(QString, where);
    EditForm f;
    int result = -1;
    QTimer::singleShot(0, &f, [&] {
        if (where == "button") {
            QTest::mouseClick(f.B_Sair, Qt::LeftButton);
            return;
        }
        // The cast gives both branches of the conditional a common type; QLineEdit and
        // QPlainTextEdit pointers do not convert to each other.
        QWidget *target = where == "edit" ? static_cast<QWidget *>(f.first) : f.memo;
        f.activateWindow();
        target->setFocus();
        QTest::keyClick(target, Qt::Key_Escape);
    });
    // A second timer ends a dialog that ignored the key, so the test fails
    // instead of hanging.
    QTimer::singleShot(3000, &f, [&] {
        if (f.isVisible())
            f.done(99);
    });
    result = f.exec();
    // Rejected is 0, so the 99 from the second timer fails here as a dialog that did not close by
    // itself.
    QCOMPARE(result, int(QDialog::Rejected));
}

// Typing alone does not emit editingFinished; it takes Enter or the loss of focus. One signal
// after the click therefore means the button took the focus out of the edit, so the typed "12"
// counts as entered.
void BaseFormsTest::localizaFinishesPendingEdit()
{
    TF_Consult_Form5 f;
    auto *edit = new QLineEdit(f.clientArea());
    auto *lay = new QVBoxLayout(f.clientArea());
    lay->addWidget(edit);
    showAndActivate(&f);
    edit->setFocus();
    QTRY_VERIFY(edit->hasFocus());
    QSignalSpy finished(edit, &QLineEdit::editingFinished);
    QTest::keyClicks(edit, "12");
    QTest::mouseClick(f.B_Localiza, Qt::LeftButton);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(f.focusWidget() == edit && edit->hasFocus(), false);
}

void BaseFormsTest::toolBarOrder()
{
    TF_Consult_Form5 f;
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    // Neighbours are compared pairwise by x(), which is meaningful only once the window has been
    // laid out and shown. b_grafico is left out because it starts hidden.
    QList<QWidget *> order{f.B_Sair, f.ToolButton1, f.B_Localiza, f.b_detalhe, f.b_imprime};
    for (int i = 1; i < order.size(); ++i)
        QVERIFY2(order[i - 1]->x() < order[i]->x(), qPrintable(order[i]->objectName()));
    QVERIFY(!f.b_grafico->isVisible());
    QCOMPARE(f.B_Sair->text(), QStringLiteral("&Sair"));
    QCOMPARE(f.B_Sair->toolTip(), QStringLiteral("Fechar a janela"));
    QCOMPARE(f.B_Localiza->toolTip(), QString());
    QCOMPARE(f.windowTitle(), QStringLiteral("<Inserir um Título>"));
}

void BaseFormsTest::cliqueTituloOrdersRows()
{
    testsupport::ScratchDb scratch;
    scratch.exec("create table t (\"Nome\" text, valor numeric);"
                 "insert into t values ('b', 2), ('c', 1), ('a', 3)");
    db::Connection conn(QStringLiteral("Data_Base"));
    // The unique_ptr keeps ownership and calls PQfinish, while adopt() receives the raw pointer.
    // The scratch database is declared first, so it goes last, after the session is closed.
    std::unique_ptr<pg_conn, void (*)(pg_conn *)> handle(scratch.connect(), [](pg_conn *c) { PQfinish(c); });
    conn.adopt(handle.get());
    db::Query q;
    // The text is split at the line breaks, so the marker stands at index 2 and the ordering after
    // it is replaced in place.
    q.setSql(QStringLiteral("select \"Nome\", valor\nfrom t\n/* Clausula ORDER BY */\nORDER BY valor"));
    q.open();
    GridForm f(q);
    f.model->refresh();
    showAndActivate(&f);

    auto column = [&](int c) {
        QStringList out;
        for (int r = 0; r < f.model->rowCount(); ++r)
            out << f.model->index(r, c).data().toString();
        return out;
    };
    // By valor the names come out as c, b, a, the exact reverse of what the click must give, so a
    // click without effect cannot pass.
    QCOMPARE(column(0), (QStringList{"c", "b", "a"}));

    // Twice on the same title: the same ascending order, one ordering line.
    for (int i = 0; i < 2; ++i) {
        // Mouse events go to the header's viewport, not to the header itself. The point lies 5
        // pixels inside the section.
        QTest::mouseClick(f.grid->horizontalHeader()->viewport(), Qt::LeftButton, {},
                          QPoint(f.grid->horizontalHeader()->sectionViewportPosition(0) + 5, 5));
        QCOMPARE(column(0), (QStringList{"a", "b", "c"}));
        QCOMPARE(q.sql(), (QStringList{"select \"Nome\", valor", "from t", "/* Clausula ORDER BY */",
                                       "ORDER BY \"Nome\""}));
    }
    // Null means no override cursor is left in place once the reordering is done.
    QVERIFY(!QApplication::overrideCursor());
    f.CliqueTitulo(f.grid, 1);
    QCOMPARE(column(1), (QStringList{"1", "2", "3"}));
}

void BaseFormsTest::cliqueTituloBadFieldReachesHook()
{
    testsupport::ScratchDb scratch;
    scratch.exec("create table t (nome text); insert into t values ('x')");
    db::Connection conn(QStringLiteral("Data_Base"));
    std::unique_ptr<pg_conn, void (*)(pg_conn *)> handle(scratch.connect(), [](pg_conn *c) { PQfinish(c); });
    conn.adopt(handle.get());
    db::Query q;
    // The grid shows the column under another letter case than the result.
    q.setSql(QStringLiteral("select nome as \"NOME\" from t"));
    q.open();
    GridForm f(q);
    f.model->refresh();
    // Ordering by a name the result does not have fails on the server.
    q.setSql(QStringLiteral("select nome as \"NOME\" from t"));
    q.open();
    // The title click takes the field name from the model's columns, so this puts an unknown name
    // into the ordering while the query itself is still valid.
    f.model->setColumns({{QStringLiteral("nome_inexistente"), QStringLiteral("Nome")}});
    QStringList seen;
    setExceptionHook([&](QObject *, const std::exception &e) { seen << QString::fromUtf8(e.what()); });
    showAndActivate(&f);
    QTest::mouseClick(f.grid->horizontalHeader()->viewport(), Qt::LeftButton, {},
                      QPoint(f.grid->horizontalHeader()->sectionViewportPosition(0) + 5, 5));
    QCOMPARE(seen.size(), 1);
    QVERIFY2(seen[0].contains("nome_inexistente"), qPrintable(seen[0]));
    // The failure path must give the cursor back too.
    QVERIFY(!QApplication::overrideCursor());
    // The statement keeps the change.
    QCOMPARE(q.sql().last(), QStringLiteral("ORDER BY \"nome_inexistente\""));
    setExceptionHook({});
}

QTEST_MAIN(BaseFormsTest)
#include "base_forms_test.moc"
