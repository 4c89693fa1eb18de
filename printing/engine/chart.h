#pragma once

// Small charts drawn into a filled page: clustered bars or lines over a row
// of categories, a value axis whose ticks print in a layout's display
// format, and beside them a table with each figure as the report prints it.
// The figures are exact decimals; only their positions are computed in
// floating point.

#include "printing/engine/decimal.h"
#include "printing/engine/page.h"

#include <QLocale>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <vector>

namespace reportengine {

struct ChartSeries
{
    QString name;
    std::vector<Decimal> values; // one per category
};

struct Chart
{
    enum class Kind { Bars, Line };
    Kind kind = Kind::Bars;
    QString title;
    QString format; // display format of the axis ticks and of the table
    std::vector<ChartSeries> series;
};

// One or more charts over the same categories, stacked, and their table.
struct ChartSet
{
    QString categoryHeading;
    QStringList categories;
    std::vector<Chart> charts;
};

// Draws the set into `area` (mm on the page): the charts on the left, one
// under the other, the table on the right. Categories are numbered under
// the bars and in the table's first column. Numbers print with the locale's
// separators.
void drawChartSet(Page &page, const QRectF &area, const ChartSet &set, const QLocale &locale);

// A page that follows `last`, the report's last page: the items of its
// frame (those starting above frameBottom or at footerTop and below, in mm
// from the paper's top) with the page number that follows, and the set
// drawn between them, `margin` mm in from the paper's sides.
Page chartPage(const Page &last, double frameBottom, double footerTop, double margin, const ChartSet &set,
               const QLocale &locale);

// Tick values of a value axis: 0 and round steps (1, 2 or 5 times a power
// of ten) covering [min, max], about `ticks` of them.
std::vector<Decimal> axisTicks(const Decimal &min, const Decimal &max, int ticks = 5);

} // namespace reportengine
