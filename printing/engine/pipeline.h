#pragma once

#include "printing/engine/decimal.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <functional>

namespace reportengine {

enum class FieldKind { Text, Number, Date, DateTime, Bytes };

// The report's view of a data set: walked record by record, fields read by
// index (looked up once by name). Positioning by index lets the engine look
// at the next record to find group breaks and come back.
class Pipeline
{
public:
    virtual ~Pipeline() = default;

    virtual int recordCount() const = 0;
    virtual int recordIndex() const = 0; // == recordCount() at eof
    virtual void moveTo(int index) = 0;  // clamps to [0, recordCount()]
    // Rows arrive while the walk goes on: recordCount() counts those known
    // so far, always one beyond the current record while more remain, and
    // records far behind the current one may be gone. A report then walks
    // once, forward, looking one record ahead.
    virtual bool streaming() const { return false; }

    void first() { moveTo(0); }
    void next() { moveTo(recordIndex() + 1); }
    void last() { moveTo(recordCount() > 0 ? recordCount() - 1 : 0); }
    bool eof() const { return recordIndex() >= recordCount(); }

    // -1 when the pipeline has no such field; names compare without case.
    virtual int fieldIndex(const QString &name) const = 0;
    virtual FieldKind fieldKind(int field) const = 0;

    // Current record; an empty set or eof reads as null.
    virtual bool isNull(int field) const = 0;
    virtual QString text(int field) const = 0;        // "" for null
    virtual Decimal number(int field) const = 0;      // exact; 0 for null
    virtual QDateTime dateTime(int field) const = 0;  // invalid for null
    virtual QByteArray bytes(int field) const = 0;

    // Conveniences by name (throw std::invalid_argument for an unknown field).
    int requireField(const QString &name) const;
    bool isNull(const QString &name) const { return isNull(requireField(name)); }
    QString text(const QString &name) const { return text(requireField(name)); }
    Decimal number(const QString &name) const { return number(requireField(name)); }
    QDateTime dateTime(const QString &name) const { return dateTime(requireField(name)); }
    QByteArray bytes(const QString &name) const { return bytes(requireField(name)); }
};

// Rows held in memory, with an optional filter that hides rows from the walk
// (as a filtered query offers only its matching rows).
class MemoryPipeline : public Pipeline
{
public:
    struct Column
    {
        QString name;
        FieldKind kind = FieldKind::Text;
    };

    MemoryPipeline() = default;
    explicit MemoryPipeline(QVector<Column> columns);

    void addColumn(const QString &name, FieldKind kind);
    QStringList fieldNames() const;
    // Values: null QVariant for null; numbers as text ("12.50"), int or
    // double; dates as QDate/QDateTime; bytes as QByteArray.
    void addRow(const QVector<QVariant> &row);
    void clearRows();

    void setFilter(std::function<bool(const MemoryPipeline &, int row)> keep);
    void clearFilter() { setFilter({}); }

    int recordCount() const override { return int(m_visible.size()); }
    int recordIndex() const override { return m_pos; }
    void moveTo(int index) override;
    int fieldIndex(const QString &name) const override;
    FieldKind fieldKind(int field) const override;
    bool isNull(int field) const override;
    QString text(int field) const override;
    Decimal number(int field) const override;
    QDateTime dateTime(int field) const override;
    QByteArray bytes(int field) const override;
    using Pipeline::bytes;
    using Pipeline::dateTime;
    using Pipeline::isNull;
    using Pipeline::number;
    using Pipeline::text;

    // Raw access to any row regardless of the filter (for filters).
    const QVariant &raw(int row, int field) const { return m_rows[row][field]; }
    int rowCountUnfiltered() const { return int(m_rows.size()); }

private:
    const QVariant *cell(int field) const;
    void rebuild();

    QVector<Column> m_columns;
    QVector<QVector<QVariant>> m_rows;
    QVector<int> m_visible;
    std::function<bool(const MemoryPipeline &, int)> m_filter;
    int m_pos = 0;
};

} // namespace reportengine
