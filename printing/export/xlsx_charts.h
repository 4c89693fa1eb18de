#pragma once

// Native charts on a sheet of their own ("Gráficos") after a workbook's
// data sheet. A chart's series refer to cells, so the spreadsheet program
// redraws it when the user edits or filters: straight to the data sheet
// when the points are its rows in order, else to a table on the chart
// sheet whose cells are formulas reading the data sheet's cells (or, for
// figures the data sheet does not hold, the figures themselves).

#include "printing/engine/decimal.h"

#include <QString>
#include <QStringList>

#include <vector>

struct lxw_workbook;
struct lxw_worksheet;

namespace ardel {

namespace db {
class Query;
}

struct SheetChart
{
    enum class Kind { Columns, Line };
    Kind kind = Kind::Columns;
    QString title;
    QString numberFormat; // of the value axis, in the spreadsheet's notation
    struct Series
    {
        QString name;
        int column = -1; // data sheet column of its figures; -1: `values` go into the table
        std::vector<reportengine::Decimal> values;
    };
    std::vector<Series> series;
};

struct ChartSheet
{
    QString categoryHeading;
    QStringList categories;
    int categoryColumn = -1; // data sheet column of the categories, when they are its rows
    // Data sheet row (0 the header) of each category's figures; empty when
    // they are not on the data sheet.
    std::vector<int> rows;
    std::vector<SheetChart> charts;

    bool isEmpty() const { return categories.isEmpty() || charts.empty(); }
};

// What a workbook writer asks of the charts it adds: each record of the
// data sheet as its row is written (the query on that record), then the
// sheet to draw, given the data sheet's column names.
class WorkbookCharts
{
public:
    virtual ~WorkbookCharts() = default;
    virtual void record(const db::Query &query, int sheetRow) = 0;
    virtual ChartSheet chartSheet(const QStringList &columns) = 0;
};

// A cell reference as a chart or formula writes it: 'Relatório'!$B$3, or a
// range to the second cell (rows and columns from 0).
QString cellReference(const QString &sheet, int row, int col);
QString rangeReference(const QString &sheet, int row1, int col1, int row2, int col2);

// Writes the table and the charts of `sheet` into `chartSheet` of `wb`, the
// series pointing at `dataSheet`. Throws std::runtime_error when the
// library refuses one.
void writeChartSheet(lxw_workbook *wb, lxw_worksheet *chartSheet, const QString &dataSheet, const ChartSheet &sheet);

} // namespace ardel
