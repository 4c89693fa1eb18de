/*
 * Writes the records of a query into an .xlsx file, then reads the file back to see that it is
 * whole. Book owns the library's workbook: sheets are added first, cells follow by ascending rows,
 * and close() writes the file and hands it to workbookDamage with the count of rows that hold a
 * cell. workbookDamage walks the zip's directory and streams the parts through PartScan, which
 * gathers size, checksum, rows and both ends. The two writers differ in how they type cells, in
 * column widths and in charts. A Book destroyed by an exception before close() frees the workbook
 * unwritten.
 */
#include "printing/export/xlsx_export.h"

#include "printing/export/export_logic.h"
#include "printing/export/xlsx_charts.h"
#include "session/db/query.h"

#include <QFile>
#include <QFileInfo>

#include <xlsxwriter.h>
#include <zlib.h>

#include <stdexcept>
#include <vector>

namespace ardel {

namespace {

// One workbook being written. Dropped without close(), it is freed without
// writing anything at its path.
class Book
{
public:
    // The encoded names are members so that the pointers given to the library stay valid while the
    // workbook exists.
    explicit Book(const QString &path)
        : m_path(path), m_file(QFile::encodeName(path)),
          m_scratch(QFile::encodeName(QFileInfo(path).absolutePath()))
    {
        lxw_workbook_options options{};
        // In this mode a row goes out to the scratch file once a later row begins, and cells can
        // no longer be added to it: callers must write rows in ascending order.
        options.constant_memory = LXW_TRUE;
        // The library's scratch files go beside the workbook, not to the
        // temporary folder: a full /tmp must not cut a workbook that has
        // room where it goes. (They are unlinked as soon as they are open.)
        options.tmpdir = m_scratch.data();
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
        // Null after close(), which has already used up the workbook.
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
        // Null comes back without an error code. In constant-memory mode a sheet needs a scratch
        // file of its own, so that failure is the one reported.
        if (!ws)
            fail(LXW_ERROR_CREATING_TMPFILE);
        return ws;
    }

