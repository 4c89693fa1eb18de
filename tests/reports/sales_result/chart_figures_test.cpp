// Which figures each variant pictures, from rows given as tables: one
// point a group from its last row, the twenty largest clients in order,
// and where the workbook's series read them.

#include "reports/sales_result/chart_figures.h"
#include "reports/sales_result/layout_contract.h"

#include <QTest>

#include <map>

using namespace ardel::sales_result;
using reportengine::Decimal;

namespace {

using Row = std::map<QString, QString>;

ChartRow rowOf(const Row &r)
{
    return {[&r](const QString &n) { return r.at(n); }, [&r](const QString &n) { return Decimal::fromString(r.at(n)); },
            [&r](const QString &n) { return r.at(n); }};
}

QStringList values(const reportengine::ChartSeries &s)
{
    QStringList out;
    for (const Decimal &d : s.values)
        out << d.toString();
    return out;
}

Row day(const char *date, const char *net, const char *margin)
{
    return {{"DATA_FATURAMENTO", date}, {"TOTAL_VENDA_LIQUIDA_DATA", net}, {"APURACAO_GERAL_DATA", margin}};
}

Row line(const char *name, const char *billed, const char *returned, const char *net)
{
    return {{"DESCRICAO_LINHA", name},
            {"TOTAL_VENDA_BRUTA_FAT", billed},
            {"TOTAL_VENDA_BRUTA_DEV", returned},
            {"TOTAL_VENDA_BRUTA", net}};
}

} // namespace

class ChartFiguresTest : public QObject
{
    Q_OBJECT

private slots:
    // A day's totals repeat on its rows: one point a day, at its last row.
    void analyticTakesEachDaysTotalsLine()
    {
        const std::vector<Row> rows{day("02/03/2026", "10.50", "1.25"), day("02/03/2026", "10.50", "1.25"),
                                    day("03/03/2026", "-4.005", "-9"), day("05/03/2026", "0", "0")};
        ChartFigures f(0);
        for (size_t i = 0; i < rows.size(); ++i)
            f.add(rowOf(rows[i]), int(i) + 1);
        const reportengine::ChartSet set = f.chartSet();
        QCOMPARE(set.categories, (QStringList{"02/03/2026", "03/03/2026", "05/03/2026"}));
        QCOMPARE(set.charts.size(), size_t(1));
        QCOMPARE(values(set.charts[0].series[0]), (QStringList{"10.5", "-4.005", "0"}));
        QCOMPARE(values(set.charts[0].series[1]), (QStringList{"1.25", "-9", "0"}));

        // The workbook reads each day's figures from that row, through a
        // table (the days are not the data sheet's rows one to one).
        const ardel::ChartSheet sheet = f.chartSheet(
            {"USUARIO", "DATA_FATURAMENTO", "TOTAL_VENDA_LIQUIDA_DATA", "APURACAO_GERAL_DATA"});
        QCOMPARE(sheet.rows, (std::vector<int>{2, 3, 4}));
        QCOMPARE(sheet.categoryColumn, -1);
        QCOMPARE(sheet.charts[0].series[0].column, 2);
        QCOMPARE(sheet.charts[0].series[1].column, 3);

        // A new run starts over.
        f.clear();
        QVERIFY(f.chartSet().categories.isEmpty());
    }

