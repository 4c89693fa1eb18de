#include "session/variant.h"

#include <QLocale>

#include <cmath>
#include <stdexcept>

namespace ardel {

namespace {

// Being noreturn, it may end a switch case without break or return; were it ever to return, those
// cases would run on into the next one.
[[noreturn]] void cannotConvert(Variant::Kind from, const char *to)
{
    throw std::runtime_error(QStringLiteral("Não é possível converter um valor do tipo %1 para %2")
                                 .arg(kindName(from), QString::fromLatin1(to))
                                 .toStdString());
}

QString currencyText(qint64 v)
{
    const bool neg = v < 0;
    // Adds 1 before negating, because the lowest qint64 has no positive counterpart. For -5 this
    // is 4 + 1 = 5; for the lowest value it is 9223372036854775807 + 1, which fits in quint64.
    const quint64 a = neg ? quint64(-(v + 1)) + 1 : quint64(v);
    QString s = QString::number(a / 10000);
    quint64 frac = a % 10000;
    if (frac) {
        // The padding keeps leading zeros of the fraction: 10050 leaves 50, padded to "0050" and
        // trimmed to "005", giving "1.005". The trimming loop must stop, since frac is not zero
        // here.
        QString f = QString::number(frac).rightJustified(4, u'0');
        while (f.endsWith(u'0'))
            f.chop(1);
        s += u'.' + f;
    }
    return neg ? u'-' + s : s;
}

double textToDouble(const QString &s, Variant::Kind k)
{
    bool ok = false;
    const QString t = s.trimmed();
    // The text is read as it stands first and with commas turned into points only if that fails,
    // so "12,5" gives 12.5. "1.234,5" becomes "1.234.5" and raises, as does an empty text. k
    // serves only the error message.
    double v = QLocale::c().toDouble(t, &ok);
    if (!ok)
        v = QLocale::c().toDouble(QString(t).replace(u',', u'.'), &ok);
    if (!ok)
        cannotConvert(k, "número");
    return v;
}

} // namespace

// Two names differ from the enumerators: UString gives "UnicodeString" and ByteArray gives "Array
// of Byte". With no default label, a compiler can warn when a new kind is left out.
QString kindName(Variant::Kind k)
{
    switch (k) {
    case Variant::Kind::Empty: return QStringLiteral("Empty");
    case Variant::Kind::Null: return QStringLiteral("Null");
    case Variant::Kind::SmallInt: return QStringLiteral("SmallInt");
    case Variant::Kind::Integer: return QStringLiteral("Integer");
    case Variant::Kind::Single: return QStringLiteral("Single");
    case Variant::Kind::Double: return QStringLiteral("Double");
    case Variant::Kind::Currency: return QStringLiteral("Currency");
    case Variant::Kind::Date: return QStringLiteral("Date");
    case Variant::Kind::OleStr: return QStringLiteral("OleStr");
    case Variant::Kind::Error: return QStringLiteral("Error");
    case Variant::Kind::Boolean: return QStringLiteral("Boolean");
    case Variant::Kind::ShortInt: return QStringLiteral("ShortInt");
    case Variant::Kind::Byte: return QStringLiteral("Byte");
    case Variant::Kind::Word: return QStringLiteral("Word");
    case Variant::Kind::LongWord: return QStringLiteral("LongWord");
    case Variant::Kind::Int64: return QStringLiteral("Int64");
    case Variant::Kind::UInt64: return QStringLiteral("UInt64");
    case Variant::Kind::String: return QStringLiteral("String");
    case Variant::Kind::UString: return QStringLiteral("UnicodeString");
    case Variant::Kind::ByteArray: return QStringLiteral("Array of Byte");
    }
    return {};
}

// An invalid date becomes Null, so kind Date stands for a valid moment and toDateTime need not
// check it again.
Variant::Variant(const QDateTime &v) : m_kind(v.isValid() ? Kind::Date : Kind::Null), m_date(v) {}
Variant::Variant(const QDate &v) : m_kind(v.isValid() ? Kind::Date : Kind::Null), m_date(v.startOfDay()) {}

Variant Variant::null()
{
    Variant v;
    v.m_kind = Kind::Null;
    return v;
}

// Each generated factory widens its argument into m_int and differs only in the tag. The value is
// stored as given: currency expects it already scaled by 10000.
#define ARDEL_INT_FACTORY(fn, type, kind)                                                                             \
    Variant Variant::fn(type x)                                                                                       \
    {                                                                                                                 \
        Variant v;                                                                                                    \
        v.m_kind = Kind::kind;                                                                                        \
        v.m_int = x;                                                                                                  \
        return v;                                                                                                     \
    }
ARDEL_INT_FACTORY(smallInt, qint16, SmallInt)
ARDEL_INT_FACTORY(integer, qint32, Integer)
ARDEL_INT_FACTORY(currency, qint64, Currency)
ARDEL_INT_FACTORY(byte, quint8, Byte)
ARDEL_INT_FACTORY(shortInt, qint8, ShortInt)
ARDEL_INT_FACTORY(word, quint16, Word)
ARDEL_INT_FACTORY(longWord, quint32, LongWord)
ARDEL_INT_FACTORY(error, qint32, Error)
#undef ARDEL_INT_FACTORY

Variant Variant::single(float x)
{
    Variant v;
    v.m_kind = Kind::Single;
    v.m_double = x;
    return v;
}

Variant Variant::uint64(quint64 x)
{
    Variant v;
    v.m_kind = Kind::UInt64;
    // Kept apart from m_int because the upper half of the quint64 range does not fit in a qint64.
    v.m_uint = x;
    return v;
}

Variant Variant::ansiString(const QString &s)
{
    // The QString constructor tags the value UString, so the tag is replaced afterwards; the text
    // itself is not changed.
    Variant v(s);
    v.m_kind = Kind::String;
    return v;
}

Variant Variant::oleStr(const QString &s)
{
    Variant v(s);
    v.m_kind = Kind::OleStr;
    return v;
}

Variant Variant::bytes(const QByteArray &b)
{
    Variant v;
    v.m_kind = Kind::ByteArray;
    v.m_bytes = b;
    return v;
}

bool Variant::isNumeric() const
{
    switch (m_kind) {
    case Kind::SmallInt:
    case Kind::Integer:
    case Kind::Single:
    case Kind::Double:
    case Kind::Currency:
    case Kind::ShortInt:
    case Kind::Byte:
    case Kind::Word:
    case Kind::LongWord:
    case Kind::Int64:
    case Kind::UInt64:
        return true;
    default:
        return false;
    }
}

QString Variant::toString() const
{
    switch (m_kind) {
    case Kind::Empty:
    case Kind::Null:
        return {};
    case Kind::SmallInt:
    case Kind::Integer:
    case Kind::ShortInt:
    case Kind::Byte:
    case Kind::Word:
    case Kind::LongWord:
    case Kind::Int64:
    case Kind::Error:
        return QString::number(m_int);
    case Kind::UInt64:
        return QString::number(m_uint);
    case Kind::Single:
        return QString::number(float(m_double), 'g', QLocale::FloatingPointShortest);
    case Kind::Double:
        return QString::number(m_double, 'g', QLocale::FloatingPointShortest);
    case Kind::Currency:
        return currencyText(m_int);
    case Kind::Date:
        // A moment at exactly midnight cannot be told from a plain date, so both print without the
        // time. toDateTime reads either form back.
        if (m_date.time() == QTime(0, 0))
            return m_date.date().toString(QStringLiteral("dd/MM/yyyy"));
        return m_date.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    case Kind::Boolean:
        return m_int ? QStringLiteral("True") : QStringLiteral("False");
    case Kind::OleStr:
    case Kind::String:
    case Kind::UString:
        return m_string;
    case Kind::ByteArray:
        return QString::fromLatin1(m_bytes);
    }
    return {};
}

double Variant::toDouble() const
{
    switch (m_kind) {
    case Kind::Empty:
        return 0;
    case Kind::Null:
    case Kind::Error:
    case Kind::ByteArray:
        cannotConvert(m_kind, "número");
    case Kind::Single:
    case Kind::Double:
        return m_double;
    case Kind::Currency:
        return double(m_int) / 10000.0;
    case Kind::UInt64:
        return double(m_uint);
    case Kind::Date:
        cannotConvert(m_kind, "número");
    case Kind::OleStr:
    case Kind::String:
    case Kind::UString:
        return textToDouble(m_string, m_kind);
    default: // integer kinds and Boolean
        // True is stored as 1 but converts to -1. toInt64 follows the same rule, so toCurrency
        // turns True into -10000.
        return m_kind == Kind::Boolean ? (m_int ? -1.0 : 0.0) : double(m_int);
    }
}

qint64 Variant::toInt64() const
{
    switch (m_kind) {
    case Kind::Single:
    case Kind::Double:
    case Kind::OleStr:
    case Kind::String:
    case Kind::UString: {
        const double d = toDouble();
        // NaN and infinity have no integer value, and the limit lies just under 2^63 (about
        // 9.223e18), past which the cast below is undefined.
        if (!std::isfinite(d) || std::fabs(d) > 9.2e18)
            cannotConvert(m_kind, "inteiro");
        // Round half to even, as the platform's variants do.
        return qint64(std::nearbyint(d));
    }
    case Kind::Currency: {
        // Applies half-to-even rounding to the scaled integer, without going through double. 25000
        // splits into 2 and 5000 and stays 2, as 2 is even; 35000 splits into 3 and 5000 and
        // becomes 4. Division truncates toward zero, so r takes the sign of m_int and negative
        // values need the second test: -35000 gives -4.
        const qint64 q = m_int / 10000, r = m_int % 10000;
        if (r > 5000 || (r == 5000 && (q & 1)))
            return q + 1;
        if (r < -5000 || (r == -5000 && (q & 1)))
            return q - 1;
        return q;
    }
    case Kind::UInt64:
        return qint64(m_uint);
    case Kind::Boolean:
        return m_int ? -1 : 0;
    case Kind::Empty:
        return 0;
    case Kind::Null:
    case Kind::Error:
    case Kind::Date:
    case Kind::ByteArray:
        cannotConvert(m_kind, "inteiro");
    default:
        return m_int;
    }
}

int Variant::toInt() const
{
    const qint64 v = toInt64();
    // The range is tested after rounding: 2147483647.4 still fits, while 2147483647.5 rounds to
    // 2147483648 and raises.
    if (v < INT32_MIN || v > INT32_MAX)
        cannotConvert(m_kind, "inteiro");
    return int(v);
}

qint64 Variant::toCurrency() const
{
    switch (m_kind) {
    case Kind::Currency:
        return m_int;
    case Kind::Single:
    case Kind::Double:
    case Kind::OleStr:
    case Kind::String:
    case Kind::UString:
        // Rounds to four decimals with halves away from zero, unlike toInt64: "1.23456" becomes
        // 12345.6 and then 12346.
        return qint64(std::llround(toDouble() * 10000.0));
    default:
        // Whole numbers are just scaled, so 7 becomes 70000; kinds that toInt64 refuses, such as
        // Null and Date, raise there.
        return toInt64() * 10000;
    }
}

bool Variant::toBool() const
{
    switch (m_kind) {
    case Kind::Empty:
        return false;
    case Kind::Boolean:
        return m_int != 0;
    case Kind::OleStr:
    case Kind::String:
    case Kind::UString: {
        const QString t = m_string.trimmed();
        // The words are tried before the number, in any letter case. "0" is then false and "2"
        // true, while a text that is neither word nor number raises.
        if (t.compare(u"true", Qt::CaseInsensitive) == 0)
            return true;
        if (t.compare(u"false", Qt::CaseInsensitive) == 0)
            return false;
        return textToDouble(t, m_kind) != 0;
    }
    // Null is not taken as false, so a condition that may be null has to be tested before it
    // reaches IIf.
    case Kind::Null:
    case Kind::Error:
    case Kind::Date:
    case Kind::ByteArray:
        cannotConvert(m_kind, "lógico");
    case Kind::Single:
    case Kind::Double:
        return m_double != 0;
    case Kind::UInt64:
        return m_uint != 0;
    default:
        return m_int != 0;
    }
}

QDateTime Variant::toDateTime() const
{
    switch (m_kind) {
    case Kind::Date:
        return m_date;
    case Kind::OleStr:
    case Kind::String:
    case Kind::UString: {
        const QString t = m_string.trimmed();
        // fromString must match the whole text, so each format accepts only its own length of time
        // part; a date alone gives midnight.
        for (const char *fmt : {"dd/MM/yyyy HH:mm:ss", "dd/MM/yyyy HH:mm", "dd/MM/yyyy"}) {
            const QDateTime dt = QDateTime::fromString(t, QString::fromLatin1(fmt));
            if (dt.isValid())
                return dt;
        }
        cannotConvert(m_kind, "data");
    }
    default:
        cannotConvert(m_kind, "data");
    }
}

QByteArray Variant::toBytes() const
{
    if (m_kind == Kind::ByteArray)
        return m_bytes;
    // Other kinds give their display text: Integer 10 becomes the two bytes of "10", and Empty and
    // Null give none.
    return toString().toUtf8();
}

bool Variant::operator==(const Variant &o) const
{
    // Kinds must match, so Integer 1 differs from Int64 1 and Double 1. Members a kind does not
    // use keep their defaults, which is why all can be compared. Two NaNs count as equal, so that
    // a value equals its own copy.
    return m_kind == o.m_kind && m_int == o.m_int && m_uint == o.m_uint
        && (m_double == o.m_double || (std::isnan(m_double) && std::isnan(o.m_double))) && m_date == o.m_date
        && m_string == o.m_string && m_bytes == o.m_bytes;
}

} // namespace ardel
