// search_lookup <conninfo>: times the client lookup of the report form over
// ardel_fin.cliente through TF_PesquisaGlobal5 (opening, and searches typed
// into its box) against the floor of the same statements opened through the
// database layer alone, alternating, in one process. Prints the best of five
// for each and their ratio.

#include "forms/pesquisa_global5.h"
#include "forms/pesquisa_modelo.h"
#include "session/db/connection.h"
#include "session/db/query.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableView>
#include <QTimer>
#include <QtTest>

#include <libpq-fe.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <map>

using namespace ardel;

namespace {

// Both sides run this one text, and its column order matters: campo 1 in the table below picks
// Razão Social and campo 2 Nome Fantasia, counting from 0.
const QString Sql = QStringLiteral(
    "SELECT DISTINCT CLI.CODIGO_CLIENTE AS \"Código\", CLI.RAZAO_SOCIAL AS \"Razão Social\", "
    "CLI.NOME_FANTAZIA AS \"Nome Fantasia\", CLI.CGC AS \"CNPJ\" "
    "FROM ARDEL_FIN.CLIENTE CLI ORDER BY CLI.CGC");

struct Busca
{
    // Also the key of the results and of the remembered statements, so two searches with one name
    // would merge their figures.
    const char *nome;
    QString texto;
    int campo;    // index in the column list
    int operador; // index in the comparison list
};

const Busca Buscas[] = {
    {"busca contendo 'silva'", QStringLiteral("silva"), 1, 2},
    {"busca iniciado 'loja 1'", QStringLiteral("loja 1"), 2, 0},
    {"busca vazia (todas)", QString(), 1, 2},
};

// The times start at the largest double so that the first std::min always takes the measured
// value.
struct Melhor
{
    double piso = std::numeric_limits<double>::max();
    double dialogo = std::numeric_limits<double>::max();
    int linhas = -1;
};

double segundos(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e9;
}

// The floor: the statement opened by the database layer, every row read.
double piso(const QString &sql, const QString &valor, int *linhas)
{
    db::Query q;
    q.setSql(sql);
    // The opening statement has no such parameter and skips the binding; a search statement read
    // back from the dialog may carry one.
    if (db::Param *p = q.findParam(QStringLiteral("valor_pesquisa")))
        p->setString(valor);
    // Started after the text and value are set, so only opening and counting the rows are timed.
    QElapsedTimer t;
    t.start();
    q.open();
    *linhas = q.recordCount();
    return segundos(t);
}

} // namespace