    void byClientKeepsTheTwentyLargest()
    {
        std::vector<Row> rows;
        // 25 clients, two rows each; net sales 0..24 but clients 3 and 7 tie
        // with 20: equal ones stay in the statement's order.
        for (int c = 0; c < 25; ++c) {
            const QString net = QString::number(c == 3 || c == 7 ? 20 : c);
            for (int k = 0; k < 2; ++k)
                rows.push_back({{"DESCRICAO_CLIENTE", QStringLiteral("CLIENTE %1").arg(c)},
                                {"TOTAL_VENDA_LIQUIDA_CLIENTE", net},
                                {"PERC_LIQUIDO_CLIENTE", QString::number(c) + QStringLiteral(".5")}});
        }
        ChartFigures f(2);
        for (const Row &r : rows)
            f.add(rowOf(r));
        const reportengine::ChartSet set = f.chartSet();
        QCOMPARE(set.categories.size(), ChartFigures::TopClients);
        QCOMPARE(set.categories.mid(0, 8), (QStringList{"CLIENTE 24", "CLIENTE 23", "CLIENTE 22", "CLIENTE 21",
                                                        "CLIENTE 3", "CLIENTE 7", "CLIENTE 20", "CLIENTE 19"}));
        QCOMPARE(set.charts.size(), size_t(2));
        QCOMPARE(set.charts[0].kind, reportengine::Chart::Kind::Bars);
        QCOMPARE(set.charts[1].kind, reportengine::Chart::Kind::Line);
        QCOMPARE(values(set.charts[0].series[0]).mid(0, 5), (QStringList{"24", "23", "22", "21", "20"}));
        QCOMPARE(values(set.charts[1].series[0]).mid(0, 5), (QStringList{"24.5", "23.5", "22.5", "21.5", "3.5"}));
    }

    // Every row of the summary is a point: the workbook's charts may read
    // the data sheet's columns straight; the synthetic statement's product
    // lines are not on its data sheet.
    void productLinesWhereTheWorkbookFindsThem()
    {
        const std::vector<Row> rows{line("BOBINAS", "100", "-5", "95"), line("BOBINAS", "7", "0", "7"),
                                    line("PERFIS", "1.005", "0", "1.005")};
        const QStringList columns{"DESCRICAO_LINHA", "TOTAL_VENDA_BRUTA_FAT", "TOTAL_VENDA_BRUTA_DEV", "TOTAL_VENDA_BRUTA"};
        ChartFigures summary(3), synthetic(1);
        for (size_t i = 0; i < rows.size(); ++i) {
            summary.add(rowOf(rows[i]), int(i) + 1);
            synthetic.add(rowOf(rows[i]));
        }
        for (ChartFigures *f : {&summary, &synthetic}) {
            const reportengine::ChartSet set = f->chartSet();
            QCOMPARE(set.categories, (QStringList{"BOBINAS", "BOBINAS", "PERFIS"}));
            QCOMPARE(set.charts[0].series.size(), size_t(3));
            QCOMPARE(values(set.charts[0].series[2]), (QStringList{"95", "7", "1.005"}));
        }
        const ardel::ChartSheet direct = summary.chartSheet(columns);
        QCOMPARE(direct.categoryColumn, 0);
        QCOMPARE(direct.rows, (std::vector<int>{1, 2, 3}));
        QCOMPARE(direct.charts[0].series[1].column, 2);
        const ardel::ChartSheet own = synthetic.chartSheet({"DESCRICAO_PRODUTO", "VENDA_BRUTA"});
        QVERIFY(own.rows.empty());
        QCOMPARE(own.charts[0].series[0].column, -1);
        QCOMPARE(own.charts[0].series[0].values.size(), size_t(3));
    }

    void onlyTheSalesLayoutsHaveCharts_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<int>("variant");
        QTest::newRow("analytic") << PPR_ResultadoVenda << 0;
        QTest::newRow("synthetic") << PPR_ResultadoVendaSintetico << 1;
        QTest::newRow("by client") << PPR_ResultadoVendaSinteticoCliente << 2;
        QTest::newRow("summary") << PPR_ResultadoVendaResumo << 3;
        QTest::newRow("returns only") << ppReportDevSintetico << -1;
        QTest::newRow("unknown") << "x" << -1;
    }
    void onlyTheSalesLayoutsHaveCharts()
    {
        QFETCH(QString, layout);
        QFETCH(int, variant);
        QCOMPARE(chartVariant(layout), variant);
    }
};

QTEST_GUILESS_MAIN(ChartFiguresTest)
#include "chart_figures_test.moc"
