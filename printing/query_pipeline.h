#pragma once

#include "printing/engine/pipeline.h"

namespace ardel {

namespace db {
class Query;
}

// A report pipeline over a database query's dataset. It walks the rows the
// query offers (only those passing its local filter when filtered) and
// follows the query's position, which band handlers may also move.
class QueryPipeline : public reportengine::Pipeline
{
public:
    explicit QueryPipeline(db::Query &query);

    db::Query &query() const { return m_query; }

    int recordCount() const override;
    int recordIndex() const override;
    void moveTo(int index) override;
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
    bool onRow() const;
    db::Query &m_query;
};

} // namespace ardel
