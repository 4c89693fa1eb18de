/*
 * Computes with decimal numbers held as a 128-bit integer coefficient over a power of ten. Text
 * and doubles come in through parse, computed coefficients through fromParts, and both bring the
 * scale into 0..MaxScale. Addition and comparison first run align on copies of the operands and
 * then work on plain integers; division does its own scaling. Scaling up is tested against kMax
 * before the multiplication, because signed overflow cannot be detected reliably afterwards. parse
 * reports a bad value by returning false, while the arithmetic throws through outOfRange with the
 * operands in the message.
 */
#include "printing/engine/decimal.h"

#include <QLocale>
#include <cmath>
#include <stdexcept>

namespace reportengine {

namespace {

using C = Decimal::Coeff;

// Does not check for overflow: n must stay at 38 or below, as 10^39 no longer fits 128 bits. Zero
// or a negative n gives 1.
C pow10(int n)
{
    C r = 1;
    for (int i = 0; i < n; ++i)
        r *= 10;
    return r;
}

// 38 nines: the largest coefficient (2^127 is about 1.7e38). Sums check the
// 128-bit addition itself too.
const C kMax = pow10(Decimal::MaxDigits) - 1;

// Not through absC: the negation of the lowest 128-bit value stays negative.
bool inRange(C v) { return v <= kMax && v >= -kMax; }

[[noreturn]] void outOfRange(const QString &what)
{
    throw std::runtime_error(
        QStringLiteral("Número fora do intervalo de %1 dígitos: %2").arg(QString::number(Decimal::MaxDigits), what).toStdString());
}

C absC(C v) { return v < 0 ? -v : v; }

// Rounds coeff/10^drop half away from zero (or half to even).
C dropDigits(C coeff, int drop, bool halfEven)
{
    if (drop <= 0)
        return coeff;
    // A coefficient of at most 38 digits divided by 10^39 or more is below one half, so it rounds
    // to 0; pow10 could not hold the divisor either.
    if (drop > 38)
        return 0;
    const C p = pow10(drop);
    const bool neg = coeff < 0;
    C a = absC(coeff);
    C q = a / p;
    C r = a % p;
    C twice = r * 2;
    // Dropping one digit of 2665 leaves q = 266 and r = 5, an exact half: half away gives 267,
    // half even keeps 266. For 2675 both give 268, since 267 is odd.
    if (twice > p || (twice == p && (!halfEven || (q % 2) != 0)))
        ++q;
    return neg ? -q : q;
}

// Tells whether coeff * 10^by stays within kMax, testing before each step so that the trial itself
// cannot overflow. Zero fits for any count.
bool fitsScaleUp(C coeff, int by)
{
    C a = absC(coeff);
    for (int i = 0; i < by; ++i) {
        if (a > kMax / 10)
            return false;
        a *= 10;
    }
    return true;
}

// Brings both to one scale; if the finer one cannot be scaled up, the other
// is rounded down instead.
void align(C &a, int &sa, C &b, int &sb)
{
    if (sa == sb)
        return;
    if (sa < sb) {
        // The swapped references let the code below handle one case only; the results still land
        // in the caller's own variables.
        align(b, sb, a, sa);
        return;
    }
    // sa > sb: scale b up
    const int d = sa - sb;
    // For 2.25 and 1.5, b = 15 at scale 1 becomes 150 at scale 2, and no digit is lost.
    if (fitsScaleUp(b, d)) {
        b *= pow10(d);
        sb = sa;
    } else {
        a = dropDigits(a, d, false);
        sa = sb;
    }
}

} // namespace

Decimal Decimal::fromParts(Coeff coeff, int scale)
{
    Decimal d;
    while (scale > MaxScale) {
        coeff = dropDigits(coeff, 1, false);
        --scale;
    }
    // Multiplies a negative scale out into whole digits: 5 at scale -2 becomes 500 at scale 0.
    while (scale < 0) {
        if (!fitsScaleUp(coeff, 1))
            outOfRange(Decimal::fromParts(coeff, 0).toString() + QStringLiteral("e") + QString::number(-scale));
        coeff *= 10;
        ++scale;
    }
    // Checked after the scale is settled, so a coefficient too large at scale 31 still passes if
    // dropping its last digit brings it into range.
    if (!inRange(coeff)) {
        d.m_coeff = coeff; // only to name it
        d.m_scale = scale;
        outOfRange(d.toString());
    }
    d.m_coeff = coeff;
    d.m_scale = scale;
    return d;
}

// Reads in one pass: spaces, sign, digits with an optional point, exponent, spaces. The digits
// build one integer while scale counts those after the point, so "12.34" gives 1234 at scale 2;
// the exponent then only shifts the scale.
bool Decimal::parse(QStringView text, Decimal *out)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text[i].isSpace())
        ++i;
    bool neg = false;
    if (i < n && (text[i] == u'-' || text[i] == u'+')) {
        neg = text[i] == u'-';
        ++i;
    }
    C coeff = 0;
    int scale = 0;
    int digits = 0;
    bool point = false;
    int dropped = 0; // digits beyond what fits, before the point
    bool roundUp = false;
    for (; i < n; ++i) {
        const QChar c = text[i];
        if (c == u'.') {
            if (point)
                return false;
            point = true;
            continue;
        }
        if (c < u'0' || c > u'9')
            break;
        ++digits;
        const int dv = c.unicode() - '0';
        if (point && scale >= MaxScale) {
            if (scale == MaxScale && dropped == 0 && dv >= 5)
                roundUp = true, dropped = 1;
            continue;
        }
        // Rearranged from coeff * 10 + dv > kMax so that the test cannot overflow. A whole digit
        // that does not fit fails the parse, since skipping it would change the magnitude. Leading
        // zeros use up no room, as coeff stays 0.
        if (coeff > (kMax - dv) / 10) {
            if (point)
                continue; // excess precision, ignored
            return false;
        }
        coeff = coeff * 10 + dv;
        if (point)
            ++scale;
    }
    // Rejects an empty text, a lone sign and a lone point, while ".5" and "5." pass.
    if (digits == 0)
        return false;
    if (roundUp) {
        if (coeff == kMax)
            return false;
        ++coeff;
    }
    int exp = 0;
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        ++i;
        bool eneg = false;
        if (i < n && (text[i] == u'-' || text[i] == u'+')) {
            eneg = text[i] == u'-';
            ++i;
        }
        if (i >= n || !text[i].isDigit())
            return false;
        for (; i < n && text[i].isDigit(); ++i) {
            exp = exp * 10 + (text[i].unicode() - '0');
            // Stops a long exponent before the int overflows. Finite doubles stay well inside this
            // bound in both directions.
            if (exp > 400)
                return false;
        }
        if (eneg)
            exp = -exp;
    }
    while (i < n && text[i].isSpace())
        ++i;
    // Whatever stopped the digit loop and was not an exponent or trailing space ends here, so
    // "12abc" and "1,5" fail.
    if (i != n)
        return false;
    // "1.5e3" holds 15 at scale 1 - 3 = -2 and is multiplied out to 1500; "1.5e-3" becomes 15 at
    // scale 4.
    scale -= exp;
    while (scale < 0) {
        if (coeff > kMax / 10)
            return false;
        coeff *= 10;
        ++scale;
    }
    if (scale > MaxScale) {
        coeff = dropDigits(coeff, scale - MaxScale, false);
        scale = MaxScale;
    }
    Decimal d;
    d.m_coeff = neg ? -coeff : coeff;
    d.m_scale = scale;
    *out = d;
    return true;
}

