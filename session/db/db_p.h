#pragma once

// Internals of the database layer; not for use outside session/db.

#include "session/db/connection.h"
#include "session/db/dberror.h"
#include "session/db/query.h"

#include <libpq-fe.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace ardel::db {

class Filter;

class ConnectionPrivate
{
public:
    QString name;
    QStringList params;
    Connection::AfterConnect afterConnect;
    PGconn *conn = nullptr;
    bool adopted = false;
    std::vector<QueryPrivate *> openQueries;
    std::atomic<qint64> rowsRead{0};

    Connection *loginLike = nullptr;

    void login();
    void loginAs(Connection &other);
    void runAfterConnect(Connection &self);
};

// Rows as records in large chunks: per row one pointer; per record the
// column offsets (the high bit marks null) followed by the values' text, each
// with a terminating NUL. No per-cell allocation. A forward-only reader can
// drop whole chunks behind it.
class RowStore
{
public:
    static constexpr uint32_t NullBit = 0x80000000u;

    void reset(int columns);
    int columns() const { return m_cols; }
    int size() const { return int(m_rows.size()); }
    // Appends a row from a libpq result row.
    void append(const PGresult *res, int row);
    bool isNull(int row, int col) const { return offsets(row)[col] & NullBit; }
    const char *value(int row, int col) const
    {
        const uint32_t *o = offsets(row);
        return reinterpret_cast<const char *>(m_rows[row]) + (o[col] & ~NullBit);
    }
    int length(int row, int col) const
    {
        const uint32_t *o = offsets(row);
        return int((o[col + 1] & ~NullBit) - (o[col] & ~NullBit)) - 1;
    }
    size_t bytes() const { return m_chunkBytes + m_rows.capacity() * sizeof(void *); }
    // Appends a copy of another store's row (same columns).
    void appendCopy(const RowStore &from, int row);

private:
    const uint32_t *offsets(int row) const { return reinterpret_cast<const uint32_t *>(m_rows[row]); }
    char *allocate(size_t n);

    int m_cols = 0;
    std::vector<const void *> m_rows;
    std::vector<std::unique_ptr<char[]>> m_chunks;
    char *m_cur = nullptr;
    size_t m_left = 0;
    size_t m_chunkBytes = 0;
};

struct Column
{
    QString name;
    unsigned oid = 0;
    FieldType type = FieldType::String;
};

class QueryPrivate
{
public:
    explicit QueryPrivate(Query *q) : q(q) {}
    Query *q;
    QString dbName;
    Connection *fixed = nullptr; // set when built on a Connection directly
    Connection *openOn = nullptr;
    QStringList sql;
    bool parsed = false;
    QString pgText;
    std::vector<std::unique_ptr<Param>> params;
    bool active = false;
    int rowsAffected = 0;
    std::vector<std::pair<QString, QString>> localSettings;
    // Begins the read-only transaction of localSettings when c is in none;
    // true when it did.
    bool beginOwnTransaction(PGconn *c, const QString &statement);

    std::vector<Column> columns;
    RowStore rows;
    // Cached edits by (row, column); nullopt is an edited null.
    std::map<std::pair<int, int>, std::optional<QByteArray>> edits;
    QString dateStyle;

    // Forward-only reading: rows [base, base + rows.size()) are held; the
    // cursor is open until the rows run out.
    bool forwardOnly = false;
    int blockSize = 1000;
    int base = 0;
    bool exhausted = true;
    QByteArray cursorName;
    PGconn *cursorConn = nullptr;
    bool ownTransaction = false;
    void openCursor(PGconn *c, const std::vector<unsigned> &types, const std::vector<const char *> &values,
                    const QString &statement);
    void fetchBlock(int keepFrom);
    void closeCursor();
    // Reads on until row index (0-based, absolute) is held or the rows end.
    void seek(int index);
    // Keeps the row after pos read while more remain.
    void readAhead();

    // Visible rows when filtered.
    QString filterText;
    bool filtered = false;
    std::vector<int> visible;
    int pos = 0; // index among visible rows
    bool bof = true;
    bool eof = true;

    void parse();
    Connection &connection();
    void detach();
    int visibleCount() const { return filtered ? int(visible.size()) : base + rows.size(); }
    int currentRow() const;
    void applyFilter();
    void requireRow() const;

    // Cell text of the current row (edits applied); null -> nullptr.
    const char *cell(int col, int *len = nullptr) const;
    const char *cellAt(int row, int col, int *len = nullptr) const;
    FieldType columnType(int col) const { return columns[col].type; }
};

// Value text as libpq takes and gives it (values.cpp).
FieldType fieldTypeOf(unsigned oid);
bool isNumericOid(unsigned oid);
// Reads the server's date/timestamp text under its DateStyle.
QDate parseServerDate(const char *s, const QString &dateStyle);
QDateTime parseServerDateTime(const char *s, const QString &dateStyle);
// Shortest text that reads back as the same double.
QByteArray doubleText(double v);
// Number cells; text that is no number raises DbError.
double parseDouble(const char *s, int len);
qint64 parseInteger(const char *s, int len);
// Exact fixed point with four decimals from a decimal text.
qint64 decimalToCurrency(const char *s, int len);
// Numeric text without trailing fractional zeros ("12.50" -> "12.5").
QString trimDecimal(const char *s, int len);
// dd/mm/yyyy, with " hh:mm:ss" unless the time is midnight.
QString shortDateTime(const QDateTime &dt);

// Local filter expression.
class Filter
{
public:
    explicit Filter(const QString &text, const QueryPrivate &q);
    ~Filter();
    bool matches(int row) const;
    struct Node;

private:
    std::unique_ptr<Node> m_root;
    const QueryPrivate &m_q;
};

} // namespace ardel::db
