#pragma once

#include <QString>

namespace reportengine {

// Exact decimal number for money and quantities: a 128-bit coefficient and a
// count of decimal places. Sums of database numerics stay exact; doubles come
// in through their shortest decimal text so 2.675 is 2.675, not 2.67499...
//
// Range: at most 38 significant digits (|coefficient| <= 10^38 - 1) and 30
// decimal places. Fraction digits beyond 30 places are rounded away; anything
// that needs more whole digits raises std::runtime_error naming the value,
// like the report's other print-time errors: a total never wraps round and a
// number never silently reads as 0.
class Decimal
{
public:
    using Coeff = __int128;

    constexpr Decimal() = default;
    Decimal(long long v) : m_coeff(v) {}
    static Decimal fromParts(Coeff coeff, int scale);

    // Accepts "-1234.5678", "1.5e-3", "+7"; a '.' is the decimal point.
    // Returns false (and leaves *out untouched) for anything else or overflow.
    static bool parse(QStringView text, Decimal *out);
    // As parse; raises std::runtime_error for a text that is no number or out
    // of range (an empty text included).
    static Decimal fromString(QStringView text);
    // Shortest round-tripping decimal text of the double; 0 for NaN/inf.
    // Raises std::runtime_error for a finite double out of range.
    static Decimal fromDouble(double v);

    Coeff coefficient() const { return m_coeff; }
    int scale() const { return m_scale; }
    bool isZero() const { return m_coeff == 0; }
    bool isNegative() const { return m_coeff < 0; }

    // Plain text with '.' as the point and no trailing fraction zeros.
    QString toString() const;
    double toDouble() const;

    // Sums and differences raise std::runtime_error past the range.
    Decimal operator+(const Decimal &o) const;
    Decimal operator-(const Decimal &o) const;
    Decimal operator-() const { return fromParts(-m_coeff, m_scale); }
    Decimal &operator+=(const Decimal &o) { return *this = *this + o; }
    // Division rounded half away from zero to `scale` places; 0 for a zero
    // divisor; raises std::runtime_error when the quotient is out of range.
    Decimal divided(const Decimal &by, int scale = 18) const;
    // Half away from zero.
    Decimal rounded(int places) const;
    // Half to the even neighbour (whole-number report variables).
    Decimal roundedHalfEven(int places) const;

    int compare(const Decimal &o) const;
    bool operator==(const Decimal &o) const { return compare(o) == 0; }
    bool operator!=(const Decimal &o) const { return compare(o) != 0; }
    bool operator<(const Decimal &o) const { return compare(o) < 0; }

    static constexpr int MaxScale = 30;
    static constexpr int MaxDigits = 38;

private:
    Coeff m_coeff = 0;
    int m_scale = 0;
};

} // namespace reportengine
