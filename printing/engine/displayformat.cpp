/*
 * Turns decimals and date-times into text by pattern. A NumberFormat splits its pattern once into
 * sections of prefix, digit counts and suffix; format then picks a section by sign, rounds to that
 * section's places, and hands the absolute value to apply, which lays out the digits. The order
 * matters: the section decides the rounding, and the rounded value decides whether the number
 * counts as zero. formatDateTime keeps no parsed form and walks its pattern on each call, carrying
 * only whether the last token was an hour.
 */
#include "printing/engine/displayformat.h"

namespace reportengine {

NumberSeparators NumberSeparators::of(const QLocale &locale)
{
    return {locale.decimalPoint(), locale.groupSeparator()};
}

// Scans the pattern once, character by character, filling cur until a ';' or the end stores it.
// '#,##0.00' gives grouping, minInt 1, minFrac 2 and maxFrac 2. An empty pattern leaves m_sections
// empty, which format relies on.
NumberFormat::NumberFormat(const QString &pattern)
    : m_pattern(pattern)
{
    if (pattern.isEmpty())
        return;
    Section cur;
    bool inInt = true;
    bool sawZero = false;
    bool sawPlaceholder = false;
    QChar quote;
    // Text before the first placeholder or point goes to the prefix, later text to the suffix;
    // 'Total:,0' thus has the prefix 'Total:'.
    auto literal = [&](QChar c) {
        if (sawPlaceholder)
            cur.suffix += c;
        else
            cur.prefix += c;
    };
    // Resets the scan flags along with cur, so that one section's point or zeros do not affect the
    // next.
    auto finish = [&] {
        m_sections.push_back(cur);
        cur = Section();
        inInt = true;
        sawZero = false;
        sawPlaceholder = false;
    };
    for (QChar c : pattern) {
        // Inside quotes ';', '0' and the other kind of quote are plain text. A quote left open
        // runs to the end of the pattern.
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                literal(c);
            continue;
        }
        switch (c.unicode()) {
        case '\'':
        case '"':
            quote = c;
            break;
        case ';':
            finish();
            break;
        case ',':
            cur.grouping = true;
            break;
        case '.':
            // The first point counts as a placeholder, so '.00' is a digit section; a further
            // point in the same section is literal text.
            if (inInt) {
                inInt = false;
                sawPlaceholder = true;
                cur.hasDigits = true;
            } else {
                literal(c);
            }
            break;
        case '0':
        case '#':
            sawPlaceholder = true;
            cur.hasDigits = true;
            if (inInt) {
                if (c == u'0')
                    sawZero = true;
                // Once a '0' was seen, a following '#' counts too: '0##' demands three whole
                // digits, '##0' only one.
                if (sawZero)
                    ++cur.minInt;
            } else {
                ++cur.maxFrac;
                // A '0' makes all places up to it compulsory: '0.0#' gives minFrac 1 and maxFrac
                // 2, '0.#0' gives 2 and 2.
                if (c == u'0')
                    cur.minFrac = cur.maxFrac;
            }
            break;
        default:
            literal(c);
        }
    }
    // The last section has no ';' of its own to store it. A pattern ending in ';' therefore gains
    // an empty section, which format passes over.
    finish();
    while (m_sections.size() > 3)
        m_sections.removeLast();
}

QString NumberFormat::apply(const Section &s, const Decimal &a, const NumberSeparators &sep) const
{
    QString out = s.prefix;
    // A section without placeholders prints only its literals, not the value.
    if (s.hasDigits) {
        // Digits of the absolute, already rounded to s.maxFrac places.
        const QString plain = a.toString(); // "123.45" or "0.5" or "7"
        const qsizetype dot = plain.indexOf(u'.');
        QStringView ip = dot < 0 ? QStringView(plain) : QStringView(plain).left(dot);
        QStringView fp = dot < 0 ? QStringView() : QStringView(plain).mid(dot + 1);
        // Drops the lone zero so that minInt alone decides on it: 0.5 prints as ".5" under '#.##'
        // and as "0.50" under '0.00'.
        QString intDigits = (ip == u"0") ? QString() : ip.toString();
        while (intDigits.size() < s.minInt)
            intDigits.prepend(u'0');
        // Runs after the zero padding, so padded zeros are grouped as well: 1234 under '000,000'
        // becomes 001234, then 001,234.
        if (s.grouping && intDigits.size() > 3) {
            QString g;
            g.reserve(intDigits.size() + intDigits.size() / 3 * sep.group.size());
            const qsizetype n = intDigits.size();
            for (qsizetype i = 0; i < n; ++i) {
                if (i > 0 && (n - i) % 3 == 0)
                    g += sep.group;
                g += intDigits[i];
            }
            intDigits = g;
        }
        out += intDigits;
        QString frac = fp.toString();
        // toString strips trailing zeros, so they are put back here: 2.5 under '0.00' has "5" and
        // needs "50". No upper cut is needed, as format has already rounded to maxFrac.
        while (frac.size() < s.minFrac)
            frac += u'0';
        // The separator is written only with a fraction, so 7 under '0.##' prints "7" without a
        // dangling point.
        if (!frac.isEmpty()) {
            out += sep.decimal;
            out += frac;
        }
    }
    out += s.suffix;
    return out;
}

