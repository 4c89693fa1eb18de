// queries_result [conninfo [month|year|both [statement...]]]
// Times every report statement for a one-month and a one-year period
// against floors measured in the same run:
//  - scan: one plain aggregate scan of the billing view over the same period
//    (count and sums of the value columns the statements read);
//  - shipping: fetching as many plain rows of the view, with as many numeric
//    columns, as the statement returned (the cost of only delivering it).
// The floor of an aggregating statement (synthetic, summary, returns,
// totals) is the scan; that of a detail statement (analytic, by client) is
// the scan plus the shipping. Each measurement is the best of three, floors
// and statement alternating. Prints one line per statement and period with
// both ratios; exits 1 when a statement takes more than 3 times its floor.

#include "reports/sales_result/query_catalog.h"
#include "reports/sales_result/report_params.h"
#include "session/db/connection.h"
#include "session/db/query.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <exception>

namespace {

// The value columns the report statements read, and the period they read.
const char *const kValues[] = {"quantidade_unitaria", "quantidade_peso", "valor_produto_item", "comissao",
                               "valor_frete",         "valor_icms",      "icms_st",            "valor_ipi",
                               "valor_pis",           "valor_cofins",    "desconto_item",      "despesas_acessorias"};
constexpr int kValueCount = int(sizeof kValues / sizeof *kValues);
const char *const kPeriod = " from ardel_ven.v_relacao_faturamento"
                            " where data_faturamento >= cast(:p_data_inicial as date)"
                            " and data_faturamento < cast(:p_data_final as date) + 1";

struct Variant
{
    const char *query;
    bool detail; // returns a row per note line group: its floor counts shipping
};

const Variant kVariants[] = {
    {"Q_Relatorio", true},
    {"Q_RelatorioSintetico", false},
    {"Q_RelatorioSinteticoCliente", true},
    {"Q_RelatorioSomenteResumo", false},
    {"Q_Devolucoes", false},
    {"Q_ResumoFaturamento", false},
    {"Q_DevolucaoSintetico", false},
    {"Q_DevolucaoSinteticoCliente", false},
    {"Q_Total", false},
};

// Opens a statement over the view for the period and returns the seconds.
double timeOverPeriod(const QString &sql, const QDate &from, const QDate &to)
{
    ardel::db::Query q;
    q.setSql(sql);
    q.paramByName(QStringLiteral("p_data_inicial")).setDateTime(from.startOfDay());
    q.paramByName(QStringLiteral("p_data_final")).setDateTime(to.startOfDay());
    QElapsedTimer t;
    t.start();
    q.open();
    return double(t.nsecsElapsed()) / 1e9;
}

// Count and sums of the value columns.
double timeFloor(const QDate &from, const QDate &to)
{
    QString sql = QStringLiteral("select count(*)");
    for (const char *c : kValues)
        sql += QStringLiteral(", sum(%1)").arg(QLatin1String(c));
    return timeOverPeriod(sql + QLatin1String(kPeriod), from, to);
}

// Plain rows of the view, cols numeric columns each, limited to rows.
double timeShipping(const QDate &from, const QDate &to, int rows, int cols)
{
    QString sql = QStringLiteral("select ");
    for (int c = 0; c < cols; ++c)
        sql += QStringLiteral("%1%2 as c%3").arg(c ? QStringLiteral(", ") : QString(),
                                                 QLatin1String(kValues[c % kValueCount]), QString::number(c));
    return timeOverPeriod(sql + QLatin1String(kPeriod) + QStringLiteral(" limit %1").arg(rows), from, to);
}

double timeQuery(const char *name, const ardel::sales_result::ReportParams &p, const QDate &from, const QDate &to,
                 int *rows, int *cols)
{
    ardel::db::Query q;
    ardel::sales_result::loadQuery(q, QString::fromLatin1(name));
    QElapsedTimer t;
    t.start();
    if (qstrcmp(name, "Q_Total") == 0) {
        // The sales totals only enter the last subtraction: nulls will do.
        q.close();
        p.bind(q, from.startOfDay(), to.startOfDay());
        ardel::sales_result::SalesTotals().bind(q);
        q.open();
    } else {
        p.AbrirConsulta(q, from, to);
    }
    const double s = double(t.nsecsElapsed()) / 1e9;
    *rows = q.recordCount();
    *cols = q.fieldCount();
    return s;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ardel::db::Connection conn(QStringLiteral("Data_Base"));
    if (argc > 1)
        conn.setParams({QStringLiteral("SERVER NAME=") + QString::fromLocal8Bit(argv[1])});

    ardel::sales_result::ReportParams p;
    p.codigoAlmoxarifado = 1;
    p.saleKinds = ardel::sales_result::ReportParams::SaleKinds::SalesAndTransfers;
    p.converterNaData(1, QDate(2026, 6, 30));

    struct Period
    {
        const char *name;
        QDate from, to;
    };
    const Period periods[] = {{"month", QDate(2026, 3, 1), QDate(2026, 3, 31)},
                              {"year", QDate(2026, 1, 1), QDate(2026, 12, 31)}};
    bool ok = true;
    try {
        // Warm the caches once.
        timeFloor(periods[1].from, periods[1].to);
        std::printf("%-6s %-28s %8s %9s %8s %8s %7s %7s\n", "period", "statement", "rows", "seconds", "scan",
                    "shipping", "x scan", "x floor");
        const QString only = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("both");
        QStringList chosen;
        for (int i = 3; i < argc; ++i)
            chosen << QString::fromLocal8Bit(argv[i]);
        for (const Period &per : periods) {
            if (only != QLatin1String("both") && only != QLatin1String(per.name))
                continue;
            for (const Variant &v : kVariants) {
                if (!chosen.isEmpty() && !chosen.contains(QLatin1String(v.query)))
                    continue;
                double best = 1e30, scan = 1e30, shipping = 1e30;
                int rows = 0, cols = 0;
                for (int rep = 0; rep < 3; ++rep) {
                    scan = std::min(scan, timeFloor(per.from, per.to));
                    best = std::min(best, timeQuery(v.query, p, per.from, per.to, &rows, &cols));
                    shipping = std::min(shipping, timeShipping(per.from, per.to, rows, cols));
                }
                const double floor = v.detail ? scan + shipping : scan;
                const double ratio = best / floor;
                const bool over = ratio > 3.0;
                ok = ok && !over;
                std::printf("%-6s %-28s %8d %9.3f %8.3f %8.3f %7.2f %7.2f%s\n", per.name, v.query, rows, best, scan,
                            shipping, best / scan, ratio,
                            over ? "  over the goal of 3" : "");
                std::fflush(stdout);
            }
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 2;
    }
    return ok ? 0 : 1;
}
