#pragma once

// Workbook files written from a query with libxlsxwriter. Rows go to the
// file as they are read (the library's constant-memory mode), so a large
// query needs no more memory than one row of cells. The library's scratch
// files go to the workbook's own folder, never to the temporary folder, and
// a written workbook is read back before it counts as written: the library
// ignores failed writes of its scratch files, so a full disk could
// otherwise leave a workbook with rows missing and no error.

#include <QLocale>
#include <QObject>
#include <QString>

#include <functional>

namespace ardel::db {
class Query;
} // namespace ardel::db

namespace ardel {

class WorkbookCharts;

// Writes an open query to a workbook at `path`: the sheet "Relatório" with a
// header row of the columns' display names and one row per record, each
// cell as relatorioCell types it, then `emptySheets` empty sheets named by
// the library ("Sheet2", "Sheet3", ...). Reads the query from its first row
// to its end. An existing file is replaced without asking.
// Throws std::runtime_error when the workbook cannot be written (folder
// missing or read-only, disk full, more rows or columns than a sheet holds;
// the message names the path); a file that was not there before is not
// left at the path then. rowWritten, when set, is told the number of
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

// What is wrong with the workbook at path, read back from its zip; empty
// when nothing is. Every part must inflate to the size and checksum the
// zip's directory gives and every XML part close its root element, and the
// first sheet must hold firstSheetRows rows (-1: any number; rows without a
// cell are not in the file).
QString workbookDamage(const QString &path, int firstSheetRows = -1);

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