QString NumberFormat::format(const Decimal &v, const NumberSeparators &sep) const
{
    if (m_sections.isEmpty())
        return plainNumberText(v, sep);
    const bool negative = v.isNegative();
    // A negative section without placeholders, as in '0;', would hide the value, so the first
    // section is used and gets a '-' below.
    int idx = (negative && m_sections.size() >= 2 && m_sections[1].hasDigits) ? 1 : 0;
    Decimal r = v.rounded(m_sections[idx].maxFrac);
    // Tested on the rounded value: -0.004 under '0.00' prints "0.00" rather than "-0.00".
    if (r.isZero()) {
        // Text alone is enough for a zero section, so '0;-0;"none"' prints "none"; its literals
        // all sit in the prefix. An empty third section falls back to the first.
        const int zi = (m_sections.size() >= 3 && (m_sections[2].hasDigits || !m_sections[2].prefix.isEmpty()))
                ? 2 : 0;
        const Section &z = m_sections[zi];
        return apply(z, Decimal().rounded(z.maxFrac), sep);
    }
    const Decimal a = r.isNegative() ? -r : r;
    // The sign goes before the prefix: -5 under 'Total:0' prints "-Total:5".
    if (negative && idx == 0)
        return QStringLiteral("-") + apply(m_sections[0], a, sep);
    return apply(m_sections[idx], a, sep);
}

QString formatFloat(const QString &pattern, const Decimal &v, const NumberSeparators &sep)
{
    // Parses the pattern on every call; for many values with one pattern, keep a NumberFormat
    // instead.
    return NumberFormat(pattern).format(v, sep);
}

QString plainNumberText(const Decimal &v, const NumberSeparators &sep)
{
    QString s = v.toString();
    // toString writes no grouping and at most one '.', so the replacement touches only the decimal
    // point.
    if (sep.decimal != QLatin1String("."))
        s.replace(u'.', sep.decimal);
    return s;
}

QString formatDateTime(const QString &pattern, const QDateTime &dt, const QLocale &loc)
{
    const QDate d = dt.date();
    const QTime t = dt.time();
    QString out;
    const qsizetype n = pattern.size();
    // Decides what 'm' means: minutes in 'hh:mm', month in 'dd/mm'. Date, minute, second and
    // millisecond tokens clear it; quoted text, am/pm and other literals leave it alone.
    bool lastWasHour = false;
    // Length of the run of one letter, ignoring case, so 'DD' and 'dd' are the same token. It is
    // at least 1, which keeps the main loop moving.
    auto run = [&](qsizetype i) {
        const QChar c = pattern[i].toLower();
        qsizetype j = i;
        while (j < n && pattern[j].toLower() == c)
            ++j;
        return j - i;
    };
    auto pad = [](int v, int w) { return QString::number(v).rightJustified(w, u'0'); };
    for (qsizetype i = 0; i < n;) {
        const QChar c = pattern[i];
        const QChar lc = c.toLower();
        if (c == u'"' || c == u'\'') {
            const qsizetype end = pattern.indexOf(c, i + 1);
            // Without a closing quote the text runs to the end; i then becomes n + 1 and the loop
            // ends.
            const qsizetype stop = end < 0 ? n : end;
            out += pattern.mid(i + 1, stop - i - 1);
            i = stop + 1;
            continue;
        }
        // Must come before the run lookup, which would copy the 'a' as a literal and read the 'm'
        // as a month or minute.
        if (pattern.mid(i, 5).compare(QLatin1String("am/pm"), Qt::CaseInsensitive) == 0) {
            out += t.hour() < 12 ? QStringLiteral("am") : QStringLiteral("pm");
            i += 5;
            continue;
        }
        const qsizetype len = run(i);
        switch (lc.unicode()) {
        case 'd':
            if (len == 1)
                out += QString::number(d.day());
            else if (len == 2)
                out += pad(d.day(), 2);
            else if (len == 3)
                out += loc.dayName(d.dayOfWeek(), QLocale::ShortFormat);
            else
                out += loc.dayName(d.dayOfWeek(), QLocale::LongFormat);
            lastWasHour = false;
            break;
        case 'm':
            // Three or more letters are a month name even right after an hour.
            if (lastWasHour && len <= 2) {
                out += len == 1 ? QString::number(t.minute()) : pad(t.minute(), 2);
            } else if (len == 1) {
                out += QString::number(d.month());
            } else if (len == 2) {
                out += pad(d.month(), 2);
            } else if (len == 3) {
                out += loc.monthName(d.month(), QLocale::ShortFormat);
            } else {
                out += loc.monthName(d.month(), QLocale::LongFormat);
            }
            lastWasHour = false;
            break;
        case 'y':
            // Two-digit years keep their zero: 2005 % 100 = 5 prints as "05". Three letters
            // already give the full year.
            out += len <= 2 ? pad(d.year() % 100, 2) : pad(d.year(), 4);
            lastWasHour = false;
            break;
        case 'h':
            out += len == 1 ? QString::number(t.hour()) : pad(t.hour(), 2);
            lastWasHour = true;
            break;
        case 'n':
            out += len == 1 ? QString::number(t.minute()) : pad(t.minute(), 2);
            lastWasHour = false;
            break;
        case 's':
            out += len == 1 ? QString::number(t.second()) : pad(t.second(), 2);
            lastWasHour = false;
            break;
        case 'z':
            // 7 ms prints as "7" for 'z' or 'zz' and as "007" for 'zzz'.
            out += len >= 3 ? pad(t.msec(), 3) : QString::number(t.msec());
            lastWasHour = false;
            break;
        default:
            // literals leave the last token as it was, so 'hh:mm' reads minutes
            out += pattern.mid(i, len);
            break;
        }
        i += len;
    }
    return out;
}

} // namespace reportengine
