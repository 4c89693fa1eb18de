#pragma once

// Workbook files written from a query with libxlsxwriter. Rows go to the
// file as they are read (the library's constant-memory mode), so a large
// query needs no more memory than one row of cells.

#include <QLocale>
#include <QObject>
#include <QString>

#include <functional>

namespace ardel {

namespace db {
class Query;
}
class WorkbookCharts;

// Writes an open query to a workbook at `path`: the sheet "Relatório" with a
// header row of the columns' display names and one row per record, each
// cell as relatorioCell types it, then `emptySheets` empty sheets named by
// the library ("Sheet2", "Sheet3", ...). Reads the query from its first row
// to its end. An existing file is replaced without asking.
// Throws std::runtime_error when the workbook cannot be written (folder
// missing or read-only, more rows or columns than a sheet holds); nothing is
// written at the path then. rowWritten, when set, is told the number of
// records written after each one. charts, when given, adds the sheet
// "Gráficos" right after "Relatório" (xlsx_charts.h).
void writeRelatorioWorkbook(db::Query &query, const QString &path, int emptySheets,
                            const std::function<void(int rows)> &rowWritten = {}, WorkbookCharts *charts = nullptr);

// Writes an open query to a workbook of one sheet at `path`, the way the
// spreadsheet program was driven cell by cell: only the first `columns`
// fields (0, or more than the query has: all), each cell typed by parsing
// its text in `locale` (parsedCell), columns widened by widthForHeader and
// widthForValue. The header row is written with the first record, so an
// empty query gives an empty sheet. Throws std::runtime_error as above.
void writeParsedWorkbook(db::Query &query, const QString &path, int columns, const QLocale &locale);

// The print form's spreadsheet component. Between exports of one form it
// keeps its sheet list, as the workbook it stood for stayed in memory: every
// export clears the data sheet and adds one more empty sheet after it.
class TXlsWorkbook : public QObject
{
    Q_OBJECT
public:
    explicit TXlsWorkbook(QObject *parent = nullptr);

    QString fileName;
    // Empty sheets added so far, each one after "Relatório".
    int emptySheets() const { return m_emptySheets; }

    // A new export starts: the data sheet is cleared and a sheet is added.
    void clearAndAddSheet() { ++m_emptySheets; }
    // Writes the query and the sheet list to fileName (writeRelatorioWorkbook).
    void saveQuery(db::Query &query);

private:
    int m_emptySheets = 0;
};

} // namespace ardel
