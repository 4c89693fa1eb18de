// Field: one column of the open dataset, read at its current row.

#include "session/db/db_p.h"

#include <optional>

namespace ardel::db {

namespace {
const Column &columnOf(const QueryPrivate *d, int col)
{
    // A handle kept across close() must not read freed metadata.
    if (col < 0 || size_t(col) >= d->columns.size())
        throwDbError(QStringLiteral("A consulta não está aberta"));
    return d->columns[size_t(col)];
}
} // namespace

QString Field::name() const { return columnOf(d, m_col).name; }
FieldType Field::type() const { return columnOf(d, m_col).type; }
bool Field::isNumeric() const { return isNumericOid(columnOf(d, m_col).oid); }

bool Field::isNull() const { return d->cell(m_col) == nullptr; }

// Null reads as 0 in every column type. Otherwise dates and blobs raise by type alone, and text
// columns go through parseDouble(), which raises for text that is no number.
double Field::asFloat() const
{
    int len = 0;
    const char *s = d->cell(m_col, &len);
    if (!s)
        return 0;
    switch (type()) {
    case FieldType::Boolean:
        return *s == 't' ? 1 : 0;
    case FieldType::Date:
    case FieldType::DateTime:
    case FieldType::Blob:
        throwDbError(QStringLiteral("O campo '%1' não é numérico").arg(name()));
    default:
        return parseDouble(s, len);
    }
}

qint64 Field::asInteger() const
{
    int len = 0;
    const char *s = d->cell(m_col, &len);
    if (!s)
        return 0;
    if (type() == FieldType::Boolean)
        return *s == 't' ? 1 : 0;
    if (type() == FieldType::Date || type() == FieldType::DateTime || type() == FieldType::Blob)
        throwDbError(QStringLiteral("O campo '%1' não é numérico").arg(name()));
    return parseInteger(s, len);
}

// Display text. A float loses trailing fractional zeros ("12.50" gives "12.5"), dates take the
// dd/mm/yyyy form, and a blob comes as the server's escaped text, which asBlob() decodes.
QString Field::asString() const
{
    int len = 0;
    const char *s = d->cell(m_col, &len);
    if (!s)
        return {};
    switch (type()) {
    case FieldType::Float:
        return trimDecimal(s, len);
    case FieldType::Boolean:
        return *s == 't' ? QStringLiteral("True") : QStringLiteral("False");
    case FieldType::Date:
        return asDate().toString(QStringLiteral("dd/MM/yyyy"));
    case FieldType::DateTime:
        return shortDateTime(asDateTime());
    default:
        return QString::fromUtf8(s, len);
    }
}

QString Field::asDecimal() const
{
    int len = 0;
    const char *s = d->cell(m_col, &len);
    if (!s)
        return {};
    // Keeps the server's digits, "12.50" included, where asString() would trim them.
    if (type() == FieldType::Float || type() == FieldType::Integer)
        return QString::fromLatin1(s, len);
    return asString();
}

// Fixed point in units of 1/10000: 12.5 gives 125000, and true counts as 1, hence 10000.
qint64 Field::asCurrency() const
{
    int len = 0;
    const char *s = d->cell(m_col, &len);
    if (!s)
        return 0;
    if (type() == FieldType::Boolean)
        return *s == 't' ? 10000 : 0;
    return decimalToCurrency(s, len);
}

QDate Field::asDate() const
{
    const char *s = d->cell(m_col);
    if (!s)
        return {};
    if (type() == FieldType::Date)
        return parseServerDate(s, d->dateStyle);
    if (type() == FieldType::DateTime)
        return parseServerDateTime(s, d->dateStyle).date();
    // Other types are read as text, with the formats of asDateTime() and its error when none fits.
    const QDateTime dt = asDateTime();
    return dt.date();
}

QDateTime Field::asDateTime() const
{
    const char *s = d->cell(m_col);
    if (!s)
        return {};
    if (type() == FieldType::Date) {
        const QDate dd = parseServerDate(s, d->dateStyle);
        // An invalid date gives an invalid QDateTime, not midnight of some day.
        return dd.isValid() ? QDateTime(dd, QTime(0, 0)) : QDateTime();
    }
    if (type() == FieldType::DateTime)
        return parseServerDateTime(s, d->dateStyle);
    // Text as written by the module: dd/mm/yyyy [hh:mm[:ss]].
    const QString t = QString::fromUtf8(s).trimmed();
    // fromString() must match the whole text, so the formats are tried in turn: "05/03/2024 14:30"
    // fails the first and matches the second, as 5 March at 14:30. Empty text matches none and
    // raises.
    for (const char *fmt : {"dd/MM/yyyy HH:mm:ss", "dd/MM/yyyy HH:mm", "dd/MM/yyyy", "yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd"}) {
        QDateTime dt = QDateTime::fromString(t, QString::fromLatin1(fmt));
        if (dt.isValid())
            return dt;
    }
    throwDbError(QStringLiteral("'%1' não é uma data válida").arg(t));
}

bool Field::asBoolean() const
{
    int len = 0;
    const char *s = d->cell(m_col, &len);
    if (!s)
        return false;
    switch (type()) {
    case FieldType::Boolean:
        return *s == 't';
    case FieldType::Integer:
    case FieldType::Float:
        return parseDouble(s, len) != 0;
    // Text has to be one of the listed words: "TRUE" and "1" are true, "False", "0" and empty text
    // are false, anything else raises. Date and blob columns land here too.
    default: {
        const QString t = QString::fromUtf8(s, len).trimmed();
        if (t.compare(u"true", Qt::CaseInsensitive) == 0 || t == u"t" || t == u"T" || t == u"1")
            return true;
        if (t.compare(u"false", Qt::CaseInsensitive) == 0 || t == u"f" || t == u"F" || t == u"0" || t.isEmpty())
            return false;
        throwDbError(QStringLiteral("'%1' não é um valor lógico válido").arg(t));
    }
    }
}

QByteArray Field::asBlob() const
{
    int len = 0;
    const char *s = d->cell(m_col, &len);
    if (!s)
        return {};
    if (type() != FieldType::Blob)
        return QByteArray(s, len);
    size_t n = 0;
    // Undoes the server's bytea text form, so \x4142 becomes the two bytes "AB". libpq allocates
    // the buffer, which is copied and then released with PQfreemem().
    unsigned char *raw = PQunescapeBytea(reinterpret_cast<const unsigned char *>(s), &n);
    if (!raw)
        throwDbError(QStringLiteral("Memória insuficiente para o campo '%1'").arg(name()));
    QByteArray out(reinterpret_cast<const char *>(raw), qsizetype(n));
    PQfreemem(raw);
    return out;
}

namespace {
// Caches the edit in the query and sends nothing to the server. The key is the row's place among
// the held rows, so fetchBlock() discards the edits when it moves those rows. nullopt stands for
// an edited null, distinct from empty text.
void storeEdit(QueryPrivate *d, int col, std::optional<QByteArray> v)
{
    d->requireRow();
    const int row = d->currentRow();
    if (row < 0)
        throwDbError(QStringLiteral("Não há registro para editar"));
    d->edits[{row, col}] = std::move(v);
}
} // namespace

// The setters store text, because the readers above parse an edited cell just like a fetched one.
// doubleText() lets a float read back as the same double.
void Field::setString(const QString &v) { storeEdit(d, m_col, v.toUtf8()); }
void Field::setInteger(qint64 v) { storeEdit(d, m_col, QByteArray::number(v)); }
void Field::setFloat(double v) { storeEdit(d, m_col, doubleText(v)); }
void Field::setNull() { storeEdit(d, m_col, std::nullopt); }

} // namespace ardel::db
