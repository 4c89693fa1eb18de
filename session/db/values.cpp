// Value text as libpq takes and gives it: parameters out, cells in.

#include "session/db/db_p.h"

#include <QLocale>
#include <QTimeZone>

#include <charconv>
#include <cmath>
#include <cstring>

namespace ardel::db {

namespace {

// Type numbers of PostgreSQL's built-in types. They are fixed in its catalogue, so a column's type
// is known without asking the server.
constexpr unsigned BoolOid = 16, ByteaOid = 17, Int8Oid = 20, Int2Oid = 21, Int4Oid = 23, OidOid = 26,
                   Float4Oid = 700, Float8Oid = 701, NumericOid = 1700, DateOid = 1082, TimestampOid = 1114,
                   TimestamptzOid = 1184;

// The whole text as a number; from_chars alone refuses a leading '+'.
template<class T>
bool readWhole(const char *s, int len, T &v)
{
    const char *b = len > 0 && *s == '+' ? s + 1 : s;
    auto r = std::from_chars(b, s + len, v);
    // from_chars stops at the first character it cannot use and still reports success, so "12abc"
    // is refused only by the check on the end pointer.
    return r.ec == std::errc() && r.ptr == s + len;
}

} // namespace

// ---------------------------------------------------------------- numbers

QByteArray doubleText(double v)
{
    // Uses the fewest digits that read back as the same double, so 0.1 goes out as "0.1".
    return QByteArray::number(v, 'g', QLocale::FloatingPointShortest);
}

double parseDouble(const char *s, int len)
{
    // The text is first tried as it stands; only if that fails is a trimmed, lower-case copy made.
    // Empty text counts as 0, and text that is no number at all raises a database error.
    double v = 0;
    if (!readWhole(s, len, v)) {
        if (len == 0)
            return 0;
        QByteArray t = QByteArray(s, len).trimmed().toLower();
        if (t == "nan")
            return std::nan("");
        if (t == "infinity" || t == "inf")
            return HUGE_VAL;
        if (t == "-infinity" || t == "-inf")
            return -HUGE_VAL;
        bool ok = false;
        const double d = t.toDouble(&ok);
        if (!ok)
            throwDbError(QStringLiteral("'%1' não é um valor numérico válido").arg(QString::fromUtf8(s, len)));
        return d;
    }
    return v;
}

// Exact fixed point with four decimals from a decimal text.
qint64 decimalToCurrency(const char *s, int len)
{
    // Collects the digits in integers, so ordinary amounts never pass through binary floating
    // point. "12.34567" gives whole 12 and frac 3456, the fifth decimal 7 rounds up, and the
    // result is 123457. Text with an exponent, or with no digits to read, goes through parseDouble
    // instead.
    int i = 0;
    bool neg = false;
    if (i < len && (s[i] == '-' || s[i] == '+'))
        neg = s[i++] == '-';
    if (std::memchr(s, 'e', size_t(len)) || std::memchr(s, 'E', size_t(len)) || i >= len) {
        const double d = parseDouble(s, len);
        return qint64(std::llround(d * 10000.0));
    }
    qint64 whole = 0;
    int wholeDigits = 0;
    for (; i < len && s[i] >= '0' && s[i] <= '9'; ++i, ++wholeDigits) {
        // Fourteen digits times 10000 stay below 10^18, within the 9.2 * 10^18 a qint64 holds.
        // Leading zeros count towards the limit.
        if (wholeDigits >= 14) // beyond what four decimals in 64 bits hold
            throwDbError(QStringLiteral("'%1' excede o valor monetário máximo").arg(QString::fromLatin1(s, len)));
        whole = whole * 10 + (s[i] - '0');
    }
    qint64 frac = 0;
    int digits = 0;
    bool roundUp = false;
    if (i < len && s[i] == '.') {
        ++i;
        for (; i < len && s[i] >= '0' && s[i] <= '9'; ++i) {
            if (digits < 4) {
                frac = frac * 10 + (s[i] - '0');
                ++digits;
            } else if (digits == 4) {
                // Only the fifth decimal decides the rounding; later ones are read past. The sign
                // is applied last, so halves go away from zero: "-0.00005" gives -1.
                roundUp = s[i] >= '5';
                ++digits;
            }
        }
    }
    // Something is left over, such as a trailing blank, so the text is read again by the more
    // tolerant parseDouble.
    if (i != len) {
        const double d = parseDouble(s, len);
        return qint64(std::llround(d * 10000.0));
    }
    // Pads short fractions to four places: "12.5" has frac 5, which becomes 5000, and the result
    // is 125000.
    for (int k = std::min(digits, 4); k < 4; ++k)
        frac *= 10;
    qint64 v = whole * 10000 + frac + (roundUp ? 1 : 0);
    return neg ? -v : v;
}

qint64 parseInteger(const char *s, int len)
{
    // Whole numbers are read exactly over the full 64-bit range. Other numeric text is rounded
    // through a double, halves away from zero, so "2.5" gives 3; empty text gives 0.
    qint64 v = 0;
    if (readWhole(s, len, v))
        return v;
    if (len == 0)
        return 0;
    return qint64(std::llround(parseDouble(s, len)));
}

// Numeric text without trailing fractional zeros ("12.50" -> "12.5").
QString trimDecimal(const char *s, int len)
{
    // Zeros are cut only when there is a decimal point, so "100" keeps its own, and never with an
    // exponent, whose final zeros count. "-0.00" shrinks to "-0." and then "-0", and loses its
    // sign.
    QByteArray t(s, len);
    if (t.contains('.') && !t.contains('e') && !t.contains('E')) {
        while (t.endsWith('0'))
            t.chop(1);
        if (t.endsWith('.'))
            t.chop(1);
        if (t == "-0")
            t = "0";
    }
    return QString::fromLatin1(t);
}

// A time of exactly midnight is treated as no time and left out. An invalid value gives empty
// text.
QString shortDateTime(const QDateTime &dt)
{
    if (!dt.isValid())
        return {};
    if (dt.time() == QTime(0, 0))
        return dt.date().toString(QStringLiteral("dd/MM/yyyy"));
    return dt.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}

// ---------------------------------------------------------------- types

FieldType fieldTypeOf(unsigned oid)
{
    switch (oid) {
    case BoolOid:
        return FieldType::Boolean;
    case ByteaOid:
        return FieldType::Blob;
    case Int2Oid:
    case Int4Oid:
    case Int8Oid:
    case OidOid:
        return FieldType::Integer;
    case Float4Oid:
    case Float8Oid:
    case NumericOid:
        return FieldType::Float;
    case DateOid:
        return FieldType::Date;
    case TimestampOid:
    case TimestamptzOid:
        return FieldType::DateTime;
    default:
        // Types not listed here are handled as the text the server sends.
        return FieldType::String;
    }
}

// Tells numeric apart from the two binary floating types, which fieldTypeOf() reports as Float
// alike.
bool isNumericOid(unsigned oid) { return oid == NumericOid; }

// ---------------------------------------------------------------- dates

namespace {

// Splits "a<sep>b<sep>c" of digits; returns false when it does not fit.
bool threeNumbers(QByteArrayView s, char sep, int &a, int &b, int &c)
{
    const auto parts = QByteArray(s.data(), s.size()).split(sep);
    if (parts.size() != 3)
        return false;
    bool ok1, ok2, ok3;
    a = parts[0].toInt(&ok1);
    b = parts[1].toInt(&ok2);
    c = parts[2].toInt(&ok3);
    return ok1 && ok2 && ok3;
}

// Reads the first ten characters only, so a time may follow. The position of the separator gives
// the layout, and the style settles what the text leaves open: "03/04/2026" is 3 April with DMY
// and 4 March without. Text that fits no layout gives an invalid date.
QDate datePart(QByteArrayView s, const QString &style)
{
    int a, b, c;
    const bool dmy = style.contains(QStringLiteral("DMY"));
    if (s.size() >= 10 && s[4] == '-') { // ISO
        if (threeNumbers(s.first(10), '-', a, b, c))
            return QDate(a, b, c);
    }
    for (char sep : {'/', '.', '-'}) {
        if (s.size() >= 10 && s[2] == sep && threeNumbers(s.first(10), sep, a, b, c)) {
            // German is always day first; SQL and Postgres follow the order.
            if (sep == '.' || dmy)
                return QDate(c, b, a);
            return QDate(c, a, b);
        }
    }
    return {};
}

} // namespace

QDate parseServerDate(const char *s, const QString &dateStyle)
{
    return datePart(QByteArrayView(s, qstrlen(s)), dateStyle);
}

QDateTime parseServerDateTime(const char *s, const QString &dateStyle)
{
    QByteArrayView v(s, qstrlen(s));
    // A leading letter means a weekday name. Split at blanks, the parts are weekday, month, day,
    // time and year.
    if (v.size() >= 3 && std::isalpha(static_cast<unsigned char>(v[0])) && v.size() > 20) {
        // Postgres style: "Mon Dec 14 10:11:12 2026 TZ"
        const auto parts = QByteArray(v.data(), v.size()).split(' ');
        if (parts.size() >= 5) {
            static const char *months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                           "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
            int m = 0;
            for (int i = 0; i < 12; ++i)
                if (parts[1] == months[i])
                    m = i + 1;
            int day = parts[2].toInt();
            if (dateStyle.contains(QStringLiteral("DMY"))) {
                // "Mon 14 Dec ..."
                for (int i = 0; i < 12; ++i)
                    if (parts[2] == months[i])
                        m = i + 1;
                // With DMY the day and month trade places, so the search above found no month in
                // parts[1] and m comes from parts[2].
                day = parts[1].toInt();
            }
            const QTime t = QTime::fromString(QString::fromLatin1(parts[3]), QStringLiteral("HH:mm:ss"));
            return QDateTime(QDate(parts[4].toInt(), m, day), t);
        }
        return {};
    }
    const QDate d = datePart(v, dateStyle);
    if (!d.isValid())
        return {};
    // Ten characters of date and one separator come before the time; anything this short is a date
    // alone and becomes midnight.
    if (v.size() <= 11)
        return QDateTime(d, QTime(0, 0));
    QByteArrayView rest = v.sliced(11);
    // hh:mm:ss[.ffffff][+hh[:mm]] or " TZ"
    int h = 0, mi = 0, se = 0, ms = 0;
    // Takes n characters at a fixed place as digits without checking them, and stops at the end of
    // the text.
    auto num = [&](int at, int n) {
        int r = 0;
        for (int i = at; i < at + n && i < rest.size(); ++i)
            r = r * 10 + (rest[i] - '0');
        return r;
    };
    if (rest.size() < 8)
        return QDateTime(d, QTime(0, 0));
    h = num(0, 2);
    mi = num(3, 2);
    se = num(6, 2);
    int i = 8;
    if (i < rest.size() && rest[i] == '.') {
        int digits = 0;
        ++i;
        while (i < rest.size() && rest[i] >= '0' && rest[i] <= '9') {
            // QTime holds milliseconds, so further digits are dropped, not rounded: ".123987"
            // gives 123.
            if (digits < 3) {
                ms = ms * 10 + (rest[i] - '0');
                ++digits;
            }
            ++i;
        }
        // A short fraction is scaled up: ".5" was read as 5 and becomes 500.
        while (digits++ < 3)
            ms *= 10;
    }
    QDateTime dt(d, QTime(h, mi, se, ms));
    if (i < rest.size() && (rest[i] == '+' || rest[i] == '-')) {
        // The sign covers hours and minutes together: "-03:30" is -(3 * 3600 + 30 * 60) = -12600
        // seconds. The result is then moved to local time, while text without an offset is taken
        // as local already.
        const int sign = rest[i] == '-' ? -1 : 1;
        int oh = num(i + 1, 2), om = 0;
        if (i + 3 < rest.size() && rest[i + 3] == ':')
            om = num(i + 4, 2);
        dt = QDateTime(d, QTime(h, mi, se, ms), QTimeZone(sign * (oh * 3600 + om * 60)))
                 .toLocalTime();
    }
    return dt;
}

// ---------------------------------------------------------------- Param

void Param::setString(const QString &v)
{
    // Each setter replaces kind and text together, because typeOid() depends on the two agreeing.
    m_kind = Kind::String;
    m_text = v.toUtf8();
}
void Param::setNull()
{
    m_kind = Kind::Null;
    m_text.clear();
}
void Param::setInteger(qint64 v)
{
    m_kind = Kind::Integer;
    m_text = QByteArray::number(v);
}
void Param::setFloat(double v)
{
    m_kind = Kind::Float;
    m_text = doubleText(v);
}
void Param::setDecimal(const QString &v)
{
    m_kind = Kind::Decimal;
    // The digits are kept as given, with no detour through a double that could change them.
    // Nothing checks here that they form a number.
    m_text = v.trimmed().toLatin1();
}
void Param::setDate(const QDate &v)
{
    // An invalid date is the way to say "no date" and is sent as NULL.
    if (!v.isValid())
        return setNull();
    m_kind = Kind::Date;
    m_text = v.toString(Qt::ISODate).toLatin1();
}
void Param::setDateTime(const QDateTime &v)
{
    if (!v.isValid())
        return setNull();
    m_kind = Kind::DateTime;
    // Carries the value's own clock reading without an offset, which suits the timestamp type
    // typeOid() declares.
    m_text = v.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toLatin1();
}
void Param::setBoolean(bool v)
{
    m_kind = Kind::Boolean;
    m_text = v ? "true" : "false";
}

unsigned Param::typeOid() const
{
    switch (m_kind) {
    case Kind::Integer: {
        bool ok = false;
        const qint64 v = m_text.toLongLong(&ok);
        // The value picks the width: 2147483647 is declared as int4, 2147483648 as int8.
        return (v >= INT32_MIN && v <= INT32_MAX) ? Int4Oid : Int8Oid;
    }
    case Kind::Float:
    case Kind::Decimal:
        // Doubles are declared as numeric too, so the server reads the decimal text written by
        // doubleText().
        return NumericOid;
    case Kind::Date:
        return DateOid;
    case Kind::DateTime:
        return TimestampOid;
    case Kind::Boolean:
        return BoolOid;
    default:
        // Strings and NULL have no type of their own; in libpq, 0 leaves the server to infer one
        // from the statement.
        return 0;
    }
}

} // namespace ardel::db
