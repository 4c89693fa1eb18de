#pragma once

#include <QAbstractTableModel>
#include <QStringList>

#include <vector>

namespace ardel::db {
class Query;
} // namespace ardel::db

namespace ardel {

// Rows of an open query as a read-only table for a QTableView: the data
// source of the module's data grids. Either every field of the result or a
// chosen list of fields with captions.
class QueryGridModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    struct Column
    {
        QString field;   // result column, matched without regard to case
        QString caption; // header text; empty shows the field name
    };

    explicit QueryGridModel(db::Query &query, QObject *parent = nullptr);

    db::Query &query() const { return m_query; }
    void setColumns(std::vector<Column> columns);
    // Field name of a grid column as the result names it.
    QString fieldName(int column) const;
    // Re-reads the query's shape and rows (call after opening it again).
    void refresh();

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    int fieldIndex(int column) const;

    db::Query &m_query;
    std::vector<Column> m_columns;
    std::vector<int> m_fieldIndex; // per grid column; -1 when absent
    int m_rows = 0;
};

} // namespace ardel
