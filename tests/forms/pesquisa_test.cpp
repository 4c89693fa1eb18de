// The search dialogs against a real database, driven by keys and clicks.

#include "session/guard.h"
#include "forms/pesquisa_comum.h"
#include "forms/pesquisa_global.h"
#include "forms/pesquisa_global2.h"
#include "forms/pesquisa_global5.h"
#include "forms/pesquisa_global5_report.h"
#include "forms/pesquisa_modelo.h"
#include "forms/pesquisas.h"
#include "tests/support/scratchdb.h"
#include "session/db/connection.h"
#include "session/db/dberror.h"
#include "session/db/query.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QRadioButton>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <libpq-fe.h>

#include <functional>
#include <memory>

using namespace ardel;
using namespace ardel::pesquisa;

namespace {

// The rows are picked so that counts tell outcomes apart. "desconto" finds 4 and 5, "bruno" just
// 2, and client 7 has a null name that no LIKE can match. Clients 4 and 6 are inactive. The
// expected lists in the tests below are worked out from these rows by hand, so a row added or
// renamed here shifts them.
const char *const Fixture = R"SQL(
create table cli (codigo numeric primary key, nome text, cidade text, ativo numeric not null);
insert into cli values
 (1, 'Ana Souza', 'Recife', 1),
 (2, 'Bruno Lima', 'Natal', 1),
 (3, 'O''Brien & Cia', 'Lisboa', 1),
 (4, 'Desconto 50% Ltda', 'Porto', 0),
 (5, 'Desconto 50 Ltda', 'Porto', 1),
 (6, 'Ação Têxtil', 'Fortaleza', 0),
 (7, null, 'Belém', 1);
create table prod (codigo numeric primary key, nome text, linha text, ativo numeric not null);
insert into prod values
 (1, 'Parafuso', 'L''1%', 1),
 (2, 'Porca', 'L''1%', 0),
 (3, 'Prego', 'L''10', 1),
 (4, 'Pino', 'L''1%x', 1),
 (5, 'Placa', 'L''1', 1),
 (6, 'Porca grande', 'L''1%', 1),
 (7, 'Pua', 'L''1%', 1);
create table doc (codigo numeric primary key, razao text, fantasia text, cgc text);
insert into doc values
 (100, 'Comercial de Alimentos Exemplo Ltda', 'EXEMPLO', '11222333000181'),
 (101, 'Comercial de Alimentos Exemplo Ltda - Filial', null, '11222333000262'),
 (102, 'Mercado Sem Documento', 'SEM DOC', null);
)SQL";

// The caller's value for :linha: quotes and a percent sign, matched only by
// rows of exactly that line.
const QString LinhaComAspas = QStringLiteral("L'1%");

// Result and search fields are counted from 1 in this select list: 1 is codigo, 2 is nome, 3 is
// cidade. A test that asks for field 2 therefore gets the name back.
const QString SqlCli = QStringLiteral("select codigo, nome, cidade from cli");

// Runs f once the dialog is up, inside its modal loop. A dialog still open
// long after is rejected, so a failing check never hangs the test.
void comDialogo(QDialog *d, std::function<void()> f, QObject *ctx)
{
    // Has to be called before Open(). The timer is only queued here and fires once the modal loop
    // inside Open() handles events. With ctx as its context, it is dropped if ctx dies first.
    QTimer::singleShot(0, ctx, [d, f] {
        // Visible is not enough: focus checks and typed keys need the window to be active as well.
        // After five seconds without that the dialog is rejected and f never runs, so callers
        // start their flags at values that make the later checks fail.
        if (!QTest::qWaitFor([d] { return d->isVisible() && d->isActiveWindow(); }, 5000)) {
            d->reject();
            return;
        }
        // A QCOMPARE or QVERIFY that fails inside f returns from f alone, not from the test. The
        // dialog then stays open until the timer below closes it.
        f();
    });
    // The 30 seconds count from this call, not from the moment the dialog shows. The timer lives
    // as long as ctx, which in the tests is a local that outlasts the call to Open().
    QTimer::singleShot(30000, ctx, [d] {
        if (d->isVisible())
            d->reject();
    });
}

// Accepts the next message box and keeps its text.
void respondeCaixa(QString *texto, QObject *ctx)
{
    // Call this before the action that raises the box. The box blocks in its own modal loop, and
    // this queued timer is what gets to run inside it; code placed after the action would run only
    // once the box is closed.
    QTimer::singleShot(0, ctx, [texto, ctx] {
        (void)QTest::qWaitFor([] { return qobject_cast<QMessageBox *>(QApplication::activeModalWidget()) != nullptr; },
                        5000);
        // The cast is done again because the wait may have run out. In that case texto keeps its
        // old value and the caller's comparison of the message fails.
        if (auto *m = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            *texto = m->text();
            // The text is copied first because accepting ends the box's loop and hands control
            // back to the code that raised it.
            m->accept();
        }
        (void)ctx;
    });
}

// Enter typed where the user types it: in the focused search box.
void enter(QWidget *w)
{
    // The focus is set explicitly because several tests look afterwards at where it went, so the
    // starting point must be known.
    w->setFocus();
    QTest::keyClick(w, Qt::Key_Return);
}

// What a mouse sends for a double click: press, release, double click, release.
void duploClique(QWidget *w, QPoint p)
{
    // The point is in the coordinates of w. For a grid the callers pass its viewport, since
    // visualRect() gives viewport coordinates; the table widget itself would be off by its
    // headers.
    QTest::mouseClick(w, Qt::LeftButton, {}, p);
    QTest::mouseDClick(w, Qt::LeftButton, {}, p);
    QTest::mouseRelease(w, Qt::LeftButton, {}, p);
}

// Reads the model rather than the view, so a hidden column can be read too and the rows come in
// model order. Values are compared as text: a numeric code 4 becomes "4" and a null becomes an
// empty string.
QStringList colunaGrade(QTableView *g, int coluna)
{
    QStringList r;
    for (int i = 0; i < g->model()->rowCount(); ++i)
        r << g->model()->index(i, coluna).data().toString();
    return r;
}

} // namespace

// Each private slot is a test, and a slot ending in _data feeds the rows of its namesake. The
// dialog tests share one shape: set up the dialog, queue a script with comDialogo, then call
// Open(), which blocks while the script types, clicks and stores what it saw in locals. Most
// checks come after Open() returns, where a failure ends the test itself. The database is shared
// and the tests only read from it, so their order does not matter to the data.
class PesquisaTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<testsupport::ScratchDb> db;
    // Made once and kept for all tests. No test hands it to a dialog, so it must be in place
    // before the first one opens.
    std::unique_ptr<ardel::db::Connection> conn;
    // Owned by this class: conn adopts it for use, but it is closed here with PQfinish.
    pg_conn *handle = nullptr;
    // Last message given to the exception hook; empty means nothing was reported. It is shared by
    // the tests, so one that provokes an error must clear it or later checks for an empty text
    // fail.
    QString ultimoErro;

