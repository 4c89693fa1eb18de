/*
 * Presents an open query as grid rows, reading cells on demand. refresh resolves each grid column
 * to a field position and caches the row count; data and the header then go through fieldIndex, so
 * refresh must run again whenever the query is reopened. Reading a cell moves the query's current
 * record.
 */
#include "forms/query_grid_model.h"

#include "session/db/query.h"

#include <QLocale>

namespace ardel {

QueryGridModel::QueryGridModel(db::Query &query, QObject *parent)
    : QAbstractTableModel(parent)
    , m_query(query)
{
    refresh();
}

// An empty list returns the grid to showing every field of the result.
void QueryGridModel::setColumns(std::vector<Column> columns)
{
    m_columns = std::move(columns);
    refresh();
}

void QueryGridModel::refresh()
{
    beginResetModel();
    m_fieldIndex.clear();
    m_rows = 0;
    if (m_query.isActive()) {
        const QStringList names = m_query.fieldNames();
        // Without a chosen list, grid column and field position are the same number.
        if (m_columns.empty()) {
            for (int i = 0; i < names.size(); ++i)
                m_fieldIndex.push_back(i);
        } else {
            for (const Column &c : m_columns) {
                // A name the result lacks stays at -1: the column remains in the grid with blank
                // cells. If names repeat, the first match wins.
                int found = -1;
                for (int i = 0; i < names.size(); ++i)
                    if (names[i].compare(c.field, Qt::CaseInsensitive) == 0) {
                        found = i;
                        break;
                    }
                m_fieldIndex.push_back(found);
            }
        }
        m_rows = m_query.recordCount();
    } else {
        // A closed query keeps its chosen columns, so their headers still show above zero rows;
        // without a chosen list there are no columns either.
        m_fieldIndex.assign(m_columns.size(), -1);
    }
    endResetModel();
}

int QueryGridModel::fieldIndex(int column) const
{
    if (column < 0 || column >= int(m_fieldIndex.size()))
        return -1;
    return m_fieldIndex[column];
}

// Prefers the result's own spelling and falls back to the configured name while the column is
// unresolved.
QString QueryGridModel::fieldName(int column) const
{
    const int f = fieldIndex(column);
    if (f >= 0)
        return m_query.field(f).name();
    if (column >= 0 && column < int(m_columns.size()))
        return m_columns[column].field;
    return {};
}

int QueryGridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int QueryGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_fieldIndex.size());
}

QVariant QueryGridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::TextAlignmentRole))
        return {};
    const int f = fieldIndex(index.column());
    // Checks the live query rather than m_rows, since it may have been closed or have shrunk since
    // the last refresh.
    if (f < 0 || !m_query.isActive() || index.row() >= m_query.recordCount())
        return {};
    // Records count from 1, so grid row 0 is record 1.
    m_query.setRecNo(index.row() + 1);
    const db::Field field = m_query.field(f);
    const bool number = field.type() == db::FieldType::Integer || field.type() == db::FieldType::Float;
    // Answered before the null test, so empty cells align like the rest of their column.
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment((number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter));
    if (field.isNull())
        return QString();
    switch (field.type()) {
    case db::FieldType::Date:
        return field.asDate().toString(QStringLiteral("dd/MM/yyyy"));
    case db::FieldType::DateTime: {
        // A time of midnight is a plain date, as the ERP writes it.
        const QDateTime dt = field.asDateTime();
        // For example, 5 March 2024 at 00:00 shows as 05/03/2024, and at 14:30 as 05/03/2024
        // 14:30:00.
        if (dt.time() == QTime(0, 0))
            return dt.date().toString(QStringLiteral("dd/MM/yyyy"));
        return dt.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
    }
    default:
        return field.asString();
    }
}

QVariant QueryGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
    if (role != Qt::DisplayRole)
        return {};
    // The caption applies only to a chosen column that has one; otherwise the field name serves as
    // header.
    if (section >= 0 && section < int(m_columns.size()) && !m_columns[section].caption.isEmpty())
        return m_columns[section].caption;
    return fieldName(section);
}

} // namespace ardel
