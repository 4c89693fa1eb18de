// statement_hashes [conninfo]
// statement_hashes --print NAME   (the statement's text as sent, includes spliced)
// Prints, for a few filter sets over the demo year, the row count and a
// SHA-256 of the whole ordered output of every report statement (column
// names, then every value as exact text, nulls marked). Reshaping a
// statement must leave its lines unchanged; a deliberate change moves only
// the statements it names.

#include "reports/sales_result/query_catalog.h"
#include "reports/sales_result/report_params.h"
#include "session/db/connection.h"
#include "session/db/query.h"

#include <QCoreApplication>
#include <QCryptographicHash>

#include <cstdio>
#include <exception>

namespace {

using ardel::sales_result::ReportParams;

struct FilterSet
{
    const char *name;
    ReportParams params;
};

ReportParams base()
{
    ReportParams p;
    p.codigoAlmoxarifado = 1;
    p.filtrarMoeda(1);
    return p;
}

std::vector<FilterSet> filterSets()
{
    std::vector<FilterSet> sets;
    // What the form binds when nothing is changed but the warehouse.
    sets.push_back({"defaults", base()});
    // Region, order category and client type set; reasons split, both kinds.
    ReportParams f = base();
    f.sequencialRegiaoVenda = 1;
    f.categoriaSaida = 1;
    f.sequencialTipoCliente = 2;
    f.utilizaQuebraMotivo = true;
    f.saleKinds = ReportParams::SaleKinds::SalesAndTransfers;
    sets.push_back({"region-category-type", f});
    // Every note converted at a day's quotation, price tables listed.
    ReportParams c = base();
    c.converterNaData(1, QDate(2026, 6, 30));
    c.saleKinds = ReportParams::SaleKinds::SalesAndTransfers;
    c.exibeTabelaPreco = true;
    sets.push_back({"conversion", c});
    // Converted at a given value into the second currency, transfers only.
    ReportParams v = base();
    v.converterNoValor(2, 0.2);
    v.saleKinds = ReportParams::SaleKinds::TransfersOnly;
    sets.push_back({"fixed-quotation", v});
    return sets;
}

const char *const kStatements[] = {"Q_Relatorio", "Q_Devolucoes", "Q_RelatorioSintetico",
                                   "Q_DevolucaoSintetico", "Q_RelatorioSinteticoCliente",
                                   "Q_DevolucaoSinteticoCliente", "Q_RelatorioSomenteResumo",
                                   "Q_ResumoFaturamento", "Q_Total"};

QByteArray hashOf(ardel::db::Query &q, int *rows)
{
    QCryptographicHash h(QCryptographicHash::Sha256);
    h.addData(q.fieldNames().join(QLatin1Char(',')).toLower().toUtf8());
    *rows = 0;
    for (q.first(); !q.eof(); q.next()) {
        ++*rows;
        h.addData(QByteArrayView("\n"));
        for (int c = 0; c < q.fieldCount(); ++c) {
            const ardel::db::Field f = q.field(c);
            h.addData(QByteArrayView("\t"));
            h.addData(f.isNull() ? QByteArray("\\N") : f.asDecimal().toUtf8());
        }
    }
    return h.result().toHex().left(16);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc > 2 && qstrcmp(argv[1], "--print") == 0) {
        std::fputs(ardel::sales_result::querySql(QString::fromLocal8Bit(argv[2])).toUtf8().constData(), stdout);
        return 0;
    }
    ardel::db::Connection conn(QStringLiteral("Data_Base"));
    if (argc > 1)
        conn.setParams({QStringLiteral("SERVER NAME=") + QString::fromLocal8Bit(argv[1])});
    const QDate from(2026, 1, 1), to(2026, 12, 31);
    try {
        for (const FilterSet &fs : filterSets()) {
            ardel::sales_result::SalesTotals totals;
            for (const char *name : kStatements) {
                ardel::db::Query q;
                ardel::sales_result::loadQuery(q, QString::fromLatin1(name));
                if (qstrcmp(name, "Q_Total") == 0) {
                    fs.params.bind(q, from.startOfDay(), to.startOfDay());
                    totals.bind(q);
                    q.open();
                } else {
                    fs.params.AbrirConsulta(q, from, to);
                }
                int rows = 0;
                const QByteArray h = hashOf(q, &rows);
                if (qstrcmp(name, "Q_Relatorio") == 0 && q.recordCount() > 0) {
                    q.first();
                    totals = ardel::sales_result::SalesTotals::fromQuery(q);
                }
                std::printf("%-22s %-28s %8d %s\n", fs.name, name, rows, h.constData());
                std::fflush(stdout);
            }
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 2;
    }
    return 0;
}
