/*
 * Collects the figures of a report's charts one row at a time and hands them on as a printable
 * chart page or as a workbook chart sheet. A table per variant names the statement and columns,
 * and a ChartRow reads the current row, so the gathering code need not know whether a print
 * pipeline or a query lies behind it. ChartPage feeds the figures from the print events of a
 * detail band, WorkbookChartFigures from the rows being written. Rows must arrive in the
 * statement's order, because a group is recognised only by comparing its key with the row before.
 */
#include "reports/sales_result/chart_figures.h"

#include "printing/engine/pipeline.h"
#include "printing/engine/report.h"
#include "reports/sales_result/form_state.h"
#include "reports/sales_result/layout_contract.h"
#include "session/db/query.h"

#include <QHash>

#include <algorithm>
#include <stdexcept>
#include <memory>

namespace ardel::sales_result {

using reportengine::Decimal;

namespace {

const QString MoneyFormat = QStringLiteral("#,0.00;-#,0.00");
const QString SheetMoneyFormat = QStringLiteral("#,##0.00;-#,##0.00");

struct SeriesColumn
{
    const char *column;
    const char *name;
};

// What a variant pictures: the statement's column that makes a point
// (nullptr: every row is one), the category shown, and the charts.
struct ChartColumns
{
    const char *title;
    reportengine::Chart::Kind kind;
    std::vector<SeriesColumn> series;
};

struct VariantCharts
{
    const char *statement;
    // nullptr makes every row a point. Otherwise equal keys must be adjacent: a key that comes
    // back after another one starts a second point.
    const char *key;
    const char *category;
    const char *categoryHeading;
    std::vector<ChartColumns> charts;
};

// Clamps instead of failing, so -1 gets the analytic entry. ChartPage relies on this, since its
// figures are constructed before it checks the range. The tables are static, so references and
// pointers into them stay valid.
const VariantCharts &chartsOf(int variant)
{
    using K = reportengine::Chart::Kind;
    // Built before the array because two entries take their charts from it: the synthetic variant
    // differs from the summary only in the statement it reads.
    static const VariantCharts byLine{
        "Q_RelatorioSomenteResumo", nullptr, "DESCRICAO_LINHA", "Linha Produto",
        {{"Venda Bruta por Linha de Produto", K::Bars,
          {{"TOTAL_VENDA_BRUTA_FAT", "(+) Faturamento"},
           {"TOTAL_VENDA_BRUTA_DEV", "(-) Devolução/Bonificação"},
           {"TOTAL_VENDA_BRUTA", "(=) Total"}}}}};
    static const VariantCharts variants[] = {
        {"Q_Relatorio", "DATA_FATURAMENTO", "DATA_FATURAMENTO", "Data Faturamento",
         {{"Venda Líquida e Margem de Contribuição por Data de Faturamento", K::Bars,
           {{"TOTAL_VENDA_LIQUIDA_DATA", "Venda Líquida"}, {"APURACAO_GERAL_DATA", "Margem de Contribuição"}}}}},
        {"Q_ResumoFaturamento", nullptr, byLine.category, byLine.categoryHeading, byLine.charts},
        {"Q_RelatorioSinteticoCliente", "DESCRICAO_CLIENTE", "DESCRICAO_CLIENTE", "Cliente",
         {{"Venda Líquida dos 20 Maiores Clientes", K::Bars, {{"TOTAL_VENDA_LIQUIDA_CLIENTE", "Venda Líquida"}}},
          {"Margem % dos 20 Maiores Clientes", K::Line, {{"PERC_LIQUIDO_CLIENTE", "Margem %"}}}}},
        byLine,
    };
    return variants[std::clamp(variant, 0, 3)];
}

// Fixes the order of Point::values: chart by chart, then series by series. chartSet() and
// chartSheet() count through the values in the same nesting, so a change of order here must be
// made there too.
std::vector<const SeriesColumn *> allSeries(const VariantCharts &s)
{
    std::vector<const SeriesColumn *> out;
    for (const ChartColumns &c : s.charts)
        for (const SeriesColumn &ser : c.series)
            out.push_back(&ser);
    return out;
}

bool isDate(db::FieldType t) { return t == db::FieldType::Date || t == db::FieldType::DateTime; }

// Field lookups by name, remembered: the workbook asks on every row.
class QueryRow
{
public:
    // Keeps a reference, so the query must outlive this object, and its columns must keep their
    // positions once a name has been looked up.
    explicit QueryRow(const db::Query &q) : m_query(q) {}
    db::Field field(const QString &name)
    {
        auto it = m_index.constFind(name);
        if (it == m_index.cend())
            it = m_index.insert(name, m_query.fieldByName(name).index());
        return m_query.field(*it);
    }

private:
    const db::Query &m_query;
    QHash<QString, int> m_index;
};

} // namespace

// The functions hold the pipeline by reference and read whichever row it stands on when called.
// One ChartRow therefore serves a whole pass, but must not outlive the pipeline.
ChartRow chartRow(const reportengine::Pipeline &p)
{
    return {[&p](const QString &name) {
                const int f = p.requireField(name);
                const auto kind = p.fieldKind(f);
                if (kind == reportengine::FieldKind::Date || kind == reportengine::FieldKind::DateTime)
                    return p.isNull(f) ? QString() : p.dateTime(f).date().toString(QStringLiteral("dd/MM/yyyy"));
                return p.text(f);
            },
            [&p](const QString &name) { return p.number(name); },
            [&p](const QString &name) { return p.text(name); }};
}

ChartRow chartRow(const db::Query &q)
{
    // Shared, so that the three functions, and copies of the ChartRow, use one index cache.
    auto row = std::make_shared<QueryRow>(q);
    return {[row](const QString &name) {
                const db::Field f = row->field(name);
                if (f.isNull())
                    return QString();
                return isDate(f.type()) ? f.asDate().toString(QStringLiteral("dd/MM/yyyy")) : f.asString();
            },
            [row](const QString &name) {
                const db::Field f = row->field(name);
                // A null becomes zero, and other values go through the field's decimal, not a
                // double, which keeps their digits exact.
                return f.isNull() ? Decimal() : Decimal::fromString(f.asDecimal());
            },
            [row](const QString &name) { return row->field(name).asString(); }};
}

ChartFigures::ChartFigures(int variant)
    : m_variant(variant), m_keyColumn(QString::fromLatin1(chartsOf(variant).key ? chartsOf(variant).key : ""))
{
}

QString ChartFigures::statement(int variant) { return QString::fromLatin1(chartsOf(variant).statement); }

void ChartFigures::clear()
{
    m_points.clear();
    m_lastKey.clear();
}

// For the analytic variant, sheet rows 5, 6 and 7 dated 1, 1 and 2 March make two points: the
// first has the values of row 5 and sheetRow 6, the second has both from row 7.
void ChartFigures::add(const ChartRow &row, int sheetRow)
{
    const VariantCharts &s = chartsOf(m_variant);
    if (s.key) {
        // A group's figures repeat on each of its rows: one point a group,
        // read from its first row, at its last row (its totals line's). Only
        // the key is read from the others: the workbook asks on every row.
        const QString key = row.key(m_keyColumn);
        // The test for no points comes first because an empty first key would equal the initial
        // m_lastKey, and there would be no last point to update.
        if (!m_points.empty() && key == m_lastKey) {
            m_points.back().sheetRow = sheetRow;
            return;
        }
        m_lastKey = key;
    }
    Point p;
    p.category = row.text(QString::fromLatin1(s.category));
    for (const SeriesColumn *ser : allSeries(s))
        p.values.push_back(row.number(QString::fromLatin1(ser->column)));
    p.sheetRow = sheetRow;
    m_points.push_back(std::move(p));
}

// Works on a copy, so m_points keeps the statement's order and further rows can still be added.
std::vector<ChartFigures::Point> ChartFigures::points() const
{
    if (m_variant != 2)
        return m_points;
    // The largest net sales first; equal ones in the statement's order.
    std::vector<Point> top = m_points;
    // values[0] is the net sale, the first series of the client variant. Sales of 50, 80 and 80
    // come out as the two 80s in their old order, then 50. The cut to TopClients must follow the
    // sort, or it would keep the first clients instead of the largest.
    std::stable_sort(top.begin(), top.end(), [](const Point &a, const Point &b) { return b.values[0] < a.values[0]; });
    if (top.size() > size_t(TopClients))
        top.resize(size_t(TopClients));
    return top;
}

reportengine::ChartSet ChartFigures::chartSet() const
{
    const VariantCharts &s = chartsOf(m_variant);
    const std::vector<Point> pts = points();
    reportengine::ChartSet set;
    set.categoryHeading = QString::fromUtf8(s.categoryHeading);
    for (const Point &p : pts)
        set.categories << p.category;
    // Runs on across the charts and is not reset for each one: by client, the net sale chart reads
    // values[0] and the margin chart values[1].
    size_t v = 0;
    for (const ChartColumns &c : s.charts) {
        reportengine::Chart chart;
        chart.kind = c.kind;
        chart.title = QString::fromUtf8(c.title);
        chart.format = MoneyFormat;
        for (const SeriesColumn &ser : c.series) {
            reportengine::ChartSeries out;
            out.name = QString::fromUtf8(ser.name);
            for (const Point &p : pts)
                out.values.push_back(p.values[v]);
            chart.series.push_back(std::move(out));
            ++v;
        }
        set.charts.push_back(std::move(chart));
    }
    return set;
}

ChartSheet ChartFigures::chartSheet(const QStringList &columns) const
{
    const VariantCharts &s = chartsOf(m_variant);
    const std::vector<Point> pts = points();
    // All or nothing: a single point without a sheet row turns every column reference into -1 and
    // leaves the rows empty. The values themselves are filled in either way.
    const bool onSheet = !pts.empty() && std::all_of(pts.begin(), pts.end(), [](const Point &p) { return p.sheetRow >= 0; });
    auto column = [&](const char *name) {
        // Also -1 when the data sheet has no column of that name.
        return onSheet ? int(columns.indexOf(QString::fromLatin1(name), Qt::CaseInsensitive)) : -1;
    };
    ChartSheet sheet;
    sheet.categoryHeading = QString::fromUtf8(s.categoryHeading);
    for (const Point &p : pts) {
        sheet.categories << p.category;
        if (onSheet)
            sheet.rows.push_back(p.sheetRow);
    }
    // Every row a point: the categories are the data sheet's own.
    if (!s.key)
        sheet.categoryColumn = column(s.category);
    size_t v = 0;
    for (const ChartColumns &c : s.charts) {
        SheetChart chart;
        chart.kind = c.kind == reportengine::Chart::Kind::Bars ? SheetChart::Kind::Columns : SheetChart::Kind::Line;
        chart.title = QString::fromUtf8(c.title);
        chart.numberFormat = SheetMoneyFormat;
        for (const SeriesColumn &ser : c.series) {
            SheetChart::Series out;
            out.name = QString::fromUtf8(ser.name);
            out.column = column(ser.column);
            for (const Point &p : pts)
                out.values.push_back(p.values[v]);
            chart.series.push_back(std::move(out));
            ++v;
        }
        sheet.charts.push_back(std::move(chart));
    }
    return sheet;
}

// ---- the workbook ------------------------------------------------------------

WorkbookChartFigures::WorkbookChartFigures(int variant) : m_variant(variant), m_figures(variant) {}

void WorkbookChartFigures::record(const db::Query &query, int sheetRow)
{
    // The synthetic data sheet holds products; its product lines came first.
    if (m_variant == 1)
        return;
    // Built from the first query and reused, which keeps the column cache across rows. Every call
    // must therefore pass that same query, standing on the row just written.
    if (!m_row)
        m_row = chartRow(query);
    m_figures.add(*m_row, sheetRow);
}

std::unique_ptr<WorkbookChartFigures> workbookCharts(RunContext &run, const QString &layout)
{
    const int variant = chartVariant(layout);
    if (variant < 0)
        return nullptr;
    auto charts = std::make_unique<WorkbookChartFigures>(variant);
    // The product lines come from a statement of their own and are added without a sheet row, so
    // chartSheet() gives their values with no reference to the data sheet.
    if (variant == 1) {
        const FormState &s = run.state();
        db::Query &q = run.AbrirConsulta(run.query(ChartFigures::statement(1)), s.cxDataInicial, s.cxDataFinal);
        const ChartRow row = chartRow(q);
        for (q.first(); !q.eof(); q.next())
            charts->addSummaryRow(row);
    }
    return charts;
}

// ---- the page after the statement -----------------------------------------------

struct ChartPage::Hooks
{
    // The report whose detail band supplies the rows: the layout itself, or the sub-report of the
    // synthetic one.
    reportengine::Report *source = nullptr;
    std::function<void()> reportBefore;
    reportengine::Band *band = nullptr;
    std::function<void()> bandBefore;
    std::function<std::optional<reportengine::Page>(const reportengine::Page &)> appendPage;
};

ChartPage::ChartPage(reportengine::Report &layout, int variant) : m_layout(layout), m_figures(variant)
{
    // m_hooks stays null here, which tells the destructor that there is nothing to restore.
    if (variant < 0 || variant > 3)
        return;
    // The synthetic layout prints its product lines in a sub-report.
    reportengine::Report *source = &layout;
    if (variant == 1) {
        auto *sub = layout.findAs<reportengine::SubReport>(QStringLiteral("ppSubReport2"));
        if (!sub)
            throw std::logic_error("component ppSubReport2 not found in " + layout.name.toStdString());
        source = &sub->report();
    }
    reportengine::Pipeline *pipeline = source->pipeline;
    // Both checks that throw come before any handler is replaced, so a failed construction leaves
    // the layout as it was.
    if (!pipeline)
        throw std::logic_error("the layout " + layout.name.toStdString() + " has no pipeline");

    m_hooks = std::make_unique<Hooks>();
    Hooks &h = *m_hooks;
    h.source = source;
    h.reportBefore = source->beforePrint;
    h.band = &source->detail();
    h.bandBefore = h.band->beforePrint;
    // Taken from the layout even when the rows come from its sub-report, since the page follows
    // the whole statement.
    h.appendPage = layout.appendPage;

    // Each run (and each of a two-pass report's passes) starts over; so
    // does each start of the sub-report.
    source->beforePrint = [this] {
        m_figures.clear();
        if (m_hooks->reportBefore)
            m_hooks->reportBefore();
    };
    h.band->beforePrint = [this, pipeline] {
        if (m_hooks->bandBefore)
            m_hooks->bandBefore();
        m_figures.add(chartRow(*pipeline));
    };
    // Takes the place of a handler set earlier, which is not called again until the destructor
    // puts it back.
    layout.appendPage = [this](const reportengine::Page &last) -> std::optional<reportengine::Page> {
        const reportengine::ChartSet set = m_figures.chartSet();
        if (set.categories.isEmpty())
            return std::nullopt;
        const reportengine::PageSetup &p = m_layout.page;
        // Measured from the top of the page: 297 mm high with a 10 mm bottom margin and a 5 mm
        // footer gives 282.
        const double footerTop = p.pageSize().height() - p.marginBottom - m_layout.pageFooter().height;
        return reportengine::chartPage(last, p.marginTop + FrameHeight, footerTop, p.marginLeft, set, m_layout.locale);
    };
}

// The handlers capture this object, so they must be gone before it is, and the layout must still
// exist here. Two of these on one layout have to be destroyed in reverse order, as each restores
// what it found.
ChartPage::~ChartPage()
{
    if (!m_hooks)
        return;
    m_hooks->source->beforePrint = m_hooks->reportBefore;
    m_hooks->band->beforePrint = m_hooks->bandBefore;
    m_layout.appendPage = m_hooks->appendPage;
}

// Returns-only layouts and unknown names both end at -1. The name must match in case, unlike in
// layoutQuery().
int chartVariant(const QString &layout)
{
    for (const LayoutStatement &s : layoutStatements)
        if (!s.returnsOnly && layout == QLatin1String(s.layout))
            return s.variant;
    return -1;
}

} // namespace ardel::sales_result
