// Forward-only reading: a server-side cursor read in blocks, only the current
// block held.

#include "session/db/db_p.h"
#include "session/db/result_p.h"

#include <algorithm>
#include <atomic>

namespace ardel::db {

namespace {
// Shared by all queries, so two cursors open on one connection get different names.
std::atomic<int> g_cursorSerial{0};

// A statement of the cursor's own; false with the failure when it failed.
bool cursorStatement(PGconn *c, const QByteArray &sql, Failure *failure = nullptr)
{
    ResultGuard g{PQexec(c, sql.constData())};
    const auto st = PQresultStatus(g.r);
    if (st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK)
        return true;
    if (failure)
        *failure = failureOf(c, g.r);
    return false;
}
} // namespace

// Declares the cursor and reads its first block, so columns and rows are filled on return. A
// cursor needs a transaction: an idle connection gets one of its own here, while a transaction
// already open is used and left for its owner to end.
void QueryPrivate::openCursor(PGconn *c, const std::vector<unsigned> &types, const std::vector<const char *> &values,
                              const QString &statement)
{
    columns.clear();
    edits.clear();
    rows.reset(0);
    base = 0;
    exhausted = false;
    Failure f;
    ownTransaction = PQtransactionStatus(c) == PQTRANS_IDLE;
    if (ownTransaction && !localSettings.empty()) {
        try {
            beginOwnTransaction(c, statement);
        } catch (...) {
            ownTransaction = false;
            throw;
        }
    } else if (ownTransaction && !cursorStatement(c, "BEGIN", &f)) {
        ownTransaction = false;
        raiseFailure(c, f, statement);
    }
    // Planned for the whole result, as open() would read it, not for its
    // first rows (the planner's default for cursors).
    if (!cursorStatement(c, "SET LOCAL cursor_tuple_fraction = 1", &f)) {
        if (ownTransaction)
            cursorStatement(c, "ROLLBACK");
        ownTransaction = false;
        raiseFailure(c, f, statement);
    }
    cursorName = "ardel_cursor_" + QByteArray::number(++g_cursorSerial);
    const QByteArray text = "DECLARE " + cursorName + " NO SCROLL CURSOR FOR " + pgText.toUtf8();
    ResultGuard g{PQexecParams(c, text.constData(), int(values.size()), types.data(), values.data(), nullptr,
                               nullptr, 0)};
    if (PQresultStatus(g.r) != PGRES_COMMAND_OK) {
        // Taken before the ROLLBACK, which would replace the connection's error text.
        f = failureOf(c, g.r);
        if (ownTransaction)
            cursorStatement(c, "ROLLBACK");
        ownTransaction = false;
        raiseFailure(c, f, statement);
    }
    // Set before the first fetch, because fetchBlock() and closeCursor() send nothing without it.
    cursorConn = c;
    rowsAffected = 0;
    const char *ds = PQparameterStatus(c, "DateStyle");
    dateStyle = QString::fromLatin1(ds ? ds : "ISO, MDY");
    try {
        fetchBlock(0);
    } catch (...) {
        closeCursor();
        columns.clear();
        rows.reset(0);
        throw;
    }
}

// Replaces the held rows with those from absolute row keepFrom on, plus the next block. With
// blockSize 1000 and rows 0 to 999 held, fetchBlock(998) keeps two rows and ends with base 998 and
// 1002 rows.
void QueryPrivate::fetchBlock(int keepFrom)
{
    if (!cursorConn || exhausted)
        return;
    PGconn *c = cursorConn;
    const QByteArray sqlText = "FETCH FORWARD " + QByteArray::number(blockSize) + " FROM " + cursorName;
    ResultGuard g{PQexec(c, sqlText.constData())};
    if (PQresultStatus(g.r) != PGRES_TUPLES_OK) {
        const Failure f = failureOf(c, g.r);
        // Stops the loops in seek() and readAhead() from fetching again after a failure.
        exhausted = true;
        raiseFailure(c, f, sql.join(u'\n'));
    }
    const int n = PQntuples(g.r);
    if (columns.empty()) {
        const int nf = PQnfields(g.r);
        columns.resize(size_t(nf));
        for (int i = 0; i < nf; ++i) {
            columns[size_t(i)].name = QString::fromUtf8(PQfname(g.r, i));
            columns[size_t(i)].oid = PQftype(g.r, i);
            columns[size_t(i)].type = fieldTypeOf(PQftype(g.r, i));
        }
        rows.reset(nf);
    }
    RowStore next;
    next.reset(int(columns.size()));
    keepFrom = std::clamp(keepFrom, base, base + rows.size());
    for (int r = keepFrom - base; r < rows.size(); ++r)
        next.appendCopy(rows, r);
    for (int r = 0; r < n; ++r)
        next.append(g.r, r);
    rows = std::move(next);
    base = keepFrom;
    // Edits are keyed by the held rows' places, which just moved.
    edits.clear();
    rowsAffected += n;
    connection().d->rowsRead.fetch_add(n, std::memory_order_relaxed);
    // A short block means the end: 2500 rows come as 1000, 1000 and 500. With exactly 2000 rows, a
    // third, empty fetch finds it.
    if (n < blockSize) {
        exhausted = true;
        // Every row is read: the transaction need not stay open.
        closeCursor();
    }
}

void QueryPrivate::closeCursor()
{
    // Cleared first, so a second call returns at once.
    PGconn *c = cursorConn;
    cursorConn = nullptr;
    exhausted = true;
    if (!c || PQstatus(c) != CONNECTION_OK)
        return;
    // A failed transaction accepts nothing but its end, so CLOSE would fail too. If the
    // transaction is not our own, nothing is sent and its owner rolls it back.
    if (PQtransactionStatus(c) == PQTRANS_INERROR) {
        if (ownTransaction)
            cursorStatement(c, "ROLLBACK");
    } else {
        cursorStatement(c, "CLOSE " + cursorName);
        if (ownTransaction)
            cursorStatement(c, "COMMIT");
    }
    ownTransaction = false;
}

// Each round keeps just the last held row, so rows passed on the way are dropped: with 0 to 999
// held and blocks of 1000, seek(1500) fetches once and then holds 999 to 1999.
void QueryPrivate::seek(int index)
{
    while (!exhausted && index > base + rows.size() - 1)
        fetchBlock(std::max(base, base + rows.size() - 1));
}

// Fetches once pos reaches the last held row, so it is known whether another row follows. The row
// before pos is kept as well.
void QueryPrivate::readAhead()
{
    while (!exhausted && pos >= base + rows.size() - 1)
        fetchBlock(std::max(base, pos - 1));
}

} // namespace ardel::db