private slots:
    // Qt Test runs this once before the other slots. The tables are created before the connection
    // for the dialogs is opened.
    void initTestCase()
    {
        db = std::make_unique<testsupport::ScratchDb>();
        db->exec(Fixture);
        handle = db->connect();
        conn = std::make_unique<ardel::db::Connection>(QStringLiteral("Data_Base"));
        conn->adopt(handle);
        // The hook captures this object, which is why cleanupTestCase takes it out again. Errors
        // that reach it end up in ultimoErro instead of in front of a user.
        ardel::setExceptionHook([this](QObject *, const std::exception &e) { ultimoErro = QString::fromUtf8(e.what()); });
    }

    // The order is the reverse of the setup. The Connection goes before the handle it uses is
    // closed, and the handle is closed before the scratch database object goes, because PostgreSQL
    // will not drop a database that still has a session.
    void cleanupTestCase()
    {
        ardel::setExceptionHook({});
        conn.reset();
        PQfinish(handle);
        db.reset();
    }

    // ---- the pure parts -------------------------------------------------

    void predicado_data()
    {
        // The columns are the operator as shown in the combo box, the raw text from the user, the
        // SQL fragment and the value bound to it. The user's text appears only in the last one and
        // never in the SQL.
        QTest::addColumn<QString>("operador");
        QTest::addColumn<QString>("valor");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("vinculado");
        // The blanks around the text are trimmed before the percent signs are added, so "  abc "
        // gives %abc% and not a pattern with blanks in it.
        QTest::newRow("contendo") << "Contendo" << "  abc " << "LIKE :valor_pesquisa" << "%abc%";
        QTest::newRow("iniciado") << "Iniciado" << "abc" << "LIKE :valor_pesquisa" << "abc%";
        QTest::newRow("finalizado") << "Finalizado" << "abc" << "LIKE :valor_pesquisa" << "%abc";
        QTest::newRow("curingas literais") << "Contendo" << "5_0%\\" << "LIKE :valor_pesquisa" << "%5\\_0\\%\\\\%";
        QTest::newRow("aspas") << "Iniciado" << "O'B" << "LIKE :valor_pesquisa" << "O'B%";
        QTest::newRow("igual") << "=" << " 12 " << "= :valor_pesquisa" << "12";
        // A comparison is not a pattern, so the percent sign goes through without an escape.
        // Escaping it here would compare against a different text.
        QTest::newRow("diferente") << "<>" << "x%" << "<> :valor_pesquisa" << "x%";
        QTest::newRow("maior igual") << ">=" << "3" << ">= :valor_pesquisa" << "3";
    }
    void predicado()
    {
        QFETCH(QString, operador);
        QFETCH(QString, valor);
        QFETCH(QString, texto);
        QFETCH(QString, vinculado);
        // The qualifier is needed: inside the class the plain name finds this test slot, which
        // takes no arguments.
        QCOMPARE(pesquisa::predicado(operador), texto);
        QCOMPARE(valorPredicado(operador, valor), vinculado);
    }

    void predicadoForaDaLista()
    {
        // The operator becomes part of the SQL text and cannot be bound like a value, so a text
        // outside the known list has to throw instead of being passed on.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, pesquisa::predicado(QStringLiteral("; drop table cli")));
    }

    void caixa_data()
    {
        QTest::addColumn<QString>("entrada");
        QTest::addColumn<QString>("maiusc");
        QTest::addColumn<QString>("minusc");
        QTest::newRow("ascii") << "aBc1" << "ABC1" << "abc1";
        // Only the ASCII letters change. In "ação É" the upper form turns a and o into A and O
        // while ç, ã and É stay, and the lower form leaves É as it is.
        QTest::newRow("acentos ficam") << "ação É" << "AçãO É" << "ação É";
    }
    void caixa()
    {
        QFETCH(QString, entrada);
        QFETCH(QString, maiusc);
        QFETCH(QString, minusc);
        QCOMPARE(maiusculas(entrada), maiusc);
        QCOMPARE(minusculas(entrada), minusc);
    }

    void identificadorDobraAspas()
    {
        // A column name is wrapped in double quotes and a quote inside it is doubled, so a"b
        // becomes "a""b" and remains one identifier.
        QCOMPARE(identificador(QStringLiteral("Descrição")), QStringLiteral("\"Descrição\""));
        QCOMPARE(identificador(QStringLiteral("a\"b")), QStringLiteral("\"a\"\"b\""));
        // With a case conversion the column is cast to text first, since Upper() does not take a
        // number and the column may be numeric.
        QCOMPARE(expressaoColuna(QStringLiteral("x\"y"), Caixa::Maiuscula, QStringLiteral("=")),
                 QStringLiteral("Upper(CAST(\"x\"\"y\" AS text))"));
        // Without conversion a comparison uses the bare column, so numbers compare as numbers: 10
        // < 9 is false, whereas as text "10" sorts before "9".
        QCOMPARE(expressaoColuna(QStringLiteral("c"), Caixa::Identico, QStringLiteral("<")),
                 QStringLiteral("\"c\""));
        // LIKE works on text, so here the cast returns even though the case is left alone.
        QCOMPARE(expressaoColuna(QStringLiteral("c"), Caixa::Identico, QStringLiteral("Contendo")),
                 QStringLiteral("CAST(\"c\" AS text)"));
    }

    // The statement is kept as a list of lines in which two marker lines stay put. The WHERE or
    // ORDER BY line sits right after its marker, and that is how each can be replaced without
    // touching the other.
    void linhasDoQuadro()
    {
        QStringList l = {"SELECT * FROM (", "s", ") T", MarcadorWhere, MarcadorOrderBy};
        // Before the call the WHERE marker is at index 3 and the ORDER BY marker at 4. The new
        // line goes in between, at index 4, and pushes the ORDER BY marker to 5.
        QCOMPARE(trocaWhere(l, "WHERE a"), 4);
        QCOMPARE(l, QStringList({"SELECT * FROM (", "s", ") T", MarcadorWhere, "WHERE a", MarcadorOrderBy}));
        // The column name is given bare; the quotes in the resulting line are added by
        // trocaOrderBy.
        trocaOrderBy(l, "b");
        QCOMPARE(l.mid(4), QStringList({"WHERE a", MarcadorOrderBy, "ORDER BY \"b\""}));
        // A new search keeps the order; a new order keeps the search.
        trocaWhere(l, "WHERE c");
        QCOMPARE(l.mid(3), QStringList({MarcadorWhere, "WHERE c", MarcadorOrderBy, "ORDER BY \"b\""}));
        trocaOrderBy(l, "d");
        QCOMPARE(l.mid(3), QStringList({MarcadorWhere, "WHERE c", MarcadorOrderBy, "ORDER BY \"d\""}));
        // Three frame lines, two markers, one WHERE and one ORDER BY make seven. A larger count
        // would mean that a second call added a line instead of replacing the old one.
        QCOMPARE(l.size(), 7);
    }

    // ---- TF_PesquisaGlobal5 ----------------------------------------------

    void busca5_data()
    {
        // Field and operator are counted from 1. Field 1 is codigo and 2 is nome; the operators
        // used are 1 Iniciado, 2 Finalizado, 3 Contendo, 4 "=" and 5 "<". A row fills either
        // confirmado, when a single match closes the dialog, or codigos, when it stays open.
        QTest::addColumn<QString>("texto");
        QTest::addColumn<int>("campo");    // DefaultField
        QTest::addColumn<int>("operador"); // DefaultOperator
        QTest::addColumn<QString>("radio");
        QTest::addColumn<QVariant>("confirmado"); // value returned at once, or invalid
        QTest::addColumn<QStringList>("codigos"); // rows left in the grid otherwise

        // An invalid QVariant; busca5 tests isValid() to choose which set of checks applies.
        const QVariant nenhum;
        QTest::newRow("uma linha confirma") << "bruno" << 2 << 3 << "RadioMaiuscula" << QVariant(2LL) << QStringList();
        QTest::newRow("aspas literais") << "o'brien" << 2 << 3 << "RadioMaiuscula" << QVariant(3LL) << QStringList();
        // The percent sign must count as a character. If it were a wildcard, client 5, "Desconto
        // 50 Ltda", would match as well, and two rows would keep the dialog open.
        QTest::newRow("percentual literal") << "desconto 50%" << 2 << 1 << "RadioMaiuscula" << QVariant(4LL)
                                            << QStringList();
        QTest::newRow("duas ficam abertas") << "desconto" << 2 << 3 << "RadioMaiuscula" << nenhum
                                            << QStringList({"4", "5"});
        QTest::newRow("nenhuma") << "zzz" << 2 << 3 << "RadioMaiuscula" << nenhum << QStringList();
        // The empty text gives the pattern %%, which matches any name that exists. Client 7 drops
        // out because null LIKE '%%' is null, not true.
        QTest::newRow("vazio contendo sem nulos") << "" << 2 << 3 << "RadioMaiuscula" << nenhum
                                                  << QStringList({"1", "2", "3", "4", "5", "6"});
        // The stored name is "Bruno Lima" with a capital B, so without case conversion "bruno"
        // finds no row.
        QTest::newRow("identico respeita caixa") << "bruno" << 2 << 3 << "RadioIdentico" << nenhum << QStringList();
        // Text and column are both lowered: "LIMA" becomes "lima" and matches the end of "bruno
        // lima".
        QTest::newRow("minusculas") << "LIMA" << 2 << 2 << "RadioMinuscula" << QVariant(2LL) << QStringList();
        QTest::newRow("numero iniciado") << "5" << 1 << 1 << "RadioMaiuscula" << QVariant(5LL) << QStringList();
        QTest::newRow("numero igual identico") << "6" << 1 << 4 << "RadioIdentico" << QVariant(6LL) << QStringList();
        // The bare numeric column is compared with 3, leaving codes 1 and 2.
        QTest::newRow("numero menor identico") << "3" << 1 << 5 << "RadioIdentico" << nenhum
                                               << QStringList({"1", "2"});
    }
    void busca5()
    {
        QFETCH(QString, texto);
        QFETCH(int, campo);
        QFETCH(int, operador);
        QFETCH(QString, radio);
        QFETCH(QVariant, confirmado);
        QFETCH(QStringList, codigos);

        TF_PesquisaGlobal5 d;
        // Set before Open() on purpose: opening keeps the text already in the box, and the script
        // then only has to press Enter.
        d.Word_Search->setText(texto);
        d.findChild<QRadioButton *>(radio)->setChecked(true);
        QStringList vistos;
        bool focoNaGrade = false;
        bool abertoDepois = false;
        // Starts at a value that is no row number, so a script that never got this far cannot pass
        // as row 0.
        int linhaAtual = -2;
        QObject ctx;
        comDialogo(&d, [&] {
            QCOMPARE(QApplication::focusWidget(), d.Word_Search);
            enter(d.Word_Search);
            // The search runs within the key press, so the outcome can be read right after it. A
            // single match has already hidden the dialog by now, and there is no grid left to
            // inspect.
            abertoDepois = d.isVisible();
            if (!abertoDepois)
                return;
            vistos = colunaGrade(d.grade(), 0);
            focoNaGrade = QApplication::focusWidget() == d.grade();
            linhaAtual = d.linhaAtual();
            // Escape ends the modal loop without a choice, which is what makes Open() return null
            // for the rows that stay open.
            QTest::keyClick(d.grade(), Qt::Key_Escape);
        }, &ctx);
        // Blocks until the dialog closes; the script queued above runs inside this call.
        const QVariant r = d.Open(SqlCli, 1, campo, operador, pgWordSearch);

        if (confirmado.isValid()) {
            QVERIFY(!abertoDepois);
            QCOMPARE(r, confirmado);
        } else {
            QVERIFY(abertoDepois);
            QVERIFY(r.isNull());
            QCOMPARE(vistos, codigos);
            // With two or more matches the first row is current but the user can keep typing in
            // the box. With an empty list, as for "zzz", the focus goes to the grid instead.
            if (codigos.size() >= 2) {
                // The silent end of the action: the focus stays in the box.
                QVERIFY(!focoNaGrade);
                QCOMPARE(linhaAtual, 0);
            } else {
                QVERIFY(focoNaGrade);
            }
        }
        // The query must be closed on both ways out, whether the dialog confirmed or was
        // cancelled.
        QVERIFY(!d.Query->isActive());
        QVERIFY(ultimoErro.isEmpty());
    }

    // Every column opens wide enough for its longest value and its title,
    // the last one (the tax id of the client search) too.
    void colunasMostramOValorInteiro_data()
    {
        QTest::addColumn<QString>("sql");
        // Ascending order puts the null cgc last in PostgreSQL, so the first row has a 14-digit
        // value in the last column.
        QTest::newRow("client search") << QStringLiteral(
            "select codigo as \"Código\", razao as \"Razão Social\", fantasia as \"Nome Fantasia\", "
            "cgc as \"CNPJ\" from doc order by cgc");
        // The one-letter title is far narrower than the 14 digits below it, so a width taken from
        // the title alone would fail here.
        QTest::newRow("short title, long values") << QStringLiteral("select cgc as \"C\", codigo from doc");
        // The first row has no value, so a width taken from the first row alone would fit just the
        // title "RUC".
        QTest::newRow("null first") << QStringLiteral("select cgc as \"RUC\" from doc order by cgc nulls first");
    }

    void colunasMostramOValorInteiro()
    {
        QFETCH(QString, sql);
        TF_PesquisaGlobal5 d;
        QList<int> larguras, precisa;
        bool visivel = false;
        QObject ctx;
        comDialogo(&d, [&] {
            QTableView *g = d.grade();
            const QFontMetrics fm(g->font());
            // The header may use another font than the cells, so titles and values are measured
            // apart and the wider one counts.
            const QFontMetrics fmTitulo(g->horizontalHeader()->font());
            for (int c = 0; c < g->model()->columnCount(); ++c) {
                int w = fmTitulo.horizontalAdvance(g->model()->headerData(c, Qt::Horizontal).toString());
                for (int r = 0; r < g->model()->rowCount(); ++r)
                    w = std::max(w, fm.horizontalAdvance(g->model()->index(r, c).data().toString()));
                // The widths are only recorded here. They are compared after Open() returns, where
                // a failed check stops the test and not just this script.
                larguras << g->columnWidth(c);
                precisa << w;
            }
            // Seen whole at the width it opened with: nothing to scroll to.
            visivel = g->horizontalScrollBar()->maximum() == 0;
            d.B_Cancela->click();
        }, &ctx);
        d.Open(sql, 1, 2, 3, pgWordSearch);
        // Guards the loop below, which would pass with nothing to compare if the script had not
        // run.
        QVERIFY(!larguras.isEmpty());
        for (int c = 0; c < larguras.size(); ++c)
            QVERIFY2(larguras[c] >= precisa[c],
                     qPrintable(QStringLiteral("column %1: %2 px for %3 px of text").arg(c).arg(larguras[c]).arg(precisa[c])));
        QVERIFY(visivel);
        // Fitting the columns may widen the dialog but must not make it narrower than its default
        // of 540.
        QVERIFY(d.width() >= 540);
    }

    void larguraParaColunas_data()
    {
        QTest::addColumn<int>("colunas");
        QTest::addColumn<int>("esperada");
        // Dialog 540 wide of which the columns get 500; screen bound 900.
        QTest::newRow("fit: default width") << 300 << 540;
        QTest::newRow("just fits") << 500 << 540;
        QTest::newRow("wider") << 620 << 660;
        QTest::newRow("bounded by the screen") << 2000 << 900;
    }

    void larguraParaColunas()
    {
        QFETCH(int, colunas);
        QFETCH(int, esperada);
        // The dialog needs 540 - 500 = 40 pixels besides the columns. So 620 gives 660, 300 would
        // give 340 and is raised to 540, and 2000 would give 2040 and is cut to 900.
        QCOMPARE(PesquisaBase::larguraParaColunas(colunas, 540, 500, 540, 900), esperada);
    }

    // Uses one dialog three times in a row, which also shows that a result or a cancel from one
    // use does not leak into the next.
    void okDevolveLinhaAtualECancelaDevolveNulo()
    {
        TF_PesquisaGlobal5 d;
        d.Word_Search->setText(QStringLiteral("desconto"));
        QObject ctx;
        comDialogo(&d, [&] {
            enter(d.Word_Search); // two rows: stays open
            // The key goes to the search box, not the grid. Repeating the search has to leave the
            // same two rows, or the steps below would pick another one.
            QTest::keyClick(d.Word_Search, Qt::Key_F3);     // F3 searches again
            d.grade()->setFocus();
            // The search leaves row 0 current, client 4. Down moves to client 5, and field 2 of
            // that row is the name expected from Open().
            QTest::keyClick(d.grade(), Qt::Key_Down);
            QTest::keyClick(d.grade(), Qt::Key_Return);
        }, &ctx);
        QCOMPARE(d.Open(SqlCli, 2, 2, 3, pgWordSearch), QVariant(QStringLiteral("Desconto 50 Ltda")));

        comDialogo(&d, [&] {
            d.grade()->setFocus();
            QTest::keyClick(d.grade(), Qt::Key_Down);
            QTest::keyClick(d.grade(), Qt::Key_Escape);
        }, &ctx);
        // The script moved to another row before Escape, so this also checks that a current row is
        // not returned on cancel.
        QVERIFY(d.Open(SqlCli, 1, 2, 3, pgSingle).isNull());

        // Double click on a row confirms it; the search text carried over.
        comDialogo(&d, [&] {
            QCOMPARE(d.Word_Search->text(), QStringLiteral("desconto"));
            const QRect r = d.grade()->visualRect(d.grade()->model()->index(2, 1));
            duploClique(d.grade()->viewport(), r.center());
        }, &ctx);
        // The box still says "desconto", yet opening does not apply it: the grid lists all clients
        // by code, and row index 2 is client 3.
        QCOMPARE(d.Open(SqlCli + QStringLiteral(" order by codigo"), 1, 2, 3, pgWordSearch), QVariant(3LL));
    }

    // Filter and order are changed in turn within one opening, each checked to survive a change of
    // the other.
    void tituloEPesquisaSePreservam()
    {
        TF_PesquisaGlobal5 d;
        d.Word_Search->setText(QStringLiteral("o"));
        QStringList depoisDoTitulo, depoisDaBusca;
        QObject ctx;
        comDialogo(&d, [&] {
            enter(d.Word_Search);
            // Title "cidade": the search on "o" stays.
            QHeaderView *h = d.grade()->horizontalHeader();
            // Clicks go to the header's viewport, with the x position taken from the section, so
            // the click lands on "cidade" whatever the column widths are.
            QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                              QPoint(h->sectionViewportPosition(2) + 5, h->height() / 2));
            depoisDoTitulo = colunaGrade(d.grade(), 2);
            // A new search keeps the order by "cidade".
            d.Word_Search->setText(QStringLiteral("n"));
            enter(d.Word_Search);
            depoisDaBusca = colunaGrade(d.grade(), 2);
            QTest::keyClick(d.grade(), Qt::Key_Escape);
        }, &ctx);
        // The caller's own order by codigo is part of the statement given. A click on a title has
        // to win over it, and the expected lists are by city.
        d.Open(SqlCli + QStringLiteral(" order by codigo"), 1, 2, 3, pgWordSearch);
        // Names with an "O": Souza, Bruno, O'Brien, both Desconto, Ação.
        QCOMPARE(depoisDoTitulo, QStringList({"Fortaleza", "Lisboa", "Natal", "Porto", "Porto", "Recife"}));
        // Names with an "N" (all but Ação Têxtil), ordered by city.
        QCOMPARE(depoisDaBusca, QStringList({"Lisboa", "Natal", "Porto", "Porto", "Recife"}));
        // The lines can still be read after the dialog has closed, and the order set by the click
        // is still among them.
        QVERIFY(d.Linhas().contains(QStringLiteral("ORDER BY \"cidade\"")));
        QVERIFY(ultimoErro.isEmpty());
    }

    void rowidNemMostradoNemOferecido()
    {
        TF_PesquisaGlobal5 d;
        d.Word_Search->clear();
        QStringList oferecidas;
        QString selecionada;
        bool escondida = false;
        QObject ctx;
        comDialogo(&d, [&] {
            for (int i = 0; i < d.ComboBox1->count(); ++i)
                oferecidas << d.ComboBox1->itemText(i);
            selecionada = d.ComboBox1->currentText();
            // The column is hidden but stays in the model, so column numbers still count it.
            escondida = d.grade()->isColumnHidden(0);
            // The search button follows the box: empty, disabled.
            QVERIFY(!d.B_Localiza->isEnabled());
            QTest::keyClicks(d.Word_Search, QStringLiteral("x"));
            QVERIFY(d.B_Localiza->isEnabled());
            QTest::keyClick(d.Word_Search, Qt::Key_Backspace);
            QVERIFY(!d.B_Localiza->isEnabled());
            d.grade()->setFocus();
            // Down goes from the first row to the second, client 2. Field 2 of the statement is
            // codigo because rowid takes number 1.
            QTest::keyClick(d.grade(), Qt::Key_Down);
            QTest::keyClick(d.grade(), Qt::Key_Return);
        }, &ctx);
        // ResultField counts the ROWID column; DefaultField 2 counts it too.
        const QVariant r = d.Open(QStringLiteral("select ctid::text as rowid, codigo, nome from cli order by codigo"),
                                  2, 2, 3, pgWordSearch);
        QCOMPARE(oferecidas, QStringList({"codigo", "nome"}));
        QCOMPARE(selecionada, QStringLiteral("codigo"));
        QVERIFY(escondida);
        QCOMPARE(r, QVariant(2LL));
    }

    void ordemInicialEEstiloSimples()
    {
        TF_PesquisaGlobal5 d;
        QStringList nomes;
        // Starts as true so that the check for a hidden panel fails if the script never ran.
        bool painel = true;
        QObject ctx;
        comDialogo(&d, [&] {
            nomes = colunaGrade(d.grade(), 1);
            painel = d.Panel1->isVisible();
            QCOMPARE(QApplication::focusWidget(), d.grade());
            QTest::keyClick(d.grade(), Qt::Key_Escape);
        }, &ctx);
        // The doubled quotes in the SQL make a column whose real name is Cidade "X". The order is
        // passed as that plain name with blanks around it, so it has to be trimmed and quoted
        // before it can go into the statement.
        d.Open(QStringLiteral("select codigo, cidade as \"Cidade \"\"X\"\"\" from cli"), 1, 1, 1, pgSingle,
               QStringLiteral(" Cidade \"X\" "));
        QVERIFY(!painel);
        // Of the seven cities Belém sorts first and Recife last. Without the order the first row
        // would be client 1, from Recife.
        QCOMPARE(nomes.first(), QStringLiteral("Belém"));
        QCOMPARE(nomes.last(), QStringLiteral("Recife"));
    }

    void erroDeBuscaRelatadoDialogoFica()
    {
        TF_PesquisaGlobal5 d;
        d.Word_Search->setText(QStringLiteral("abc"));
        // Needed for the error: with a case conversion the numeric column would be cast to text,
        // and comparing it with "abc" would simply find nothing.
        d.RadioIdentico->setChecked(true);
        bool aberto = false;
        QObject ctx;
        comDialogo(&d, [&] {
            d.ComboBox1->setCurrentIndex(0); // codigo
            // The index in the combo box starts at 0, so 3 here is the operator that Open() counts
            // as 4.
            d.ComboBox2->setCurrentIndex(3); // "=": 'abc' is no number
            QTest::keyClick(d.Word_Search, Qt::Key_F3);
            aberto = d.isVisible();
            // After a failed search the grid is empty instead of still showing rows of the
            // previous one, and the wait cursor must be gone too.
            QCOMPARE(d.grade()->model()->rowCount(), 0);
            QVERIFY(QApplication::overrideCursor() == nullptr);
            QTest::keyClick(d.Word_Search, Qt::Key_Escape);
        }, &ctx);
        QVERIFY(d.Open(SqlCli, 1, 2, 3, pgWordSearch).isNull());
        QVERIFY(aberto);
        QVERIFY(!ultimoErro.isEmpty());
        // This error was expected. Left in place it would fail the tests after this one that
        // require an empty text.
        ultimoErro.clear();
    }

    void statementRuimLevantaNoOpen()
    {
        TF_PesquisaGlobal5 d;
        // There is no script here because the statement fails before a modal loop starts. The
        // error comes out of Open() itself, unlike a failed search in an open dialog, which goes
        // to the hook.
        QVERIFY_THROWS_EXCEPTION(ardel::db::DbError,
                                 d.Open(QStringLiteral("select * from nao_existe"), 1, 1, 1, pgWordSearch));
        QVERIFY(!d.isVisible());
    }

    // The caller's values have to be bound again each time the statement is rewritten for a search
    // or a new order. The script rewrites it three times and checks the rows after each.
    void parametrosDoChamadorSobrevivemAsReescritas()
    {
        TF_PesquisaGlobal5 d;
        d.Word_Search->clear();
        d.RadioMaiuscula->setChecked(true);
        QStringList aoAbrir, busca, ordem;
        QString texto;
        QObject ctx;
        comDialogo(&d, [&] {
            aoAbrir = colunaGrade(d.grade(), 0);
            texto = d.Query->sqlText();
            // Parafuso, Porca and Pua all begin with P, so the search keeps the three rows and
            // shows that the two caller values still apply next to the searched one.
            d.Word_Search->setText(QStringLiteral("p"));
            enter(d.Word_Search); // several rows: stays open
            busca = colunaGrade(d.grade(), 0);
            QHeaderView *h = d.grade()->horizontalHeader();
            QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                              QPoint(h->sectionViewportPosition(1) + 5, h->height() / 2));
            // The second column is nome: Parafuso, Porca, Pua, hence codes 1, 2, 7 in place of the
            // caller's descending codes.
            ordem = colunaGrade(d.grade(), 0);
            d.Word_Search->setText(QStringLiteral("porca"));
            enter(d.Word_Search); // one row: confirms
        }, &ctx);
        // The line matches products 1, 2, 6 and 7, and :fora takes out 6. That is why "porca"
        // later finds product 2 alone and confirms: "Porca grande" is product 6.
        const QVariant r = d.Open(QStringLiteral("select codigo, nome from prod where linha = :linha and codigo <> :fora "
                                                 "order by codigo desc"),
                                  {{QStringLiteral("linha"), LinhaComAspas}, {QStringLiteral("fora"), 6}}, 1, 2, 1,
                                  pgWordSearch);
        // Only the rows of exactly that line, never 'L''1%x', 'L''10' or 'L''1'.
        QCOMPARE(aoAbrir, QStringList({"7", "2", "1"}));
        // The statement keeps the placeholder, and the value with its quote and percent sign does
        // not show up in the SQL text.
        QVERIFY(texto.contains(QStringLiteral(":linha")));
        QVERIFY(!texto.contains(LinhaComAspas));
        QCOMPARE(busca, QStringList({"7", "2", "1"}));
        QCOMPARE(ordem, QStringList({"1", "2", "7"}));
        QCOMPARE(r, QVariant(2LL));
        QCOMPARE(d.Parametros().size(), 2);
        QVERIFY(ultimoErro.isEmpty());

        // The plain form drops the values of the previous use.
        comDialogo(&d, [&] { QTest::keyClick(d.grade(), Qt::Key_Escape); }, &ctx);
        d.Open(SqlCli, 1, 2, 3, pgWordSearch);
        QVERIFY(d.Parametros().isEmpty());
    }

    void parametroFaltandoNaoAbre()
    {
        TF_PesquisaGlobal5 d;
        // A value is given for a name that the statement does not contain. This raises an error
        // instead of being ignored.
        QVERIFY_THROWS_EXCEPTION(ardel::db::DbError,
                                 d.Open(SqlCli, {{QStringLiteral("nao_existe"), 1}}, 1, 2, 3, pgWordSearch));
        // The explicit length of 3 is needed to build the text: without it the literal would end
        // at the NUL and the value would be a plain "a".
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 d.Open(QStringLiteral("select codigo from cli where nome = :n"),
                                        {{QStringLiteral("n"), QStringView(u"a\0b", 3).toString()}}, 1, 1, 1, pgWordSearch));
        QVERIFY(!d.isVisible());
    }

    // ---- TF_PesquisaGlobal2 ----------------------------------------------

    void global2NaoConfirmaSozinho()
    {
        TF_PesquisaGlobal2 d;
        QStringList ops;
        QStringList vistos;
        bool aberto = false;
        QObject ctx;
        comDialogo(&d, [&] {
            for (int i = 0; i < d.ComboBox2->count(); ++i)
                ops << d.ComboBox2->itemText(i);
            d.Word_Search->setText(QStringLiteral("bruno"));
            enter(d.Word_Search);
            aberto = d.isVisible();
            vistos = colunaGrade(d.grade(), 0);
            QCOMPARE(QApplication::focusWidget(), d.grade());
            QTest::keyClick(d.grade(), Qt::Key_Return);
        }, &ctx);
        // Operator 1 is "Contendo" here, the first entry of this dialog's own list, while in
        // TF_PesquisaGlobal5 number 1 is "Iniciado".
        const QVariant r = d.Open(SqlCli, 2, 2, 1, pgWordSearch);
        QCOMPARE(ops.first(), QStringLiteral("Contendo"));
        QVERIFY(aberto);
        QCOMPARE(vistos, QStringList({"2"}));
        QCOMPARE(r, QVariant(QStringLiteral("Bruno Lima")));
    }

    // ---- TF_PesquisaGlobal -----------------------------------------------

    void globalPalavraEOrdemAlternada()
    {
        TF_PesquisaGlobal d;
        // The statement compares upper(nome), so the lower-case text typed below can only match
        // because the dialog raises it before binding.
        d.Query->setSql(QStringLiteral("select codigo, nome from cli where upper(nome) like :WordSearch"));
        d.WordSearch = true;
        d.ResultField = 1;
        QStringList asc, desc, filtrados;
        QString sqlAsc;
        QObject ctx;
        comDialogo(&d, [&] {
            QCOMPARE(d.grade()->model()->rowCount(), 6); // "%%": every non-null name
            // Finds client 4 alone, which shows that the percent sign is literal here too; as a
            // wildcard it would also let in client 5.
            d.Word_Search->setText(QStringLiteral("desconto 50%"));
            enter(d.Word_Search);
            filtrados = colunaGrade(d.grade(), 0);
            // Clears the filter so that the order tests below run on all six named clients.
            d.Word_Search->setText(QString());
            enter(d.Word_Search);
            QHeaderView *h = d.grade()->horizontalHeader();
            const QPoint p(h->sectionViewportPosition(1) + 5, h->height() / 2);
            QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, p);
            asc = colunaGrade(d.grade(), 0);
            sqlAsc = d.Query->sqlText();
            // The second click on the same title turns the order round.
            QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, p);
            desc = colunaGrade(d.grade(), 0);
            d.grade()->setFocus();
            // The grid is in descending order by name, so its first row is O'Brien & Cia, client
            // 3.
            QTest::keyClick(d.grade(), Qt::Key_Return);
        }, &ctx);
        const QVariant r = d.Open();
        QCOMPARE(filtrados, QStringList({"4"}));
        // The server's collation decides the order.
        const QStringList esperado = QString::fromStdString(db->scalar(
            "select string_agg(codigo::text, ',' order by nome) from cli where nome is not null")).split(u',');
        QStringList invertido(esperado.rbegin(), esperado.rend());
        QCOMPARE(asc, esperado);
        QCOMPARE(desc, invertido);
        // The order is added at the end of the statement, with the direction repeated in an SQL
        // comment. The caller's where clause before it stays as written.
        QVERIFY(sqlAsc.endsWith(QStringLiteral(" order by \"nome\" ASC /* ORDER ASC */")));
        QVERIFY(sqlAsc.contains(QStringLiteral(" where upper(nome) like :WordSearch")));
        QCOMPARE(r, QVariant(3LL));
        // The other fields of the chosen row can still be read after closing, counted from 1. The
        // statement has two columns, so asking for a third gives null instead of failing.
        QCOMPARE(d.GetResults(2), QVariant(QStringLiteral("O'Brien & Cia")));
        QVERIFY(d.GetResults(3).isNull());
        QVERIFY(ultimoErro.isEmpty());
    }

    // A failed reorder must leave the dialog as it was: the old statement text back in the query
    // and its rows in the grid. The user gets a message box, and the hook is not called.
    void globalErroNoFiltroRestaura()
    {
        TF_PesquisaGlobal d;
        // Two columns of one name: ordering by it is ambiguous.
        const QString sql = QStringLiteral("select codigo as x, nome as x from cli");
        d.Query->setSql(sql);
        d.WordSearch = false;
        QString caixa;
        QString depois;
        int linhas = -1;
        QObject ctx;
        comDialogo(&d, [&] {
            // Queued before the click, because the click does not return until the box has been
            // answered.
            respondeCaixa(&caixa, &ctx);
            QHeaderView *h = d.grade()->horizontalHeader();
            QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(0) + 5, h->height() / 2));
            depois = d.Query->sqlText();
            linhas = d.grade()->model()->rowCount();
            QTest::keyClick(d.grade(), Qt::Key_Escape);
        }, &ctx);
        QVERIFY(d.Open().isNull());
        QCOMPARE(caixa, QStringLiteral("Erro no filtro!"));
        QCOMPARE(depois, sql);
        // All seven clients, the one without a name included, since no search filter is in play
        // here.
        QCOMPARE(linhas, 7);
        QVERIFY(ultimoErro.isEmpty());
    }

    // ---- TF_PesquisaGlobal5Report ----------------------------------------

    void reportSoSqlUsaPadroes()
    {
        TF_PesquisaGlobal5Report d;
        d.Word_Search->clear();
        // Only the statement is set. Field, operator and result column come from the defaults,
        // which the checks below read off the opened dialog.
        d.parametrosPesquisa.Sql =
            QStringLiteral("select codigo as \"Código\", nome as \"Descrição\", ativo from cli order by codigo");
        QString coluna, operador;
        bool painel = false, ativoVisivel = true;
        QStringList codigos;
        QObject ctx;
        comDialogo(&d, [&] {
            // The first search is not certain to be done when the script starts, so this waits for
            // its filter line to appear.
            QTRY_VERIFY(d.Linhas().join(u'\n').contains(QStringLiteral("AND \"ativo\" = 1")));
            coluna = d.ComboBox1->currentText();
            operador = d.ComboBox2->currentText();
            painel = d.pnlAtivo->isVisible();
            // Reset here after starting as true, so the check fails if the script did not run.
            // Data columns start at 1 in this dialog because column 0 is the check column.
            ativoVisivel = false;
            for (int c = 1; c <= 9; ++c)
                if (!d.grade()->isColumnHidden(c)
                    && d.grade()->model()->headerData(c, Qt::Horizontal).toString() == u"ativo")
                    ativoVisivel = true;
            codigos = colunaGrade(d.grade(), 1);
            d.grade()->setFocus();
            QTest::keyClick(d.grade(), Qt::Key_Down);
            QTest::keyClick(d.grade(), Qt::Key_Return);
        }, &ctx);
        std::unique_ptr<QStringList> r = d.Open();
        QCOMPARE(coluna, QStringLiteral("Descrição"));
        QCOMPARE(operador, QStringLiteral("Contendo"));
        QVERIFY(painel);
        QVERIFY(!ativoVisivel);
        // Clients 4 and 6 are inactive, and 7 has no name and is dropped by the empty "Contendo"
        // search.
        QCOMPARE(codigos, QStringList({"1", "2", "3", "5"}));
        QVERIFY(r);
        QCOMPARE(*r, QStringList({"2"}));
        // Open() puts the parameters back to their defaults, so a caller has to fill them again
        // before each use.
        QVERIFY(d.parametrosPesquisa.Sql.isEmpty());
    }

    // Walks through the two check boxes: active only at the start, then both, then inactive only,
    // then an attempt to clear the last one.
    void reportFlagsEMensagem()
    {
        TF_PesquisaGlobal5Report d;
        d.Word_Search->clear();
        d.parametrosPesquisa.Sql = QStringLiteral("select codigo, nome, ativo from cli order by codigo");
        QStringList ambos, inativos, aposMensagem;
        QString caixa;
        QColor corInativo, corAtivo;
        QObject ctx;
        comDialogo(&d, [&] {
            // Active rows with a name: the empty "Contendo" skips the null one.
            QTRY_COMPARE(d.grade()->model()->rowCount(), 4);
            QTest::mouseClick(d.chkInativos, Qt::LeftButton);
            ambos = colunaGrade(d.grade(), 1);
            corAtivo = d.grade()->model()->index(0, 1).data(Qt::ForegroundRole).value<QBrush>().color();
            // With both kinds shown, row index 3 is client 4, the first inactive one, and index 0
            // is client 1, an active one.
            corInativo = d.grade()->model()->index(3, 1).data(Qt::ForegroundRole).value<QBrush>().color();
            QTest::mouseClick(d.chkAtivos, Qt::LeftButton);
            inativos = colunaGrade(d.grade(), 1);
            respondeCaixa(&caixa, &ctx);
            // Clears the last box still checked. The dialog answers with the message, and the list
            // stays as it was before the click.
            QTest::mouseClick(d.chkInativos, Qt::LeftButton);
            aposMensagem = colunaGrade(d.grade(), 1);
            QTest::keyClick(d.grade(), Qt::Key_Escape);
        }, &ctx);
        // A cancelled dialog gives a null pointer, not an empty list.
        QVERIFY(!d.Open());
        QCOMPARE(ambos, QStringList({"1", "2", "3", "4", "5", "6"}));
        QCOMPARE(corAtivo, QColor(Qt::black));
        QCOMPARE(corInativo, QColor(Qt::red));
        QCOMPARE(inativos, QStringList({"4", "6"}));
        QCOMPARE(caixa, QStringLiteral("Informe uma das situações, \"Ativo\" ou \"Inativo\" !"));
        QCOMPARE(aposMensagem, inativos);
    }

    void reportOrdemDaGradeDevolveLinhaCerta()
    {
        TF_PesquisaGlobal5Report d;
        d.Word_Search->clear();
        d.parametrosPesquisa.Sql = QStringLiteral("select codigo, nome, ativo from cli order by codigo");
        QStringList asc, desc;
        QObject ctx;
        comDialogo(&d, [&] {
            QTRY_COMPARE(d.grade()->model()->rowCount(), 4);
            QHeaderView *h = d.grade()->horizontalHeader();
            // Column 2 is nome: the check column is 0 and codigo is 1. The column is counted even
            // though it is hidden.
            const QPoint p(h->sectionViewportPosition(2) + 5, h->height() / 2);
            QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, p);
            asc = colunaGrade(d.grade(), 1);
            QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, p);
            desc = colunaGrade(d.grade(), 1);
            const QRect r = d.grade()->visualRect(d.grade()->model()->index(1, 2));
            QTest::mouseClick(d.grade()->viewport(), Qt::LeftButton, {}, r.center());
            QTest::keyClick(d.grade(), Qt::Key_Return);
        }, &ctx);
        std::unique_ptr<QStringList> r = d.Open();
        // By name the four active clients are Ana, Bruno, Desconto and O'Brien, so codes 1, 2, 5,
        // 3. Row index 1 of the reversed list is client 5.
        QCOMPARE(asc, QStringList({"1", "2", "5", "3"}));
        QCOMPARE(desc, QStringList({"3", "5", "2", "1"}));
        // The row picked in the sorted view, not the dataset's second row.
        QVERIFY(r);
        QCOMPARE(*r, QStringList({"5"}));
    }

    // The text is in the box before Open(), and this dialog searches with it on opening. "lima"
    // finds client 2 alone.
    void reportUmaLinhaConfirmaAoAbrir()
    {
        TF_PesquisaGlobal5Report d;
        d.Word_Search->setText(QStringLiteral("lima"));
        d.parametrosPesquisa.Sql = QStringLiteral("select codigo, nome, ativo from cli");
        QObject ctx;
        // Nothing to do inside: the first search confirms before anyone looks.
        QTimer::singleShot(30000, &ctx, [&] { d.reject(); });
        std::unique_ptr<QStringList> r = d.Open();
        QVERIFY(r);
        QCOMPARE(*r, QStringList({"2"}));
    }

    void reportMultiplaSelecao()
    {
        TF_PesquisaGlobal5Report d;
        d.Word_Search->clear();
        // The first column holds the check mark, 0 for unchecked. There is no ativo column, so
        // client 4 is listed although inactive.
        const QString sql = QStringLiteral("select 0 as sel, codigo, nome, cidade from cli where codigo <= 5 order by codigo");
        // Writes the marks as a string of digits, one per row from the top, so that whole states
        // can be compared at once.
        auto marcas = [&] {
            QStringList m;
            for (int i = 0; i < d.grade()->model()->rowCount(); ++i)
                m << (d.grade()->model()->index(i, 0).data(Qt::CheckStateRole).toInt() == Qt::Checked ? "1" : "0");
            return m.join(QString());
        };
        QString inicial, umaInversao, duasInversoes, aposBusca;
        QObject ctx;

        d.parametrosPesquisa.Sql = sql;
        d.parametrosPesquisa.utilizaMultiplasSelecao = true;
        comDialogo(&d, [&] {
            QTRY_COMPARE(d.grade()->model()->rowCount(), 5);
            QVERIFY(d.pnlMultiplasSelecao->isVisible());
            QVERIFY(!d.grade()->isColumnHidden(0));
            // Check two rows with the mouse.
            for (int row : {1, 3}) {
                const QRect r = d.grade()->visualRect(d.grade()->model()->index(row, 0));
                // Aims at the check box near the left edge of the cell. Rows 1 and 3 are marked,
                // giving 01010.
                QTest::mouseClick(d.grade()->viewport(), Qt::LeftButton, {}, QPoint(r.left() + 8, r.center().y()));
            }
            inicial = marcas();
            QTest::mouseClick(d.b_InverterSelecao, Qt::LeftButton);
            umaInversao = marcas();
            QTest::mouseClick(d.b_InverterSelecao, Qt::LeftButton);
            duasInversoes = marcas();
            d.Word_Search->setText(QStringLiteral("a"));
            enter(d.Word_Search); // all five have an "a"
            // The search loads the rows again with sel as 0, so marks made earlier are lost even
            // though the same five clients are listed.
            aposBusca = marcas();
            QTest::mouseClick(d.b_SelecionarTodos, Qt::LeftButton);
            QTest::mouseClick(d.B_OK, Qt::LeftButton);
        }, &ctx);
        std::unique_ptr<QStringList> r = d.Open();
        QCOMPARE(inicial, QStringLiteral("01010"));
        QCOMPARE(umaInversao, QStringLiteral("10101"));
        QCOMPARE(duasInversoes, inicial);
        QCOMPARE(aposBusca, QStringLiteral("00000"));
        QVERIFY(r);
        // With the default result field of 1 the codes come back, so the sel column in front is
        // not counted.
        QCOMPARE(*r, QStringList({"1", "2", "3", "4", "5"}));

        // Cancel after marking: nothing back, and the next use starts from the
        // defaults (single selection, no check column).
        d.Word_Search->clear();
        d.parametrosPesquisa.Sql = sql;
        d.parametrosPesquisa.utilizaMultiplasSelecao = true;
        // Differs from the default of 2 on purpose; otherwise the check for the reset could not
        // tell whether it had happened.
        d.parametrosPesquisa.DefaultField = 1;
        comDialogo(&d, [&] {
            QTRY_COMPARE(d.grade()->model()->rowCount(), 5);
            QTest::mouseClick(d.b_SelecionarTodos, Qt::LeftButton);
            QTest::keyClick(d.grade(), Qt::Key_Escape);
        }, &ctx);
        QVERIFY(!d.Open());
        QCOMPARE(d.parametrosPesquisa.Sql, QString());
        QCOMPARE(d.parametrosPesquisa.utilizaMultiplasSelecao, false);
        QCOMPARE(d.parametrosPesquisa.DefaultField.toInt(), 2);
        QCOMPARE(d.parametrosPesquisa.DefaultOperator.toInt(), 3);
        QCOMPARE(d.parametrosPesquisa.ResultField.toInt(), 1);

        // Double click marks the row and confirms: marked rows plus it.
        d.parametrosPesquisa.Sql =
            QStringLiteral("select case when codigo = 1 then 1 else 0 end as sel, codigo, nome from cli where codigo <= 5 order by codigo");
        // Must be set again, since the previous Open() put it back to false.
        d.parametrosPesquisa.utilizaMultiplasSelecao = true;
        d.parametrosPesquisa.ResultField = 1;
        comDialogo(&d, [&] {
            QTRY_COMPARE(d.grade()->model()->rowCount(), 5);
            // Points at the name in row index 3, not at the check box. Client 1 arrives marked by
            // the statement and the double click adds client 4.
            const QRect r = d.grade()->visualRect(d.grade()->model()->index(3, 2));
            duploClique(d.grade()->viewport(), r.center());
        }, &ctx);
        r = d.Open();
        QVERIFY(r);
        QCOMPARE(*r, QStringList({"1", "4"}));
    }

    // A grid set up for two columns must show four the next time. Columns hidden in the first use
    // may not stay hidden when a wider statement follows.
    void reportColunasEscondidasVoltam()
    {
        TF_PesquisaGlobal5Report d;
        d.Word_Search->clear();
        auto visiveis = [&] {
            QStringList v;
            for (int c = 0; c <= 10; ++c)
                if (!d.grade()->isColumnHidden(c))
                    v << d.grade()->model()->headerData(c, Qt::Horizontal).toString();
            return v;
        };
        QStringList primeira, segunda;
        QObject ctx;
        d.parametrosPesquisa.Sql = QStringLiteral("select codigo, nome from cli");
        comDialogo(&d, [&] {
            primeira = visiveis();
            QTest::keyClick(d.grade(), Qt::Key_Escape);
        }, &ctx);
        d.Open();
        d.parametrosPesquisa.Sql = QStringLiteral("select codigo, nome, cidade, codigo * 2 as dobro from cli");
        comDialogo(&d, [&] {
            segunda = visiveis();
            QTest::keyClick(d.grade(), Qt::Key_Escape);
        }, &ctx);
        d.Open();
        QCOMPARE(primeira, QStringList({"codigo", "nome"}));
        QCOMPARE(segunda, QStringList({"codigo", "nome", "cidade", "dobro"}));
    }

    // The caller's value has to hold through the filter by situation and through two searches.
    void reportParametrosDoChamador()
    {
        TF_PesquisaGlobal5Report d;
        d.Word_Search->clear();
        d.parametrosPesquisa.Sql =
            QStringLiteral("select codigo, nome, ativo from prod where linha = :linha order by codigo");
        d.parametrosPesquisa.Parametros = {{QStringLiteral("linha"), LinhaComAspas}};
        QStringList ativos, todos, porca;
        QObject ctx;
        comDialogo(&d, [&] {
            QTRY_VERIFY(d.Linhas().join(u'\n').contains(QStringLiteral("AND \"ativo\" = 1")));
            // The line has products 1, 2, 6 and 7, and 2 is inactive. Checking the other box
            // brings it in, so "porca" then finds two rows, 2 and 6.
            ativos = colunaGrade(d.grade(), 1);
            QTest::mouseClick(d.chkInativos, Qt::LeftButton);
            todos = colunaGrade(d.grade(), 1);
            d.Word_Search->setText(QStringLiteral("porca"));
            enter(d.Word_Search); // two rows
            porca = colunaGrade(d.grade(), 1);
            d.Word_Search->setText(QStringLiteral("grande"));
            enter(d.Word_Search); // one row: confirms
        }, &ctx);
        std::unique_ptr<QStringList> r = d.Open();
        QCOMPARE(ativos, QStringList({"1", "6", "7"}));
        QCOMPARE(todos, QStringList({"1", "2", "6", "7"}));
        QCOMPARE(porca, QStringList({"2", "6"}));
        QVERIFY(r);
        QCOMPARE(*r, QStringList({"6"}));
        // Reset with the rest of the record.
        QVERIFY(d.parametrosPesquisa.Parametros.isEmpty());
    }

    // This dialog does not let the error out of Open(), as TF_PesquisaGlobal5 does. It returns
    // null and leaves the hook alone, and the parameters are reset even on this path.
    void reportFalhaNoOpenEngolida()
    {
        TF_PesquisaGlobal5Report d;
        d.parametrosPesquisa.Sql = QStringLiteral("select * from nao_existe");
        d.parametrosPesquisa.utilizaMultiplasSelecao = true;
        QVERIFY(!d.Open());
        QVERIFY(!d.isVisible());
        QCOMPARE(d.parametrosPesquisa.utilizaMultiplasSelecao, false);
        QVERIFY(ultimoErro.isEmpty());
    }

    // ---- a search text holding NUL, in every dialog ----------------------

    void nuloRecusado_data()
    {
        // The number picks the dialog in the test below; 0 stands for the report dialog.
        QTest::addColumn<int>("dialogo");
        QTest::newRow("TF_PesquisaGlobal5") << 5;
        QTest::newRow("TF_PesquisaGlobal2") << 2;
        QTest::newRow("TF_PesquisaGlobal") << 1;
        QTest::newRow("TF_PesquisaGlobal5Report") << 0;
    }
    void nuloRecusado()
    {
        QFETCH(int, dialogo);
        // Cut at the NUL, the text would find exactly Bruno and confirm.
        const QString texto = QStringView(u"bru\0zz", 6).toString();
        TF_PesquisaGlobal5 d5;
        TF_PesquisaGlobal2 d2;
        TF_PesquisaGlobal d1;
        TF_PesquisaGlobal5Report d0;
        // The four types differ, so each branch is cast to the common base; the script then needs
        // only what PesquisaBase offers.
        pesquisa::PesquisaBase *d = dialogo == 5 ? static_cast<pesquisa::PesquisaBase *>(&d5)
                                  : dialogo == 2 ? static_cast<pesquisa::PesquisaBase *>(&d2)
                                  : dialogo == 1 ? static_cast<pesquisa::PesquisaBase *>(&d1)
                                                 : static_cast<pesquisa::PesquisaBase *>(&d0);
        d->Word_Search->clear();
        QString caixa, guardado, sqlAntes, sqlDepois;
        QStringList antes, depois;
        bool aberto = false;
        QObject ctx;
        comDialogo(d, [&] {
            // Waits for more than one row so that the list taken as the reference is complete,
            // also in the dialog whose first search may come later.
            QTRY_VERIFY(d->grade()->model()->rowCount() > 1);
            // In the report dialog column 0 is the check column, so the codes are in column 1.
            antes = colunaGrade(d->grade(), dialogo == 0 ? 1 : 0);
            sqlAntes = d->Query->sqlText();
            d->Word_Search->setText(texto);
            guardado = d->Word_Search->text();
            respondeCaixa(&caixa, &ctx);
            enter(d->Word_Search);
            aberto = d->isVisible();
            depois = colunaGrade(d->grade(), dialogo == 0 ? 1 : 0);
            sqlDepois = d->Query->sqlText();
            QTest::keyClick(d->grade(), Qt::Key_Escape);
        }, &ctx);
        // The script was queued above and runs inside whichever Open() is called here. Each dialog
        // is given its statement in its own way, and each must return null after Escape.
        switch (dialogo) {
        case 5:
            QVERIFY(d5.Open(SqlCli, 1, 2, 3, pgWordSearch).isNull());
            break;
        case 2:
            QVERIFY(d2.Open(SqlCli, 1, 2, 1, pgWordSearch).isNull());
            break;
        case 1:
            d1.Query->setSql(QStringLiteral("select codigo, nome from cli where upper(nome) like :WordSearch"));
            d1.WordSearch = true;
            QVERIFY(d1.Open().isNull());
            break;
        default:
            d0.parametrosPesquisa.Sql = QStringLiteral("select codigo, nome, ativo from cli order by codigo");
            QVERIFY(!d0.Open());
            break;
        }
        QCOMPARE(guardado, texto); // the box keeps it: the refusal is ours
        QCOMPARE(caixa, QStringLiteral("O texto da pesquisa contém um caractere nulo e não pode ser pesquisado."));
        QVERIFY(aberto);
        // Rows and statement are the same as before Enter, so the text is refused before the query
        // is rewritten or run.
        QCOMPARE(depois, antes);
        QCOMPARE(sqlDepois, sqlAntes);
        QVERIFY(ultimoErro.isEmpty());
    }

    // ---- module-level instances -------------------------------------------

    void instanciasCriadasELiberadas()
    {
        {
            // The inner block gives the owner a lifetime that ends before the last check.
            QObject dono;
            CriaPesquisas(&dono);
            QVERIFY(F_PesquisaGlobal && F_PesquisaGlobal2 && F_PesquisaGlobal5 && F_PesquisaGlobal5Report);
            QVERIFY(!F_PesquisaGlobal5->isVisible());
            QCOMPARE(F_PesquisaGlobal5->windowTitle(), QStringLiteral("Pesquisa "));
            LiberaPesquisas();
            QVERIFY(!F_PesquisaGlobal && !F_PesquisaGlobal2 && !F_PesquisaGlobal5 && !F_PesquisaGlobal5Report);
            LiberaPesquisas(); // twice is harmless
            // Created again after being released, so that the end of the block tests the other way
            // they can go: destroyed along with the owner, after which the pointers must read as
            // null.
            CriaPesquisas(&dono);
        }
        // The owner went: so did the dialogs.
        QVERIFY(!F_PesquisaGlobal && !F_PesquisaGlobal5Report);
    }
};

// Supplies main() with a QApplication, which the widgets need, and runs the slots in the order
// they are declared.
QTEST_MAIN(PesquisaTest)
#include "pesquisa_test.moc"
