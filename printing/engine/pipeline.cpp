/*
 * Walks rows held in memory through a list of row numbers and converts the cell at the current
 * position to the type asked for. m_visible holds indices into m_rows and m_pos is an index into
 * m_visible, so a filter hides rows without moving them. The typed reads all go through cell(),
 * whose nullptr stands for both the end of the data and a field number out of range.
 */
#include "printing/engine/pipeline.h"

#include <stdexcept>

namespace reportengine {

int Pipeline::requireField(const QString &name) const
{
    const int i = fieldIndex(name);
    if (i < 0)
        throw std::invalid_argument("unknown field: " + name.toStdString());
    return i;
}

MemoryPipeline::MemoryPipeline(QVector<Column> columns)
    : m_columns(std::move(columns))
{
}

void MemoryPipeline::addColumn(const QString &name, FieldKind kind)
{
    m_columns.push_back({name, kind});
    // Rows already stored gain a null cell, because cell() checks a field number against the
    // column count and not against the row's own length.
    for (auto &r : m_rows)
        r.resize(m_columns.size());
}

void MemoryPipeline::addRow(const QVector<QVariant> &row)
{
    m_rows.push_back(row);
    m_rows.back().resize(m_columns.size());
    const int r = int(m_rows.size()) - 1;
    // The filter runs after the row is stored, since it reads the row by number through raw().
    // m_pos is left alone, so adding a row does not disturb a walk.
    if (!m_filter || m_filter(*this, r))
        m_visible.push_back(r);
}

void MemoryPipeline::clearRows()
{
    m_rows.clear();
    m_visible.clear();
    m_pos = 0;
}

void MemoryPipeline::setFilter(std::function<bool(const MemoryPipeline &, int)> keep)
{
    m_filter = std::move(keep);
    rebuild();
}

void MemoryPipeline::rebuild()
{
    m_visible.clear();
    for (int r = 0; r < m_rows.size(); ++r)
        if (!m_filter || m_filter(*this, r))
            m_visible.push_back(r);
    // The old position counted within the old list, so the walk restarts at the first visible row.
    m_pos = 0;
}

void MemoryPipeline::moveTo(int index)
{
    // The upper bound is the eof position, one past the last row: with 3 visible rows, moveTo(7)
    // stops at 3.
    m_pos = std::clamp(index, 0, int(m_visible.size()));
}

QStringList MemoryPipeline::fieldNames() const
{
    QStringList out;
    for (const Column &c : m_columns)
        out << c.name;
    return out;
}

int MemoryPipeline::fieldIndex(const QString &name) const
{
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

FieldKind MemoryPipeline::fieldKind(int field) const
{
    return m_columns.at(field).kind;
}

const QVariant *MemoryPipeline::cell(int field) const
{
    if (m_pos >= m_visible.size() || field < 0 || field >= m_columns.size())
        return nullptr;
    return &m_rows[m_visible[m_pos]][field];
}

bool MemoryPipeline::isNull(int field) const
{
    const QVariant *v = cell(field);
    return !v || v->isNull();
}

QString MemoryPipeline::text(int field) const
{
    const QVariant *v = cell(field);
    if (!v || v->isNull())
        return {};
    switch (m_columns[field].kind) {
    case FieldKind::Number:
        return number(field).toString();
    case FieldKind::Date:
        return v->toDate().toString(QStringLiteral("dd/MM/yyyy"));
    case FieldKind::DateTime:
        return v->toDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
    default:
        return v->toString();
    }
}

Decimal MemoryPipeline::number(int field) const
{
    const QVariant *v = cell(field);
    if (!v || v->isNull())
        return {};
    switch (v->typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return Decimal::fromDouble(v->toDouble());
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return Decimal(v->toLongLong());
    default:
        // Text such as "12.50" is parsed straight to a decimal, without passing through a double.
        return Decimal::fromString(v->toString());
    }
}

QDateTime MemoryPipeline::dateTime(int field) const
{
    const QVariant *v = cell(field);
    if (!v || v->isNull())
        return {};
    if (v->typeId() == QMetaType::QDate)
        return QDateTime(v->toDate(), QTime(0, 0));
    return v->toDateTime();
}

QByteArray MemoryPipeline::bytes(int field) const
{
    const QVariant *v = cell(field);
    if (!v || v->isNull())
        return {};
    return v->toByteArray();
}

} // namespace reportengine
