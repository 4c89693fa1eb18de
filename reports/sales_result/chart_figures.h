#pragma once

// The statement's charts: which figures each variant pictures, taken from
// the rows the statement prints them from, as the exact decimals printed.
//   summary only, synthetic  per product line ("Resumo por Linha de
//       Produção"): gross billed, returned and net (Venda Bruta, Valor
//       Bruto, Total Bruto)
//   analytic  per billing day, its "Total Data:" line: net sale and
//       contribution margin
//   by client  the twenty clients of largest net sale, their "Total
//       Cliente:" line: net sale and margin %
// A returns-only layout has no charts.
// The same figures go to the page after the statement (ChartPage) and to
// the workbook's chart sheet (WorkbookChartFigures).

#include "printing/engine/chart.h"
#include "printing/export/xlsx_charts.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace reportengine {
class Pipeline;
class Report;
} // namespace reportengine

namespace ardel::sales_result {

// One row as the charts read it, by column name: a date column as
// dd/mm/yyyy, a number exactly (null as 0).
struct ChartRow
{
    std::function<QString(const QString &)> text;
    std::function<reportengine::Decimal(const QString &)> number;
    // The column's text as it comes, only to tell one group from the next.
    std::function<QString(const QString &)> key;
};
ChartRow chartRow(const reportengine::Pipeline &pipeline);
ChartRow chartRow(const db::Query &query);

class ChartFigures
{
public:
    // rdgTipoRel: analytic 0, synthetic 1, by client 2, summary only 3.
    explicit ChartFigures(int variant);

    // The statement whose rows carry the figures ("Q_ResumoFaturamento" for
    // the synthetic variant, else the variant's main statement).
    static QString statement(int variant);
    static constexpr int TopClients = 20;

    void clear();
    // A row of that statement, in its order; sheetRow is where the workbook's
    // data sheet holds it (-1: not there).
    void add(const ChartRow &row, int sheetRow = -1);

    // The points in the order the charts show them.
    reportengine::ChartSet chartSet() const;
    // The same for the workbook, given the data sheet's column names (the
    // statement's columns when sheetRow was given).
    ChartSheet chartSheet(const QStringList &columns) const;

private:
    struct Point
    {
        QString category;
        std::vector<reportengine::Decimal> values;
        int sheetRow = -1;
    };
    std::vector<Point> points() const;

    int m_variant;
    QString m_keyColumn;
    std::vector<Point> m_points;
    QString m_lastKey;
};

// The workbook's charts of a variant, fed by the rows as the writer writes
// them. For the synthetic variant, whose data sheet holds products, the
// product lines' figures are given beforehand (addSummaryRow).
class WorkbookChartFigures final : public WorkbookCharts
{
public:
    explicit WorkbookChartFigures(int variant);
    void addSummaryRow(const ChartRow &row) { m_figures.add(row); }
    void record(const db::Query &query, int sheetRow) override;
    ChartSheet chartSheet(const QStringList &columns) override { return m_figures.chartSheet(columns); }

private:
    int m_variant;
    ChartFigures m_figures;
    std::optional<ChartRow> m_row;
};

class RunContext;

// The workbook's charts of a run's chosen layout (nullptr when it has
// none), the synthetic statement's product lines read now.
std::unique_ptr<WorkbookChartFigures> workbookCharts(RunContext &run, const QString &layout);

// Appends the chart page to every run of a statement layout while it
// lives: its figures gathered from the bands as they print, the page after
// the last one with the layout's frame. Layouts without charts are left
// alone.
class ChartPage
{
public:
    ChartPage(reportengine::Report &layout, int variant);
    ~ChartPage();
    ChartPage(const ChartPage &) = delete;
    ChartPage &operator=(const ChartPage &) = delete;

    // Where the shared frame's header ends, from the band's top (mm).
    static constexpr double FrameHeight = 49.7;

private:
    reportengine::Report &m_layout;
    struct Hooks;
    std::unique_ptr<Hooks> m_hooks;
    ChartFigures m_figures;
};

// Whether a layout has charts, and for which variant (-1: none).
int chartVariant(const QString &layout);

} // namespace ardel::sales_result