    // Also counts the rows that close() checks. The count compares with just the last row seen, so
    // the cells of a row must come together: rows 0, 0, 1, 1 count as 2, but 0, 1, 0 would count
    // as 3. It does not tell sheets apart, so the other sheets must not be filled through here.
    void write(lxw_worksheet *ws, int row, int col, const SheetCell &cell)
    {
        // Tested before the casts below: lxw_col_t has 16 bits, so column 65536 would wrap to
        // column 0.
        if (row >= LXW_ROW_MAX || col >= LXW_COL_MAX)
            fail(LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE);
        lxw_error e = LXW_NO_ERROR;
        if (cell.kind != SheetCell::Kind::Empty && row != m_lastRow) {
            // Only rows with a cell become rows of the sheet.
            m_lastRow = row;
            ++m_rows;
        }
        switch (cell.kind) {
        case SheetCell::Kind::Empty:
            return;
        case SheetCell::Kind::Number:
            e = worksheet_write_number(ws, lxw_row_t(row), lxw_col_t(col), cell.number, nullptr);
            break;
        case SheetCell::Kind::Date:
        case SheetCell::Kind::DateTime: {
            lxw_datetime dt{cell.date.year(), cell.date.month(), cell.date.day(), 0, 0, 0};
            // A DateTime without a valid time is written as midnight.
            if (cell.kind == SheetCell::Kind::DateTime && cell.time.isValid()) {
                dt.hour = cell.time.hour();
                dt.min = cell.time.minute();
                // The library takes seconds with a fraction: 30 s and 250 ms become 30.25.
                dt.sec = cell.time.second() + cell.time.msec() / 1000.0;
            }
            e = worksheet_write_datetime(ws, lxw_row_t(row), lxw_col_t(col), &dt,
                                         cell.kind == SheetCell::Kind::Date ? m_date : m_dateTime);
            break;
        }
        case SheetCell::Kind::Text: {
            QString t = cell.text;
            if (t.size() > kMaxCellText) {
                // Cut where a cell ends, never inside a surrogate pair.
                int n = kMaxCellText;
                // The partner of a high surrogate in the last kept place lies just past the cut,
                // so both go and the text ends one unit shorter.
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

    // The library keeps widths apart from the rows, so they can still be set after the last row
    // has gone out.
    void setWidth(lxw_worksheet *ws, int col, double width)
    {
        if (lxw_error e = worksheet_set_column(ws, lxw_col_t(col), lxw_col_t(col), width, nullptr))
            fail(e);
    }

    lxw_workbook *handle() const { return m_wb; }

    // To be called once, as the last step: the workbook is gone afterwards, whether this returns
    // or throws.
    void close()
    {
        // workbook_close frees the workbook even when it fails, so the member is cleared first.
        // Otherwise the destructor would free it again after the throw.
        lxw_workbook *wb = m_wb;
        m_wb = nullptr;
        // Must be asked before the library creates the file; afterwards the answer would be yes
        // either way.
        const bool existed = QFile::exists(m_path);
        if (lxw_error e = workbook_close(wb)) {
            // The library may have begun the file before it failed; a file
            // that was there before (perhaps read-only) is not ours to drop.
            if (!existed)
                QFile::remove(m_path);
            fail(e);
        }
        // The library does not check the writes of its scratch files: read
        // the file back before calling it written.
        const QString damage = workbookDamage(m_path, m_rows);
        if (!damage.isEmpty()) {
            if (!existed)
                QFile::remove(m_path);
            throw std::runtime_error(QStringLiteral("Não foi possível gravar a planilha \"%1\": a planilha ficou incompleta (%2)")
                                         .arg(m_path, damage)
                                         .toStdString());
        }
    }

private:
    [[noreturn]] void fail(lxw_error e) const
    {
        // Both values go in through one arg call, so a "%2" inside the path is not taken for a
        // placeholder.
        throw std::runtime_error(QStringLiteral("Não foi possível gravar a planilha \"%1\": %2")
                                     .arg(m_path, QString::fromUtf8(lxw_strerror(e)))
                                     .toStdString());
    }

    QString m_path;
    QByteArray m_file, m_scratch;
    lxw_workbook *m_wb = nullptr;
    int m_lastRow = -1, m_rows = 0; // rows of the first sheet that hold a cell
    lxw_format *m_date = nullptr;
    lxw_format *m_dateTime = nullptr;
};

// Little-endian reads byte by byte, whatever the machine's byte order and alignment. The bytes 50
// 4b 05 06 give 0x4b50 | 0x0605 << 16 = 0x06054b50.
quint32 le16(const uchar *p) { return quint32(p[0]) | quint32(p[1]) << 8; }
quint32 le32(const uchar *p) { return le16(p) | le16(p + 2) << 16; }

// One part of the zip inflated as it streams by: its size, checksum, the
// rows it holds and enough of its ends to see its root element closed.
struct PartScan
{
    qint64 size = 0;
    uLong crc = crc32(0, nullptr, 0);
    qint64 rows = 0;
    QByteArray head, tail;

    void feed(const char *data, qint64 n)
    {
        if (n <= 0)
            return;
        crc = crc32_z(crc, reinterpret_cast<const Bytef *>(data), size_t(n));
        size += n;
        if (head.size() < 512)
            head += QByteArray(data, qMin<qint64>(n, 512 - head.size()));
        const QByteArrayView piece(data, n);
        // The space keeps out longer tag names such as "<rowBreaks". A piece ending in "<ro"
        // followed by one starting with "w r=" holds no match by itself; the joined ends counted
        // next do.
        rows += piece.count("<row ");
        // A tag across two pieces: the four bytes before cannot hold one.
        rows += (tail.right(4) + piece.first(qMin<qint64>(n, 4)).toByteArray()).count("<row ");
        // A short piece is joined to the old tail, so a tag spread over several small pieces is
        // still found.
        tail = n >= 64 ? piece.last(64).toByteArray() : (tail + piece.toByteArray()).right(64);
    }

    // The first element after the declaration is closed at the end.
    bool rootClosed() const
    {
        qsizetype at = 0;
        if (head.startsWith("<?")) {
            at = head.indexOf("?>");
            if (at < 0)
                return false;
            at += 2;
        }
        at = head.indexOf('<', at);
        if (at < 0)
            return false;
        qsizetype end = at + 1;
        while (end < head.size() && !QByteArrayView(" \t\r\n/>").contains(head[end]))
            ++end;
        // With a root that opens as "<worksheet xmlns=", the name stops at the space and the tail
        // has to end with "</worksheet>".
        const QByteArray name = head.mid(at + 1, end - at - 1);
        const QByteArray last = tail.trimmed();
        return !name.isEmpty() && (last.endsWith("</" + name + '>') || last.endsWith("/>"));
    }
};

} // namespace

// Returns the first fault found, as text that close() puts into its message. The end record is
// checked before the directory it points to, and the directory entry before the part.
QString workbookDamage(const QString &path, int firstSheetRows)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("o arquivo não pode ser lido: %1").arg(f.errorString());
    const qint64 fileSize = f.size();

    // The end of the central directory closes the file; the library writes
    // no comment after it.
    if (fileSize < 22 || !f.seek(fileSize - 22))
        return QStringLiteral("o arquivo terminou antes do fim");
    const QByteArray endRecord = f.read(22);
    const auto *e = reinterpret_cast<const uchar *>(endRecord.constData());
    if (endRecord.size() != 22 || le32(e) != 0x06054b50)
        return QStringLiteral("o arquivo terminou antes do fim");
    const quint32 entries = le16(e + 10), dirSize = le32(e + 12), dirAt = le32(e + 16);
    // The directory must reach exactly to the end record: 500 bytes at 9500 fit a file of 10022,
    // as 9500 + 500 = 10022 - 22. The sum is taken in 64 bits so that it cannot wrap.
    if (qint64(dirAt) + dirSize != fileSize - 22 || !f.seek(dirAt))
        return QStringLiteral("o índice do arquivo não fecha");
    const QByteArray dir = f.read(dirSize);
    if (dir.size() != qsizetype(dirSize))
        return QStringLiteral("o índice do arquivo não fecha");

    // The library numbers the sheet files in the order they were added, so both writers must add
    // the data sheet first.
    const QByteArray sheet = "xl/worksheets/sheet1.xml";
    bool sheetSeen = false;
    qsizetype at = 0;
    for (quint32 i = 0; i < entries; ++i) {
        const auto *c = reinterpret_cast<const uchar *>(dir.constData()) + at;
        // The length is tested first, so that the signature is not read past the end of the
        // directory.
        if (at + 46 > dir.size() || le32(c) != 0x02014b50)
            return QStringLiteral("o índice do arquivo não fecha");
        const quint32 method = le16(c + 10), crc = le32(c + 16), packed = le32(c + 20), size = le32(c + 24),
                      nameLen = le16(c + 28), extraLen = le16(c + 30), commentLen = le16(c + 32),
                      local = le32(c + 42);
        const QByteArray name = dir.mid(at + 46, nameLen);
        at += 46 + nameLen + extraLen + commentLen;
        const QString part = QString::fromUtf8(name);

        // The data begins after the local header's own name and extra field, whose lengths may
        // differ from the directory's. A header at 1000 with a 24-byte name and no extra field
        // puts it at 1000 + 30 + 24 = 1054.
        uchar lh[30];
        if (!f.seek(local) || f.read(reinterpret_cast<char *>(lh), 30) != 30 || le32(lh) != 0x04034b50
            || !f.seek(qint64(local) + 30 + le16(lh + 26) + le16(lh + 28)))
            return QStringLiteral("%1: a parte não está no arquivo").arg(part);

        PartScan scan;
        if (method == 0) {
            QByteArray data = f.read(packed);
            if (data.size() != qsizetype(packed))
                return QStringLiteral("%1: a parte está cortada").arg(part);
            scan.feed(data.constData(), data.size());
        } else if (method == Z_DEFLATED) {
            z_stream z{};
            // Negative window bits select raw deflate, the form zip parts have, without zlib's
            // header and trailer.
            if (inflateInit2(&z, -MAX_WBITS) != Z_OK)
                return QStringLiteral("%1: a parte não pode ser lida").arg(part);
            // Frees inflate's state on every way out of this branch, the early returns included.
            struct End
            {
                z_stream &z;
                ~End() { inflateEnd(&z); }
            } end{z};
            std::vector<char> out(1 << 18);
            QByteArray in;
            // Keeps the reads inside this part's packed bytes. Running out of them before the
            // stream ends means the part is cut.
            qint64 left = packed;
            int r = Z_OK;
            while (r != Z_STREAM_END) {
                if (z.avail_in == 0) {
                    in = f.read(qMin<qint64>(left, 1 << 16));
                    left -= in.size();
                    if (in.isEmpty())
                        return QStringLiteral("%1: a parte está cortada").arg(part);
                    z.next_in = reinterpret_cast<Bytef *>(in.data());
                    z.avail_in = uInt(in.size());
                }
                // Goes round again while the output buffer comes back full, as inflate may hold
                // more.
                do {
                    z.next_out = reinterpret_cast<Bytef *>(out.data());
                    z.avail_out = uInt(out.size());
                    r = inflate(&z, Z_NO_FLUSH);
                    // Z_BUF_ERROR means no progress was possible, not bad data. It comes when the
                    // output filled up exactly as the input ran out; the outer loop then reads on.
                    if (r != Z_OK && r != Z_STREAM_END && r != Z_BUF_ERROR)
                        return QStringLiteral("%1: a parte está danificada").arg(part);
                    scan.feed(out.data(), qint64(out.size() - z.avail_out));
                } while (z.avail_out == 0 && r != Z_STREAM_END);
            }
        } else {
            return QStringLiteral("%1: compressão desconhecida").arg(part);
        }
        if (scan.size != qint64(size) || scan.crc != crc)
            return QStringLiteral("%1: a parte está danificada").arg(part);
        // A part cut short before it was zipped still matches its own size and checksum, so the
        // missing closing tag is what gives it away.
        if ((name.endsWith(".xml") || name.endsWith(".rels")) && !scan.rootClosed())
            return QStringLiteral("%1: a parte está cortada").arg(part);
        if (name == sheet) {
            sheetSeen = true;
            // Rows lost before zipping leave the checksum matching too, hence the count: a header
            // and 10 records with cells must give 11.
            if (firstSheetRows >= 0 && scan.rows != firstSheetRows)
                return QStringLiteral("%1: %2 de %3 linhas").arg(part).arg(scan.rows).arg(firstSheetRows);
        }
    }
    // The entries must fill the directory exactly; leftover bytes and lengths that run past its
    // end both show here.
    if (at != dir.size())
        return QStringLiteral("o índice do arquivo não fecha");
    if (!sheetSeen)
        return QStringLiteral("a primeira planilha não está no arquivo");
    return {};
}

namespace {

// The fields are taken once and read again at each record as the query moves. Both writers call
// this before making a Book, so a closed query fails before a workbook is begun.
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
    lxw_worksheet *chartSheet = charts ? book.addSheet(QStringLiteral("Gráficos")) : nullptr;
    for (int i = 0; i < emptySheets; ++i)
        book.addSheet();
    const int n = int(fields.size());
    for (int c = 0; c < n; ++c)
        book.write(ws, 0, c, SheetCell::ofText(columnDisplayName(fields[size_t(c)].name())));
    // With the header on row 0, a record's row is also the number of records written so far: the
    // third is on row 3 and rowWritten gets 3.
    int row = 1;
    for (query.first(); !query.eof(); query.next(), ++row) {
        for (int c = 0; c < n; ++c)
            book.write(ws, row, c, relatorioCell(readFieldValue(fields[size_t(c)])));
        // Must run before query.next(), while the query still stands on this record.
        if (charts)
            charts->record(query, row);
        if (rowWritten)
            rowWritten(row);
    }
    if (charts) {
        QStringList names;
        for (const db::Field &f : fields)
            names << columnDisplayName(f.name());
        // Has to come before close(), which frees the workbook. These cells bypass Book::write and
        // so stay out of the row count.
        writeChartSheet(book.handle(), chartSheet, QStringLiteral("Relatório"), charts->chartSheet(names));
    }
    book.close();
}

void writeParsedWorkbook(db::Query &query, const QString &path, int columns, const QLocale &locale)
{
    // A closed query counts as 0 fields here and makes fieldsOf throw. With 5 fields, `columns` 3
    // gives 3, while 0 or 9 gives 5.
    const int all = query.isActive() ? query.fieldCount() : 0;
    const std::vector<db::Field> fields = fieldsOf(query, columns <= 0 || columns > all ? all : columns);
    const int n = int(fields.size());
    Book book(path);
    lxw_worksheet *ws = book.addSheet();
    std::vector<double> widths(size_t(n), kDefaultColumnWidth);
    int row = 1;
    for (query.first(); !query.eof(); query.next(), ++row) {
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
            // A null leaves the column's width as it was.
            if (!v.isNull)
                widths[size_t(c)] = widthForValue(widths[size_t(c)], localeFieldText(v, locale));
            book.write(ws, row, c, parsedCell(v, locale));
        }
    }
    // An untouched width is still the very same constant, so comparing doubles for equality works.
    // After an empty query no width is set.
    for (int c = 0; c < n; ++c)
        if (widths[size_t(c)] != kDefaultColumnWidth)
            book.setWidth(ws, c, widths[size_t(c)]);
    book.close();
}

TXlsWorkbook::TXlsWorkbook(QObject *parent) : QObject(parent) { setObjectName(QStringLiteral("XLS")); }

// The count of empty sheets is left alone, so saving again gives the same sheet list.
void TXlsWorkbook::saveQuery(db::Query &query) { writeRelatorioWorkbook(query, fileName, m_emptySheets); }

} // namespace ardel
