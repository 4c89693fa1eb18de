#pragma once

// Internal to the engine: what components draw into while a report fills.

#include "printing/engine/displayformat.h"
#include "printing/engine/page.h"

#include <QDateTime>
#include <QLocale>

#include <vector>

namespace reportengine {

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

} // namespace reportengine
