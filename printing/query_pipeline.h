#pragma once

#include "printing/engine/pipeline.h"

#include <QStringList>

#include <optional>

namespace ardel::db {
class Field;
class Query;
} // namespace ardel::db

namespace ardel {

// The exact value of a number field at its query's current row: a numeric
// column by its decimal text, an integer as it is, a float column by the
// server's shortest text of it (its NaN and infinities as 0); never through
// a double. Null, and a field off any row, read as 0. Any other field is
// read from its text and raises std::runtime_error when that is no number.
reportengine::Decimal decimalOf(const db::Field &field);
// The same for a column of the query's current row; a closed or empty query
// (no row at all) reads as 0. An unknown column raises db::DbError.
reportengine::Decimal decimalOf(const db::Query &query, const QString &column);

// A report pipeline over a database query's dataset. It walks the rows the
// query offers (only those passing its local filter when filtered) and
// follows the query's position, which band handlers may also move.
//
// A closed or empty query has no rows and reads every field as null, so its
// fields print blank. While the query is open an unknown field name gives -1;
// while it is closed any name is accepted, and one the query lacks once open
// raises db::DbError on reading. The query must outlive the pipeline.
class QueryPipeline : public reportengine::Pipeline
{
public:
    explicit QueryPipeline(db::Query &query);

    db::Query &query() const { return m_query; }

    int recordCount() const override;
    int recordIndex() const override;
    void moveTo(int index) override;
    // Over a forward-only query (db::Query::setForwardOnly).
    bool streaming() const override;
    int fieldIndex(const QString &name) const override;
    reportengine::FieldKind fieldKind(int field) const override;
    bool isNull(int field) const override;
    QString text(int field) const override;
    reportengine::Decimal number(int field) const override;
    QDateTime dateTime(int field) const override;
    QByteArray bytes(int field) const override;
    using Pipeline::bytes;
    using Pipeline::dateTime;
    using Pipeline::isNull;
    using Pipeline::number;
    using Pipeline::text;

private:
    // Indices from here on name fields asked for while the query was closed.
    static constexpr int kUnresolved = 1 << 20;

    bool onRow() const;
    // The field at the current row; nothing off a row.
    std::optional<db::Field> current(int field) const;

    db::Query &m_query;
    mutable QStringList m_unresolved;
};

} // namespace ardel
