// The local filter of a query: any expression over a small result with a
// column of each kind, nulls included.

#include "session/db/db_p.h"

#include <libpq-fe.h>

#include <cstdint>
#include <cstdlib>

using namespace ardel::db;

namespace {

// Builds the table on the first call and hands the same object to every later run. It is never
// deleted, so it lives as long as the process.
QueryPrivate &result()
{
    static QueryPrivate *q = [] {
        auto *d = new QueryPrivate(nullptr);
        const struct { const char *name; FieldType type; } cols[] = {
            {"id", FieldType::Integer},  {"valor", FieldType::Float},      {"nome", FieldType::String},
            {"dia", FieldType::Date},    {"quando", FieldType::DateTime}, {"ativo", FieldType::Boolean},
        };
        // A null pointer stands for an SQL null and "" for an empty string; the third row holds
        // both, so a filter meets the two cases side by side.
        const char *rows[][6] = {
            {"1", "10.50", "Parafuso", "02/12/2026", "2026-12-02 17:30:00", "t"},
            {"2", "-3", "O'Brien", "31/01/2026", "2026-01-31 00:00:00", "f"},
            {"3", nullptr, "", nullptr, nullptr, nullptr},
            {"+4", "1e300", "ÇÃO", "01/01/0001", "9999-12-31 23:59:59", "t"},
        };
        // No connection is needed: libpq builds the result in memory. The columns must be set
        // before values can be stored, and the rows are added in ascending order, since PQsetvalue
        // accepts at most the row just past the last one.
        PGresult *r = PQmakeEmptyPGresult(nullptr, PGRES_TUPLES_OK);
        PGresAttDesc att[6] = {};
        for (int c = 0; c < 6; ++c) {
            att[c].name = const_cast<char *>(cols[c].name);
            att[c].typlen = -1;
            att[c].atttypmod = -1;
            d->columns.push_back({QString::fromLatin1(cols[c].name), 0, cols[c].type});
        }
        PQsetResultAttrs(r, 6, att);
        for (int row = 0; row < 4; ++row)
            for (int c = 0; c < 6; ++c)
                PQsetvalue(r, row, c, const_cast<char *>(rows[row][c]), rows[row][c] ? int(strlen(rows[row][c])) : -1);
        d->rows.reset(6);
        for (int row = 0; row < 4; ++row)
            d->rows.append(r, row);
        // Released only after the rows have been appended from it.
        PQclear(r);
        d->dateStyle = QStringLiteral("ISO, DMY");
        // One cached edit, as a search form leaves its ticks.
        d->edits[{2, 0}] = QByteArray("7");
        return d;
    }();
    return *q;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QueryPrivate &q = result();
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        // Building the filter and matching a row share one try block, so a DbError from either
        // ends the run quietly. Another exception type would escape and stop the fuzzer.
        Filter f(text, q);
        for (int row = 0; row < q.rows.size(); ++row)
            (void)f.matches(row);
    } catch (const DbError &) {
        // a refused expression is an answer
    }
    return 0;
}