// Returns 2 without a conninfo, and 1 when the connection fails, row counts differ, the one-row
// search confirms another value or a ratio passes 1.5.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <conninfo>\n", argv[0]);
        return 2;
    }
    PGconn *pg = PQconnectdb(argv[1]);
    if (PQstatus(pg) != CONNECTION_OK) {
        std::fprintf(stderr, "%s", PQerrorMessage(pg));
        return 1;
    }
    int status = 0;
    {
        db::Connection conn(QStringLiteral("Data_Base"));
        conn.adopt(pg);

        TF_PesquisaGlobal5 dlg;
        // References into this map are held while further names are inserted, which std::map
        // allows: ab stays valid as the searches add their entries. The report comes out in name
        // order, not in run order.
        std::map<std::string, Melhor> melhores;
        // Outlives the repetitions: each search keeps the statement and value of its last run for
        // the next floor.
        std::map<std::string, std::pair<QString, QString>> statements;
        for (int rep = 0; rep < 5; ++rep) {
            int n = 0;
            Melhor &ab = melhores["abertura"];
            ab.piso = std::min(ab.piso, piso(Sql, {}, &n));
            ab.linhas = n;

            QElapsedTimer t;
            dlg.Word_Search->clear();
            // Open blocks until the dialog closes, so the work is queued first and runs from the
            // dialog's own event loop. The captured locals live until Open returns.
            QTimer::singleShot(0, &dlg, [&] {
                // Opening ends when the first page of rows is painted.
                dlg.grade()->viewport()->repaint();
                ab.dialogo = std::min(ab.dialogo, segundos(t));
                for (const Busca &b : Buscas) {
                    dlg.ComboBox1->setCurrentIndex(b.campo);
                    dlg.ComboBox2->setCurrentIndex(b.operador);
                    dlg.RadioMaiuscula->setChecked(true);
                    dlg.Word_Search->setText(b.texto);
                    dlg.Word_Search->setFocus();
                    Melhor &m = melhores[b.nome];
                    int linhas = 0;
                    // The floor runs both before and after the dialog, so
                    // neither side always finds the server's cache warm.
                    auto &anterior = statements[b.nome];
                    // The first repetition has no statement yet. Over five repetitions a search
                    // gets four floors before the dialog and five after it, nine in all.
                    if (!anterior.first.isEmpty())
                        m.piso = std::min(m.piso, piso(anterior.first, anterior.second, &linhas));
                    QElapsedTimer tb;
                    tb.start();
                    // The fields are filled before the clock starts, so the time covers the key
                    // press, the search it sets off and the repaint.
                    QTest::keyClick(dlg.Word_Search, Qt::Key_Return);
                    dlg.grade()->viewport()->repaint();
                    m.dialogo = std::min(m.dialogo, segundos(tb));
                    // The floor repeats the very text and value the dialog ran, not a copy kept
                    // here.
                    anterior = {dlg.Linhas().join(u'\n'), dlg.ValorPesquisa()};
                    m.piso = std::min(m.piso, piso(anterior.first, anterior.second, &linhas));
                    m.linhas = linhas;
                    // Differing counts mean the two sides did different work, and their ratio
                    // would say nothing.
                    if (linhas != dlg.grade()->model()->rowCount()) {
                        std::fprintf(stderr, "%s: %d rows in the grid, %d in the floor\n", b.nome,
                                     dlg.grade()->model()->rowCount(), linhas);
                        status = 1;
                    }
                }
                // Without this Open would not return; a search that confirmed a row has already
                // closed the dialog.
                if (dlg.isVisible())
                    dlg.reject();
            });
            t.start();
            dlg.Open(Sql, 1, 2, 3, pgWordSearch);
        }
        // A search of one row confirms and closes the dialog: timed on its own.
        for (int rep = 0; rep < 5; ++rep) {
            Melhor &m = melhores["busca de uma linha"];
            QElapsedTimer tb;
            dlg.Word_Search->setText(QStringLiteral("comercio 4000 s/a"));
            QTimer::singleShot(0, &dlg, [&] {
                dlg.ComboBox1->setCurrentIndex(1);
                dlg.ComboBox2->setCurrentIndex(2);
                dlg.Word_Search->setFocus();
                tb.start();
                QTest::keyClick(dlg.Word_Search, Qt::Key_Return);
                m.dialogo = std::min(m.dialogo, segundos(tb));
                int linhas = 0;
                // The dialog object outlives its closing, so its statement can still be read here.
                m.piso = std::min(m.piso, piso(dlg.Linhas().join(u'\n'), dlg.ValorPesquisa(), &linhas));
                m.linhas = linhas;
                if (dlg.isVisible())
                    dlg.reject();
            });
            // Checks the confirmed client code as well as the time; a mismatch fails the run but
            // the remaining repetitions still go on.
            if (dlg.Open(Sql, 1, 2, 3, pgWordSearch) != QVariant(4000LL)) {
                std::fprintf(stderr, "the one-row search did not confirm client 4000\n");
                status = 1;
            }
        }

        double pior = 0;
        std::printf("%-26s %8s %10s %10s %7s\n", "caso", "linhas", "piso (s)", "dialogo (s)", "razao");
        for (const auto &[nome, m] : melhores) {
            const double razao = m.dialogo / m.piso;
            // The worst case decides: 0.030 s against a floor of 0.025 s gives 1.20 and passes,
            // while a single case at 1.60 fails the whole run.
            pior = std::max(pior, razao);
            std::printf("%-26s %8d %10.4f %10.4f %7.2f\n", nome.c_str(), m.linhas, m.piso, m.dialogo, razao);
        }
        std::printf("pior razao dialogo/piso: %.2f (meta <= 1.50)\n", pior);
        if (pior > 1.5)
            status = 1;
    }
    // Closed only after the block above has destroyed the dialog and the Connection that use it.
    PQfinish(pg);
    return status;
}
