/*
 * Writes the records of an open query to an .xlsx file with libxlsxwriter, in two layouts: one can
 * add a chart sheet and empty sheets, the other fits the column widths. Both fetch the fields
 * first, then walk the query from its first record, one sheet row each below a header in row 0,
 * and call Book::close() last, which produces the file. An exception before that drops the Book
 * and leaves the path untouched. Library errors reach the caller as std::runtime_error with the
 * path and the library's message.
 */
#include "printing/xlsx_export.h"

#include "printing/export_logic.h"
#include "printing/xlsx_charts.h"
#include "session/db/query.h"

#include <QFile>

#include <xlsxwriter.h>

#include <stdexcept>
#include <vector>

namespace ardel {

namespace {

// One workbook being written. Dropped without close(), it is freed without
// writing anything at its path.
class Book
{
public:
    explicit Book(const QString &path) : m_path(path), m_file(QFile::encodeName(path))
    {
        lxw_workbook_options options{};
        // The library then keeps only the current row in memory and flushes it when a later one
        // begins. Cells must therefore be written in row order, and a finished row can't be
        // changed.
        options.constant_memory = LXW_TRUE;
        m_wb = workbook_new_opt(m_file.constData(), &options);
        if (!m_wb)
            fail(LXW_ERROR_MEMORY_MALLOC_FAILED);
        m_date = workbook_add_format(m_wb);
        format_set_num_format(m_date, "dd/mm/yyyy");
        m_dateTime = workbook_add_format(m_wb);
        format_set_num_format(m_dateTime, "dd/mm/yyyy hh:mm:ss");
    }
    ~Book()
    {
        if (m_wb)
            lxw_workbook_free(m_wb);
    }
    Book(const Book &) = delete;
    Book &operator=(const Book &) = delete;

    // name empty: the library's "SheetN".
    lxw_worksheet *addSheet(const QString &name = {})
    {
        const QByteArray n = name.toUtf8();
        lxw_worksheet *ws = workbook_add_worksheet(m_wb, name.isEmpty() ? nullptr : n.constData());
        if (!ws)
            fail(LXW_ERROR_CREATING_TMPFILE);
        return ws;
    }

    void write(lxw_worksheet *ws, int row, int col, const SheetCell &cell)
    {
        // Rows and columns count from 0, so the limit itself is already outside: with the header
        // in row 0, a sheet takes 1,048,575 records. Checked before the switch so that a row of
        // empty cells fails as well.
        if (row >= LXW_ROW_MAX || col >= LXW_COL_MAX)
            fail(LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE);
        lxw_error e = LXW_NO_ERROR;
        switch (cell.kind) {
        case SheetCell::Kind::Empty:
            return;
        case SheetCell::Kind::Number:
            e = worksheet_write_number(ws, lxw_row_t(row), lxw_col_t(col), cell.number, nullptr);
            break;
        case SheetCell::Kind::Date:
        case SheetCell::Kind::DateTime: {
            // The time stays at midnight for a plain date or an invalid time. Seconds carry the
            // milliseconds as a fraction: 30 s and 250 ms become 30.25.
            lxw_datetime dt{cell.date.year(), cell.date.month(), cell.date.day(), 0, 0, 0};
            if (cell.kind == SheetCell::Kind::DateTime && cell.time.isValid()) {
                dt.hour = cell.time.hour();
                dt.min = cell.time.minute();
                dt.sec = cell.time.second() + cell.time.msec() / 1000.0;
            }
            e = worksheet_write_datetime(ws, lxw_row_t(row), lxw_col_t(col), &dt,
                                         cell.kind == SheetCell::Kind::Date ? m_date : m_dateTime);
            break;
        }
        case SheetCell::Kind::Text: {
            QString t = cell.text;
            // The length counts UTF-16 units, as QString does. The cut comes before the conversion
            // to UTF-8, whose byte count may be larger.
            if (t.size() > kMaxCellText) {
                // Cut where a cell ends, never inside a surrogate pair.
                int n = kMaxCellText;
                if (t.at(n - 1).isHighSurrogate())
                    --n;
                t.truncate(n);
            }
            const QByteArray u = t.toUtf8();
            e = worksheet_write_string(ws, lxw_row_t(row), lxw_col_t(col), u.constData(), nullptr);
            break;
        }
        }
        if (e != LXW_NO_ERROR)
            fail(e);
    }

    void setWidth(lxw_worksheet *ws, int col, double width)
    {
        if (lxw_error e = worksheet_set_column(ws, lxw_col_t(col), lxw_col_t(col), width, nullptr))
            fail(e);
    }

    lxw_workbook *handle() const { return m_wb; }

    void close()
    {
        lxw_workbook *wb = m_wb;
        // workbook_close() frees the workbook even when it fails, so the pointer is cleared first;
        // otherwise the destructor would free it a second time.
        m_wb = nullptr;
        // Must be asked before closing, which may create the file.
        const bool existed = QFile::exists(m_path);
        if (lxw_error e = workbook_close(wb)) {
            // The library may have begun the file before it failed; a file
            // that was there before (perhaps read-only) is not ours to drop.
            if (!existed)
                QFile::remove(m_path);
            fail(e);
        }
    }

private:
    [[noreturn]] void fail(lxw_error e) const
    {
        throw std::runtime_error(QStringLiteral("Não foi possível gravar a planilha \"%1\": %2")
                                     .arg(m_path, QString::fromUtf8(lxw_strerror(e)))
                                     .toStdString());
    }