Decimal Decimal::fromString(QStringView text)
{
    Decimal d;
    if (!parse(text, &d)) {
        throw std::runtime_error(QStringLiteral("\"%1\" não é um número válido (até %2 dígitos)")
                                     .arg(text.left(80).toString(), QString::number(MaxDigits))
                                     .toStdString());
    }
    return d;
}

Decimal Decimal::fromDouble(double v)
{
    if (!std::isfinite(v) || v == 0)
        return Decimal();
    // May yield exponent form such as "1e+22", which parse accepts.
    const QString s = QString::number(v, 'g', QLocale::FloatingPointShortest);
    Decimal d;
    if (!parse(s, &d))
        outOfRange(s);
    return d;
}

QString Decimal::toString() const
{
    C a = absC(m_coeff);
    int scale = m_scale;
    // Stops at scale 0 so that zeros of the whole part survive: 1500 at scale 3 becomes "1.5", but
    // 100 at scale 0 stays "100".
    while (scale > 0 && a % 10 == 0) {
        a /= 10;
        --scale;
    }
    char buf[64];
    int p = 0;
    // Digits are stored lowest first. The body runs at least once, so zero still yields a "0".
    do {
        buf[p++] = char('0' + int(a % 10));
        a /= 10;
    } while (a != 0);
    // Pads until a digit stands before the point: 5 at scale 2 is stored as '5', '0', '0' and read
    // backwards as "0.05".
    while (p <= scale)
        buf[p++] = '0';
    QString s;
    s.reserve(p + 3);
    if (m_coeff < 0 && (absC(m_coeff) != 0))
        s += u'-';
    for (int i = p - 1; i >= 0; --i) {
        s += QChar(buf[i]);
        if (i == scale && scale > 0)
            s += u'.';
    }
    return s;
}

