#pragma once

// Display formats in the style the layouts and edit controls are written in:
// '#,0;-#,0', '#,##0.00', '0.00 %', '000000', 'Total:,0', and date-time
// patterns like 'dd/mm/yyyy hh:nn'. Digits are rounded half away from zero on
// the decimal value. Separators and day and month names are always given by
// the caller (a report's locale): the process's locale never decides how a
// page prints, so every program that prints one page prints it alike.

#include "printing/engine/decimal.h"

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QVector>

namespace reportengine {

struct NumberSeparators
{
    QString decimal = QStringLiteral(".");
    QString group = QStringLiteral(",");
    static NumberSeparators of(const QLocale &locale);
};

// A number format parsed once and applied many times.
//   '0'  digit, always shown        '#'  digit, shown when significant
//   '.'  decimal point (the first)  ','  anywhere: group the thousands
//   "x" or 'x'  literal text        ';'  sections: positive;negative;zero
// With a negative section the value's absolute is printed with it (its own
// literals give the sign); without one a '-' is put in front. A value that
// rounds to zero prints with the zero section (or the first) and no sign.
// An empty format prints the plain number (no grouping, no trailing zeros).
class NumberFormat
{
public:
    NumberFormat() = default;
    explicit NumberFormat(const QString &pattern);

    const QString &pattern() const { return m_pattern; }
    bool isEmpty() const { return m_pattern.isEmpty(); }

    QString format(const Decimal &v, const NumberSeparators &sep) const;

private:
    struct Section
    {
        QString prefix, suffix;
        bool grouping = false;
        int minInt = 0;  // '0's from the first '0' to the point
        int minFrac = 0; // up to the last '0' after the point
        int maxFrac = 0; // all placeholders after the point
        bool hasDigits = false;
    };
    QString apply(const Section &s, const Decimal &absRounded, const NumberSeparators &sep) const;

    QString m_pattern;
    QVector<Section> m_sections;
};

// One-shot helper.
QString formatFloat(const QString &pattern, const Decimal &v, const NumberSeparators &sep);
// The plain text of a number, with the given decimal separator.
QString plainNumberText(const Decimal &v, const NumberSeparators &sep);

// Date-time patterns: d dd ddd dddd m mm mmm mmmm yy yyyy h hh n nn s ss z
// zzz, am/pm; "m" right after an hour means minutes; quoted text is literal.
// Day and month names (ddd, mmmm, ...) are the locale's.
QString formatDateTime(const QString &pattern, const QDateTime &dt, const QLocale &locale);

} // namespace reportengine
