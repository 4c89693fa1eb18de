#pragma once

// Internal to the engine: what components draw into while a report fills.

#include "printing/engine/displayformat.h"
#include "printing/engine/page.h"

#include <QDateTime>
#include <QLocale>

#include <map>
#include <vector>

namespace reportengine {

class Component;
class Report;

struct FillContext
{
    Report *report = nullptr; // the (sub-)report being filled
    int pageNumber = 0;
    int pageCount = 0;        // 0 while unknown (first of two passes)
    QDateTime printTime;
    // The root report's conventions for this run (Report::locale).
    QLocale locale = QLocale::c();
    NumberSeparators numbers;
};

// Items of one band image: x on the page, y from the image's top (mm).
struct BandCanvas
{
    std::vector<PageItem> items;
};

// Vertical extent of an item (mm).
void itemExtent(const PageItem &item, double *top, double *bottom);
void translateItem(PageItem &item, double dx, double dy);

// How far c moves down: as far as the bottom of the one it shifts relative
// to moved, when that one has printed.
double shiftOf(const Component *c, const std::map<const Component *, double> &moved);

// Lays out components (sorted by top) at (x0, y0); returns the height taken.
// `moved` records how far each one's bottom moved, for those that follow it.
double layoutComponents(FillContext &ctx, BandCanvas &canvas, const std::vector<Component *> &comps,
                        double x0, double y0, double designHeight,
                        std::map<const Component *, double> &moved);

} // namespace reportengine
