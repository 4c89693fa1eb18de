/*
 * Packs the rows of query results into large character chunks, one record per row. A record is a
 * table of 32-bit offsets, one per column plus an end mark, followed by the cells, each closed by
 * a NUL. The row list points straight into the chunks, so reset() drops both together and sets the
 * column count append() relies on.
 */
#include "session/db/db_p.h"

#include <cstring>

namespace ardel::db {

namespace {
constexpr size_t ChunkSize = size_t(1) << 20;
} // namespace

void RowStore::reset(int columns)
{
    m_cols = columns;
    m_rows.clear();
    m_rows.shrink_to_fit();
    m_chunks.clear();
    m_cur = nullptr;
    m_left = 0;
    m_chunkBytes = 0;
}

char *RowStore::allocate(size_t n)
{
    n = (n + 3) & ~size_t(3); // keeps the next record's offsets aligned
    if (n > m_left) {
        // A record above a quarter of ChunkSize (256 KiB) gets a chunk of exactly its own size.
        const size_t size = n > ChunkSize / 4 ? n : ChunkSize;
        m_chunks.emplace_back(new char[size]);
        m_cur = m_chunks.back().get();
        m_left = size;
        m_chunkBytes += size;
    }
    char *p = m_cur;
    m_cur += n;
    m_left -= n;
    return p;
}

void RowStore::append(const PGresult *res, int row)
{
    const size_t head = sizeof(uint32_t) * size_t(m_cols + 1);
    size_t total = head;
    for (int c = 0; c < m_cols; ++c)
        total += size_t(PQgetlength(res, row, c)) + 1;
    // An offset shares its 32 bits with NullBit, so the record has to end below that bit.
    if (total >= NullBit)
        throwDbError(QStringLiteral("Linha grande demais para o conjunto de dados"));
    char *rec = allocate(total);
    auto *off = reinterpret_cast<uint32_t *>(rec);
    uint32_t at = uint32_t(head);
    for (int c = 0; c < m_cols; ++c) {
        const int len = PQgetlength(res, row, c);
        const bool null = PQgetisnull(res, row, c);
        // For two columns holding "ab" and NULL the cells start at 12, so the table reads 12, 15 |
        // NullBit, 16.
        off[c] = at | (null ? NullBit : 0u);
        if (len > 0)
            std::memcpy(rec + at, PQgetvalue(res, row, c), size_t(len));
        rec[at + uint32_t(len)] = '\0';
        at += uint32_t(len) + 1;
    }
    off[m_cols] = at;
    m_rows.push_back(rec);
}

void RowStore::appendCopy(const RowStore &from, int row)
{
    // The end mark is the record's size, and offsets count from the record's start, so a plain
    // byte copy stays valid.
    const size_t total = from.offsets(row)[from.m_cols] & ~NullBit;
    char *rec = allocate(total);
    std::memcpy(rec, from.m_rows[size_t(row)], total);
    m_rows.push_back(rec);
}

} // namespace ardel::db
