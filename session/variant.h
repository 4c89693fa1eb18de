#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstdint>

namespace ardel {

// The tagged value that lookups return and that the IN-list takes. The kinds
// follow the host platform's variant, so that a routine can tell a small
// integer from an integer or a Boolean from a number. Conversions that make
// no sense raise std::runtime_error with a Portuguese message.
class Variant
{
public:
    enum class Kind {
        Empty,
        Null,
        SmallInt, // 16-bit
        Integer,  // 32-bit
        Single,
        Double,
        Currency, // fixed point, four decimals
        Date,     // date and time of day
        OleStr,
        Error,
        Boolean,
        ShortInt, // 8-bit signed
        Byte,
        Word,
        LongWord,
        Int64,
        UInt64,
        String, // 8-bit text
        UString,
        ByteArray,
    };

    Variant() = default; // Empty
    Variant(int v) : m_kind(Kind::Integer), m_int(v) {}
    Variant(qint64 v) : m_kind(Kind::Int64), m_int(v) {}
    Variant(double v) : m_kind(Kind::Double), m_double(v) {}
    Variant(bool v) : m_kind(Kind::Boolean), m_int(v ? 1 : 0) {}
    Variant(const QString &v) : m_kind(Kind::UString), m_string(v) {}
    Variant(const char *v) : m_kind(Kind::UString), m_string(QString::fromUtf8(v)) {}
    Variant(const QDateTime &v);
    Variant(const QDate &v);

    static Variant null();
    static Variant smallInt(qint16 v);
    static Variant integer(qint32 v);
    static Variant single(float v);
    // Fixed point: 1.5 is 15000.
    static Variant currency(qint64 scaledBy10000);
    static Variant byte(quint8 v);
    static Variant shortInt(qint8 v);
    static Variant word(quint16 v);
    static Variant longWord(quint32 v);
    static Variant uint64(quint64 v);
    static Variant ansiString(const QString &v);
    static Variant oleStr(const QString &v);
    static Variant error(qint32 code);
    static Variant bytes(const QByteArray &v);

    Kind kind() const { return m_kind; }
    bool isEmpty() const { return m_kind == Kind::Empty; }
    bool isNull() const { return m_kind == Kind::Null; }
    // Empty or null.
    bool isClear() const { return isEmpty() || isNull(); }
    bool isNumeric() const;
    bool isText() const { return m_kind == Kind::String || m_kind == Kind::UString || m_kind == Kind::OleStr; }

    // Empty and null give "". Numbers use '.', dates "dd/mm/yyyy" followed by
    // " hh:mm:ss" when there is a time of day.
    QString toString() const;
    // Empty gives 0 (false); null raises, as do texts that are no number.
    double toDouble() const;
    qint64 toInt64() const;
    int toInt() const;
    qint64 toCurrency() const;
    bool toBool() const;
    QDateTime toDateTime() const;
    QByteArray toBytes() const;

    bool operator==(const Variant &o) const;

private:
    Kind m_kind = Kind::Empty;
    qint64 m_int = 0;      // integer kinds, Boolean, Currency (scaled), Error
    quint64 m_uint = 0;    // UInt64
    double m_double = 0;   // Single, Double
    QDateTime m_date;
    QString m_string;
    QByteArray m_bytes;
};

QString kindName(Variant::Kind k);

} // namespace ardel