    QString m_path;
    QByteArray m_file;
    lxw_workbook *m_wb = nullptr;
    lxw_format *m_date = nullptr;
    lxw_format *m_dateTime = nullptr;
};

// The caller takes the fields once and reads them again after each next(), relying on them to
// follow the query's current record. A query that isn't open throws here, before a Book exists.
std::vector<db::Field> fieldsOf(db::Query &query, int count)
{
    if (!query.isActive())
        throw std::runtime_error("A consulta não está aberta");
    std::vector<db::Field> fields;
    fields.reserve(size_t(count));
    for (int i = 0; i < count; ++i)
        fields.push_back(query.field(i));
    return fields;
}

} // namespace

void writeRelatorioWorkbook(db::Query &query, const QString &path, int emptySheets,
                            const std::function<void(int rows)> &rowWritten, WorkbookCharts *charts)
{
    const std::vector<db::Field> fields = fieldsOf(query, query.fieldCount());
    Book book(path);
    lxw_worksheet *ws = book.addSheet(QStringLiteral("Relatório"));
    // Sheets appear in the order they are added: the report, the charts if wanted, then the empty
    // ones.
    lxw_worksheet *chartSheet = charts ? book.addSheet(QStringLiteral("Gráficos")) : nullptr;
    for (int i = 0; i < emptySheets; ++i)
        book.addSheet();
    const int n = int(fields.size());
    for (int c = 0; c < n; ++c)
        book.write(ws, 0, c, SheetCell::ofText(columnDisplayName(fields[size_t(c)].name())));
    // Serves both as the sheet row and as the number of records written so far, so rowWritten gets
    // 1 after the first record.
    int row = 1;
    for (query.first(); !query.eof(); query.next(), ++row) {
        for (int c = 0; c < n; ++c)
            book.write(ws, row, c, relatorioCell(readFieldValue(fields[size_t(c)])));
        // Must run before next(), while the query still stands on the record that went into this
        // row.
        if (charts)
            charts->record(query, row);
        if (rowWritten)
            rowWritten(row);
    }
    // Comes after the loop, when every record has been passed to record(). The names are the same
    // display names as in the header.
    if (charts) {
        QStringList names;
        for (const db::Field &f : fields)
            names << columnDisplayName(f.name());
        writeChartSheet(book.handle(), chartSheet, QStringLiteral("Relatório"), charts->chartSheet(names));
    }
    book.close();
}

void writeParsedWorkbook(db::Query &query, const QString &path, int columns, const QLocale &locale)
{
    // The field count is asked only of an open query; for a closed one the 0 is never used, since
    // fieldsOf() throws.
    const int all = query.isActive() ? query.fieldCount() : 0;
    // Zero, a negative number or more than there are means all columns: of 12 fields, 5 gives 5,
    // while 0 or 20 gives 12.
    const std::vector<db::Field> fields = fieldsOf(query, columns <= 0 || columns > all ? all : columns);
    const int n = int(fields.size());
    Book book(path);
    lxw_worksheet *ws = book.addSheet();
    // Each width starts at the default and is passed through the header and then every non-null
    // value of its column, so the final widths are known only after the last record.
    std::vector<double> widths(size_t(n), kDefaultColumnWidth);
    int row = 1;
    for (query.first(); !query.eof(); query.next(), ++row) {
        // The header belongs to the first record: a query without records leaves the sheet blank.
        if (row == 1) {
            // Rows go out in order, so the header is written whole before the
            // first record; the widths come out as when they alternated.
            for (int c = 0; c < n; ++c) {
                const QString name = columnDisplayName(fields[size_t(c)].name());
                widths[size_t(c)] = widthForHeader(widths[size_t(c)], name);
                book.write(ws, 0, c, SheetCell::ofText(name));
            }
        }
        for (int c = 0; c < n; ++c) {
            const FieldValue v = readFieldValue(fields[size_t(c)], true);
            if (!v.isNull)
                widths[size_t(c)] = widthForValue(widths[size_t(c)], localeFieldText(v, locale));
            book.write(ws, row, c, parsedCell(v, locale));
        }
    }
    // Columns that ended at the default get no width entry of their own. The exact comparison
    // works because an untouched width is still the same constant.
    for (int c = 0; c < n; ++c)
        if (widths[size_t(c)] != kDefaultColumnWidth)
            book.setWidth(ws, c, widths[size_t(c)]);
    book.close();
}

TXlsWorkbook::TXlsWorkbook(QObject *parent) : QObject(parent) { setObjectName(QStringLiteral("XLS")); }

// fileName is read at the moment of the call, so it must be set before; errors from the writer
// pass through to the caller.
void TXlsWorkbook::saveQuery(db::Query &query) { writeRelatorioWorkbook(query, fileName, m_emptySheets); }

} // namespace ardel