double Decimal::toDouble() const
{
    return toString().toDouble();
}

Decimal Decimal::operator+(const Decimal &o) const
{
    C a = m_coeff, b = o.m_coeff;
    int sa = m_scale, sb = o.m_scale;
    align(a, sa, b, sb);
    C sum = 0;
    // Two coefficients near kMax add up to about 2e38, past 128 bits, so the addition itself is
    // checked; inRange then catches sums that fit 128 bits but need a 39th digit.
    if (__builtin_add_overflow(a, b, &sum) || !inRange(sum))
        outOfRange(toString() + (o.isNegative() ? QStringLiteral(" - ") + (-o).toString()
                                                 : QStringLiteral(" + ") + o.toString()));
    return fromParts(sum, sa);
}

Decimal Decimal::operator-(const Decimal &o) const
{
    // The coefficient range is symmetric, so negating o cannot leave it.
    return *this + (-o);
}

Decimal Decimal::divided(const Decimal &by, int scale) const
{
    if (by.m_coeff == 0)
        return Decimal();
    // (a/10^sa) / (b/10^sb) = a*10^(sb+scale+1-sa) / b at scale+1, then round.
    C a = m_coeff;
    C b = by.m_coeff;
    // One extra digit is computed for rounding. For 2 / 3 at scale 2 the shift is 3: 2000 / 3 =
    // 666, rounded to 67, which is 0.67.
    int shift = by.m_scale + scale + 1 - m_scale;
    for (; shift > 0; --shift) {
        if (fitsScaleUp(a, 1)) {
            a *= 10;
        } else {
            b = dropDigits(b, 1, false); // precision of the divisor gives way
            if (b == 0) // the divisor is tiny beside the dividend
                outOfRange(toString() + QStringLiteral(" / ") + by.toString());
        }
    }
    // The dividend has more places than needed, so the divisor grows instead: 1.2345 / 1 at scale
    // 2 becomes 12345 / 10 = 1234, then 1.23.
    for (; shift < 0; ++shift) {
        if (fitsScaleUp(b, 1))
            b *= 10;
        else
            a = dropDigits(a, 1, false);
    }
    C q = dropDigits(a / b, 1, false);
    if (!inRange(q))
        outOfRange(toString() + QStringLiteral(" / ") + by.toString());
    return fromParts(q, scale);
}

Decimal Decimal::rounded(int places) const
{
    // Never pads: 1.5 rounded to 3 places keeps scale 1. Negative places round whole digits, so
    // 1234 at -2 becomes 12 at scale -2, which fromParts turns into 1200.
    if (places >= m_scale)
        return *this;
    return fromParts(dropDigits(m_coeff, m_scale - places, false), places);
}

Decimal Decimal::roundedHalfEven(int places) const
{
    if (places >= m_scale)
        return *this;
    return fromParts(dropDigits(m_coeff, m_scale - places, true), places);
}

int Decimal::compare(const Decimal &o) const
{
    C a = m_coeff, b = o.m_coeff;
    int sa = m_scale, sb = o.m_scale;
    // Works on copies at a common scale, so 1.5 and 1.50 compare equal.
    align(a, sa, b, sb);
    return a < b ? -1 : (a > b ? 1 : 0);
}

} // namespace reportengine
