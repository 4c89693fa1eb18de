/*
 * Turns chart data into page items: texts, lines and filled boxes appended to a page, which
 * something else paints later. chartPage copies the frame of the last page, corrects its page
 * number and calls drawChartSet for the space between. drawChartSet measures and places the table
 * first, because the charts get the width it leaves, then calls drawChart for each chart.
 * drawChart takes its scale from axisTicks. Items are appended in painting order, so whatever must
 * lie on top is added later, and all positions are millimetres with y growing downwards.
 */
#include "printing/engine/chart.h"

#include "printing/engine/displayformat.h"
#include "printing/engine/fonts.h"

#include <algorithm>
#include <cmath>

namespace reportengine {

namespace {

// The spreadsheet program's first series colours, so that the workbook's
// charts and the printed ones read alike.
constexpr QRgb Palette[] = {0xff4472c4, 0xffed7d31, 0xffa5a5a5, 0xff70ad47, 0xff5b9bd5, 0xffffc000};
constexpr QRgb Black = 0xff000000;
constexpr QRgb Grid = 0xffd9d9d9;

// Wraps round after the last colour: with six colours, the series with index 6 looks like the one
// with index 0.
QRgb seriesColor(size_t i) { return Palette[i % std::size(Palette)]; }

int font(double size, bool bold = false)
{
    return FontRegistry::instance().intern(FontDesc{QStringLiteral("Arial"), size, bold, false, false});
}

double widthOf(int f, const QString &t) { return FontRegistry::instance().textWidth(f, t); }

// Text placed by its box: left, centred or right of x, its middle at y.
void text(Page &page, int f, const QString &t, double x, double yMid, Qt::Alignment align = Qt::AlignLeft)
{
    const FontRegistry &r = FontRegistry::instance();
    double left = x;
    if (align & Qt::AlignRight)
        left = x - r.textWidth(f, t);
    else if (align & Qt::AlignHCenter)
        left = x - r.textWidth(f, t) / 2;
    // The baseline lies below the middle by half of ascent minus descent. With ascent 2 and
    // descent 0.5 it is 0.75 lower, so the text reaches 1.25 to either side of yMid.
    const double baseline = yMid + (r.ascent(f) - r.descent(f)) / 2;
    page.items.push_back(TextItem{QPointF(left, baseline), t, f, Black});
}

void line(Page &page, double x1, double y1, double x2, double y2, double w = 0.2, QRgb c = Black)
{
    page.items.push_back(LineItem{QPointF(x1, y1), QPointF(x2, y2), w, c});
}

void box(Page &page, const QRectF &r, QRgb fill)
{
    RectItem item;
    item.rect = r;
    item.filled = true;
    item.fill = fill;
    page.items.push_back(item);
}

// The longest prefix of t, with an ellipsis, that fits in width.
QString elided(int f, const QString &t, double width)
{
    // Text that fits is returned untouched. Otherwise one character at a time goes from the end
    // until the rest fits together with the ellipsis; a width too small for anything leaves the
    // ellipsis alone. Trimming avoids a blank before it.
    if (widthOf(f, t) <= width)
        return t;
    const QString dots = QStringLiteral("…");
    QString s = t;
    while (!s.isEmpty() && widthOf(f, s + dots) > width)
        s.chop(1);
    return s.trimmed() + dots;
}

// Builds m times ten to the k without floating point: power10(2, 5) is 500, and power10(-1, 2) is
// the coefficient 2 with one decimal place, 0.2.
Decimal power10(int k, long long m)
{
    Decimal::Coeff c = m;
    if (k >= 0) {
        for (int i = 0; i < k; ++i)
            c *= 10;
        return Decimal::fromParts(c, 0);
    }
    return Decimal::fromParts(c, -k);
}

// The order matters: the value range gives the ticks, the widest tick label gives the left edge of
// the plot, and only then can values be turned into positions.
void drawChart(Page &page, const QRectF &area, const Chart &chart, int categories, const NumberFormat &format,
               const NumberSeparators &sep)
{
    const int titleFont = font(7, true);
    const int tickFont = font(5);
    const int legendFont = font(6);

    text(page, titleFont, chart.title, area.left(), area.top() + 2);
    // The legend to the right of the title, right-aligned.
    double lx = area.right();
    // Runs from the last series to the first because lx moves leftwards; read from the left, the
    // legend then follows the series order. Each name has its colour square 1 mm before it, and 4
    // mm separate the entries.
    for (size_t s = chart.series.size(); s-- > 0;) {
        lx -= widthOf(legendFont, chart.series[s].name);
        text(page, legendFont, chart.series[s].name, lx, area.top() + 2);
        lx -= 3;
        box(page, QRectF(lx, area.top() + 1, 2, 2), seriesColor(s));
        lx -= 4;
    }

    // Both start at zero, so the range includes zero even when all the figures are positive or all
    // are negative.
    Decimal lo, hi;
    for (const ChartSeries &s : chart.series)
        for (const Decimal &v : s.values) {
            if (v < lo)
                lo = v;
            if (hi < v)
                hi = v;
        }
    const std::vector<Decimal> ticks = axisTicks(lo, hi);
    double labelWidth = 0;
    std::vector<QString> labels;
    for (const Decimal &t : ticks) {
        labels.push_back(format.format(t, sep));
        labelWidth = std::max(labelWidth, widthOf(tickFont, labels.back()));
    }
    // Leaves 6 mm above the plot for title and legend, 4 mm below for the category numbers, and
    // 1.5 mm beyond the widest tick label.
    const QRectF plot(area.left() + labelWidth + 1.5, area.top() + 6, area.width() - labelWidth - 1.5,
                      area.height() - 6 - 4);
    const double vMin = ticks.front().toDouble(), vMax = ticks.back().toDouble();
    const double span = vMax > vMin ? vMax - vMin : 1;
    // Scales linearly between the first and last tick: with ticks from 0 to 100 and a plot 50 mm
    // high, the value 25 lies 12.5 mm above the bottom.
    auto yOf = [&](const Decimal &v) { return plot.bottom() - (v.toDouble() - vMin) / span * plot.height(); };

    for (size_t i = 0; i < ticks.size(); ++i) {
        const double y = yOf(ticks[i]);
        line(page, plot.left(), y, plot.right(), y, 0.1, ticks[i].isZero() ? Black : Grid);
        text(page, tickFont, labels[i], plot.left() - 1, y, Qt::AlignRight);
    }
    line(page, plot.left(), plot.top(), plot.left(), plot.bottom(), 0.2);

    // Without categories the empty axis stays on the page; going on would divide the plot width by
    // zero.
    if (categories == 0)
        return;
    const double slot = plot.width() / categories;
    // The ticks include zero, so this baseline of the bars lies inside the plot.
    const double zero = yOf(Decimal());
    const size_t n = chart.series.size();
    for (int c = 0; c < categories; ++c) {
        const double x0 = plot.left() + slot * c;
        if (chart.kind == Chart::Kind::Bars && n > 0) {
            // The bars of a category share 80% of its slot, with 10% free on either side. In a 10
            // mm slot two series get bars 4 mm wide, starting at 1 mm and 5 mm.
            const double group = slot * 0.8;
            const double bar = group / double(n);
            for (size_t s = 0; s < n; ++s) {
                const std::vector<Decimal> &vs = chart.series[s].values;
                // A series with fewer values than there are categories leaves its place in the
                // group empty.
                if (size_t(c) >= vs.size())
                    continue;
                const double y = yOf(vs[size_t(c)]);
                // Taking the upper edge and the absolute height keeps the rectangle valid for
                // negative values, whose bars hang down from the zero line.
                box(page, QRectF(x0 + slot * 0.1 + bar * double(s), std::min(y, zero), bar, std::abs(zero - y)),
                    seriesColor(s));
            }
        }
    }
    if (chart.kind == Chart::Kind::Line) {
        for (size_t s = 0; s < n; ++s) {
            const std::vector<Decimal> &vs = chart.series[s].values;
            QPointF prev;
            for (int c = 0; c < categories && size_t(c) < vs.size(); ++c) {
                const QPointF p(plot.left() + slot * (c + 0.5), yOf(vs[size_t(c)]));
                // The first point has no predecessor, so it gets its marker alone.
                if (c > 0)
                    line(page, prev.x(), prev.y(), p.x(), p.y(), 0.35, seriesColor(s));
                box(page, QRectF(p.x() - 0.6, p.y() - 0.6, 1.2, 1.2), seriesColor(s));
                prev = p;
            }
        }
    }
    // Category numbers under the slots; every k-th when they would touch.
    const double numberWidth = widthOf(tickFont, QString::number(categories)) + 1;
    // Measures the number with the most digits plus 1 mm. If that is 3.2 mm and a slot 1.5 mm, the
    // quotient 2.13 rounds up to 3 and the numbers 1, 4, 7 and so on are printed.
    const int every = std::max(1, int(std::ceil(numberWidth / slot)));
    for (int c = 0; c < categories; c += every)
        text(page, tickFont, QString::number(c + 1), plot.left() + slot * (c + 0.5), plot.bottom() + 2,
             Qt::AlignHCenter);
}

} // namespace

// Widens the range to include zero, divides it by the wanted number of steps and rounds the result
// up to a round step. For 0 to 870 with 5 steps, 174 becomes 200, and the ticks run from 0 to
// 1000. The count can therefore differ from the one asked for.
std::vector<Decimal> axisTicks(const Decimal &min, const Decimal &max, int ticks)
{
    Decimal lo = min, hi = max;
    if (Decimal() < lo)
        lo = Decimal();
    if (hi < Decimal())
        hi = Decimal();
    const double range = (hi - lo).toDouble();
    // With every figure zero there is no range to divide, and the logarithm below needs a positive
    // number; the axis then runs from 0 to 1.
    if (range <= 0)
        return {Decimal(), Decimal(1)};
    const double raw = range / std::max(1, ticks);
    int k = int(std::floor(std::log10(raw)));
    const double unit = std::pow(10.0, k);
    long long m = raw <= unit ? 1 : raw <= 2 * unit ? 2 : raw <= 5 * unit ? 5 : 10;
    // Ten units are one unit of the next power: for 0 to 4000 the raw step 800 exceeds 5 times
    // 100, so the step becomes 1 times 1000.
    if (m == 10) {
        m = 1;
        ++k;
    }
    const Decimal step = power10(k, m);
    const double stepD = step.toDouble();
    // The small tolerance absorbs division errors. Without it a quotient such as 5.0000000000002
    // would round up to 6 and add an empty step to the axis.
    const long long first = (long long)std::floor(lo.toDouble() / stepD + 1e-9);
    const long long last = (long long)std::ceil(hi.toDouble() / stepD - 1e-9);
    std::vector<Decimal> out;
    // Each tick is built from a whole multiple instead of by repeated addition in floating point,
    // so its label carries no rounding error.
    for (long long i = first; i <= last; ++i)
        out.push_back(power10(k, m * i));
    return out;
}

void drawChartSet(Page &page, const QRectF &area, const ChartSet &set, const QLocale &locale)
{
    const NumberSeparators sep = NumberSeparators::of(locale);
    const int n = int(set.categories.size());

    // The table: number, category, then every series of every chart.
    struct Column
    {
        QString heading;
        // Points into the caller's set, which must stay unchanged while the columns are in use.
        const ChartSeries *series;
        NumberFormat format;
        // The index of the series within its own chart, so the square in the table heading has the
        // colour of that chart's legend.
        size_t color;
        double width = 0;
    };
    std::vector<Column> columns;
    for (const Chart &c : set.charts)
        for (size_t s = 0; s < c.series.size(); ++s)
            columns.push_back({c.series[s].name, &c.series[s], NumberFormat(c.format), s});

    const int headFont = font(5, true);
    // Rows as high as the area allows, at most the reports' detail height.
    const double rowHeight = std::min(3.4, (area.height() - 5) / std::max(1, n));
    // The type shrinks with the rows: 6 points at 3.4 mm, about 4.4 points at 2.5 mm, and no
    // smaller than 3 points.
    const double size = std::clamp(rowHeight / 3.4 * 6, 3.0, 6.0);
    const int cellFont = font(size);
    double valuesWidth = 0;
    for (Column &col : columns) {
        // The 4 mm beyond the heading hold its colour square and the margins.
        col.width = widthOf(headFont, col.heading) + 4;
        for (const Decimal &v : col.series->values)
            col.width = std::max(col.width, widthOf(cellFont, col.format.format(v, sep)) + 2);
        valuesWidth += col.width;
    }
    const double numberWidth = widthOf(cellFont, QString::number(n)) + 2;
    double categoryWidth = widthOf(headFont, set.categoryHeading) + 2;
    for (const QString &c : set.categories)
        categoryWidth = std::max(categoryWidth, widthOf(cellFont, c) + 2);
    // Longer category names are shortened when their cells are drawn, so one long name cannot take
    // the charts' width.
    categoryWidth = std::clamp(categoryWidth, 25.0, 60.0);
    const double tableWidth = numberWidth + categoryWidth + valuesWidth;
    const double tableLeft = area.right() - tableWidth;

    double y = area.top() + 2;
    double x = tableLeft;
    text(page, headFont, QStringLiteral("#"), x + numberWidth - 1, y, Qt::AlignRight);
    x += numberWidth;
    text(page, headFont, set.categoryHeading, x + 1, y);
    x += categoryWidth;
    for (const Column &col : columns) {
        box(page, QRectF(x + 1, y - 0.8, 1.6, 1.6), seriesColor(col.color));
        x += col.width;
        text(page, headFont, col.heading, x - 1, y, Qt::AlignRight);
    }
    line(page, tableLeft, area.top() + 4, area.right(), area.top() + 4, 0.1);
    y = area.top() + 4 + rowHeight / 2;
    for (int r = 0; r < n; ++r, y += rowHeight) {
        x = tableLeft;
        text(page, cellFont, QString::number(r + 1), x + numberWidth - 1, y, Qt::AlignRight);
        x += numberWidth;
        text(page, cellFont, elided(cellFont, set.categories[r], categoryWidth - 2), x + 1, y);
        x += categoryWidth;
        for (const Column &col : columns) {
            x += col.width;
            // A series without a value for this row leaves the cell blank, but its column width
            // has already been counted, so later columns stay aligned.
            if (size_t(r) < col.series->values.size())
                text(page, cellFont, col.format.format(col.series->values[size_t(r)], sep), x - 1, y,
                     Qt::AlignRight);
        }
    }

    // The charts share what is left, one under the other.
    const int charts = int(set.charts.size());
    if (charts == 0)
        return;
    const double gap = 6;
    const double width = tableLeft - area.left() - gap;
    // Two charts in an area 100 mm high get 47 mm each, with the 6 mm gap between them.
    const double height = (area.height() - gap * (charts - 1)) / charts;
    for (int i = 0; i < charts; ++i)
        drawChart(page, QRectF(area.left(), area.top() + i * (height + gap), width, height), set.charts[size_t(i)], n,
                  NumberFormat(set.charts[size_t(i)].format), sep);
}

// Frame items are copied and body items dropped according to their top edge. With frameBottom 30
// and footerTop 280, an item starting at 150 is left out, while those at 10 and 282 stay.
Page chartPage(const Page &last, double frameBottom, double footerTop, double margin, const ChartSet &set,
               const QLocale &locale)
{
    const FontRegistry &fonts = FontRegistry::instance();
    Page page;
    page.size = last.size;
    page.number = last.number + 1;
    const QString lastNumber = QString::number(last.number);
    // Index of the footer's page number: the right-most text that reads it.
    int pageNumber = -1;
    for (const PageItem &item : last.items) {
        const double top = std::visit(
            [&](const auto &i) -> double {
                using T = std::decay_t<decltype(i)>;
                // A text stores its baseline, so its top edge lies one ascent higher.
                if constexpr (std::is_same_v<T, TextItem>)
                    return i.origin.y() - fonts.ascent(i.font);
                else if constexpr (std::is_same_v<T, LineItem>)
                    return std::min(i.from.y(), i.to.y());
                else
                    return i.rect.top();
            },
            item);
        if (top >= frameBottom && top < footerTop)
            continue;
        page.items.push_back(item);
        // The page number is recognised by its wording in the footer. Its index is kept rather
        // than a pointer, because adding further items can move the list in memory.
        if (auto *t = std::get_if<TextItem>(&item); t && top >= footerTop && t->text == lastNumber)
            if (pageNumber < 0 || std::get<TextItem>(page.items[size_t(pageNumber)]).origin.x() < t->origin.x())
                pageNumber = int(page.items.size()) - 1;
    }
    // If no footer text matches, the copied frame stays as it is.
    if (pageNumber >= 0) {
        // Kept right-aligned where the old number ended.
        TextItem &t = std::get<TextItem>(page.items[size_t(pageNumber)]);
        const double right = t.origin.x() + fonts.textWidth(t.font, t.text);
        t.text = QString::number(page.number);
        t.origin.setX(right - fonts.textWidth(t.font, t.text));
    }
    // Keeps 2 mm clear of the frame above and of the footer below.
    drawChartSet(page, QRectF(margin, frameBottom + 2, page.size.width() - 2 * margin, footerTop - frameBottom - 4),
                 set, locale);
    return page;
}

} // namespace reportengine
