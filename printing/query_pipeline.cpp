/*
 * Lets the report engine read a database query as a pipeline of rows and typed fields. No row is
 * copied or cached: position and values come from the query at each call, so a handler that moves
 * the query moves the report with it. Reads go through current(), which yields nothing off a row,
 * and each reader turns that into its own blank value. Numbers pass through decimalOf, so printed
 * text and computed values agree.
 */
#include "printing/query_pipeline.h"

#include "session/db/query.h"

#include <algorithm>

namespace ardel {

using db::FieldType;
using reportengine::Decimal;
using reportengine::FieldKind;

Decimal decimalOf(const db::Field &f)
{
    // Null is settled before the type is looked at, so a null text column gives 0 and does not
    // raise in fromString.
    if (f.isNull())
        return {};
    switch (f.type()) {
    case FieldType::Integer:
        return Decimal(f.asInteger());
    case FieldType::Float: {
        if (f.isNumeric())
            return Decimal::fromString(f.asDecimal());
        // float8 text: the shortest digits that read back as the value.
        Decimal d;
        // parse reports failure instead of raising, which is how a NaN or infinity becomes 0.
        return Decimal::parse(f.asDecimal(), &d) ? d : Decimal();
    }
    default:
        return Decimal::fromString(f.asString());
    }
}

Decimal decimalOf(const db::Query &query, const QString &column)
{
    if (!query.isActive() || query.isEmpty())
        return {};
    return decimalOf(query.fieldByName(column));
}

QueryPipeline::QueryPipeline(db::Query &query)
    : m_query(query)
{
}

int QueryPipeline::recordCount() const
{
    return m_query.isActive() ? m_query.recordCount() : 0;
}

// Converts the query's position, counted from 1, to the engine's, counted from 0. With 3 rows,
// recNo 2 gives 1, and eof gives 3, one past the last index.
int QueryPipeline::recordIndex() const
{
    if (!m_query.isActive() || m_query.isEmpty())
        return 0;
    if (m_query.eof())
        return m_query.recordCount();
    return m_query.recNo() - 1;
}

void QueryPipeline::moveTo(int index)
{
    if (!m_query.isActive())
        return;
    const int n = m_query.recordCount();
    if (n == 0)
        return;
    // An index past the end is a valid request for eof. With 3 rows, moveTo(3) goes to the last
    // row and steps once beyond it, after which recordIndex gives 3. A negative index is raised to
    // 0 and so selects row 1.
    if (index >= n) {
        m_query.last();
        m_query.next(); // past the last row: eof
        return;
    }
    m_query.setRecNo(std::max(index, 0) + 1);
}

bool QueryPipeline::streaming() const
{
    return m_query.forwardOnly();
}

bool QueryPipeline::onRow() const
{
    return m_query.isActive() && !m_query.isEmpty() && !m_query.eof();
}

// Names asked for while the query is closed get numbers from 1048576 up: the first gives 1048576,
// the second 1048577. Asking again in other letter case returns the same number. The list only
// grows, so numbers already handed out stay valid.
int QueryPipeline::fieldIndex(const QString &name) const
{
    if (m_query.isActive())
        return m_query.hasField(name) ? m_query.fieldByName(name).index() : -1;
    // A closed query cannot tell its fields: the name is taken on trust and
    // reads as null until the query opens (layouts bind fields of queries
    // that the band handlers open while printing).
    for (int i = 0; i < m_unresolved.size(); ++i)
        if (m_unresolved[i].compare(name, Qt::CaseInsensitive) == 0)
            return kUnresolved + i;
    m_unresolved.push_back(name);
    return kUnresolved + int(m_unresolved.size()) - 1;
}

std::optional<db::Field> QueryPipeline::current(int field) const
{
    if (!onRow())
        return std::nullopt;
    // A name taken while the query was closed is looked up at each read, so it does not depend on
    // the column order the query has once open.
    if (field >= kUnresolved)
        return m_query.fieldByName(m_unresolved.at(field - kUnresolved));
    return m_query.field(field);
}

// Off a row the kind is Text whatever the column's type, so an answer obtained before the query
// stands on a row must not be kept.
FieldKind QueryPipeline::fieldKind(int field) const
{
    const auto f = current(field);
    if (!f)
        return FieldKind::Text;
    switch (f->type()) {
    case FieldType::Integer:
    case FieldType::Float:
        return FieldKind::Number;
    case FieldType::Date:
        return FieldKind::Date;
    case FieldType::DateTime:
        return FieldKind::DateTime;
    case FieldType::Blob:
        return FieldKind::Bytes;
    default:
        return FieldKind::Text;
    }
}

bool QueryPipeline::isNull(int field) const
{
    const auto f = current(field);
    return !f || f->isNull();
}

QString QueryPipeline::text(int field) const
{
    const auto f = current(field);
    if (!f || f->isNull())
        return {};
    switch (f->type()) {
    case FieldType::Date:
        return f->asDate().toString(QStringLiteral("dd/MM/yyyy"));
    // Goes through number(), so a NaN prints as 0 here too.
    case FieldType::Float:
    case FieldType::Integer:
        return number(field).toString();
    default:
        return f->asString();
    }
}

Decimal QueryPipeline::number(int field) const
{
    const auto f = current(field);
    return f ? decimalOf(*f) : Decimal();
}

QDateTime QueryPipeline::dateTime(int field) const
{
    const auto f = current(field);
    if (!f || f->isNull())
        return {};
    if (f->type() == FieldType::Date)
        return QDateTime(f->asDate(), QTime(0, 0));
    return f->asDateTime();
}

QByteArray QueryPipeline::bytes(int field) const
{
    const auto f = current(field);
    if (!f)
        return {};
    return f->asBlob();
}

} // namespace ardel
