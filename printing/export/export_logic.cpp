/*
 * Decides how a query field becomes a typed spreadsheet cell or a text in a locale's notation.
 * readFieldValue takes the field into a FieldValue, and two routes lead on from there:
 * relatorioCell chooses the cell by the field's type, while parsedCell writes the value with
 * localeFieldText and lets parseCellText find a type in that text. Both routes use isSheetDate to
 * tell which dates can be date cells. The remaining functions work out column titles, column
 * widths and output paths.
 */
#include "printing/export/export_logic.h"

#include <QDateTime>
#include <QFileInfo>

#include <cmath>

namespace ardel {

namespace {

// Integers a spreadsheet number (a double) holds exactly.
constexpr qint64 kExactInteger = qint64(1) << 53;

const QString kDateFormat = QStringLiteral("dd/MM/yyyy");

bool isNumberType(db::FieldType t) { return t == db::FieldType::Float || t == db::FieldType::Integer; }

// A time of exactly midnight is left out, so a DateTime at 00:00:00 reads as a plain day and
// parseCellText makes a Date cell of it, not a DateTime one.
QString dateText(QDate d, QTime t, bool withTime)
{
    QString s = d.toString(kDateFormat);
    if (withTime && t.isValid() && t != QTime(0, 0))
        s += QLatin1Char(' ') + t.toString(QStringLiteral("HH:mm:ss"));
    return s;
}

} // namespace

QString columnDisplayName(const QString &fieldName)
{
    for (QChar c : fieldName)
        if (c.unicode() > 0x7f || (c >= u'A' && c <= u'Z'))
            return fieldName;
    return fieldName.toUpper();
}

FieldValue readFieldValue(const db::Field &field, bool withText)
{
    FieldValue v;
    v.type = field.type();
    v.isNull = field.isNull();
    // A null keeps the zero numbers, invalid date and empty text it was made with, so code that
    // takes a FieldValue must test isNull before it uses them.
    if (v.isNull)
        return v;
    switch (v.type) {
    case db::FieldType::Float:
        v.number = field.asFloat();
        if (withText || !std::isfinite(v.number))
            v.text = field.asString();
        break;
    case db::FieldType::Integer:
        v.integer = field.asInteger();
        v.number = double(v.integer);
        // 2^53 itself (9007199254740992) still counts as exact; from 2^53 + 1, which a double
        // cannot hold, the text is filled as well.
        if (withText || v.integer > kExactInteger || v.integer < -kExactInteger)
            v.text = field.asString();
        break;
    case db::FieldType::Date:
        v.date = field.asDate();
        if (withText || !isSheetDate(v.date))
            v.text = field.asString();
        break;
    case db::FieldType::DateTime: {
        const QDateTime dt = field.asDateTime();
        v.date = dt.date();
        v.time = dt.time();
        if (withText || !isSheetDate(v.date))
            v.text = field.asString();
        break;
    }
    default:
        v.text = field.asString();
        break;
    }
    return v;
}

bool isSheetDate(QDate d) { return d.isValid() && d >= QDate(1900, 1, 1) && d <= QDate(9999, 12, 31); }

SheetCell relatorioCell(const FieldValue &v)
{
    switch (v.type) {
    case db::FieldType::Float:
        if (v.isNull)
            return SheetCell::ofNumber(0);
        return std::isfinite(v.number) ? SheetCell::ofNumber(v.number) : SheetCell::ofText(v.text);
    case db::FieldType::Integer:
        if (v.isNull)
            return SheetCell::ofNumber(0);
        // A FieldValue without text still shows its digits, made from the integer rather than from
        // the rounded double.
        if (v.integer > kExactInteger || v.integer < -kExactInteger)
            return SheetCell::ofText(v.text.isEmpty() ? QString::number(v.integer) : v.text);
        return SheetCell::ofNumber(double(v.integer));
    case db::FieldType::Date:
    case db::FieldType::DateTime:
        // A null date is an empty cell, not the spreadsheet's day zero.
        if (v.isNull)
            return SheetCell::empty();
        // The same test as in readFieldValue, which therefore has filled the text for just these
        // dates.
        if (!isSheetDate(v.date))
            return SheetCell::ofText(v.text);
        return v.type == db::FieldType::Date ? SheetCell::ofDate(v.date) : SheetCell::ofDateTime(v.date, v.time);
    default:
        return SheetCell::ofText(v.isNull ? QString() : v.text);
    }
}

QString localeFieldText(const FieldValue &v, const QLocale &locale)
{
    if (v.isNull)
        return {};
    switch (v.type) {
    case db::FieldType::Float:
        if (!std::isfinite(v.number))
            return v.text;
        // Swapping the marks works only for plain digits: in pt-BR "-1234.5" becomes "-1234,5". A
        // text with an exponent, or none at all, goes on to the conversion from the double below.
        if (!v.text.isEmpty() && !v.text.contains(QLatin1Char('e'), Qt::CaseInsensitive)) {
            // The exact decimal digits, with the locale's marks.
            QString t = v.text;
            t.replace(QLatin1Char('.'), locale.decimalPoint());
            if (t.startsWith(QLatin1Char('-')))
                t.replace(0, 1, locale.negativeSign());
            return t;
        }
        {
            QLocale plain = locale;
            plain.setNumberOptions(QLocale::OmitGroupSeparator);
            // Fifteen significant digits hide binary noise: 0.30000000000000004 is written as 0.3,
            // with the locale's decimal mark.
            return plain.toString(v.number, 'g', 15);
        }
    case db::FieldType::Integer: {
        QLocale plain = locale;
        plain.setNumberOptions(QLocale::OmitGroupSeparator);
        return plain.toString(v.integer);
    }
    case db::FieldType::Date:
        return dateText(v.date, {}, false);
    case db::FieldType::DateTime:
        return dateText(v.date, v.time, true);
    default:
        return v.text;
    }
}

SheetCell parseCellText(const QString &text, const QLocale &locale)
{
    if (text.trimmed().isEmpty())
        return SheetCell::ofText(text);
    bool ok = false;
    const double n = locale.toDouble(text, &ok);
    if (ok && std::isfinite(n))
        return SheetCell::ofNumber(n);
    // Day and time apart: a wall-clock time need not exist in the local zone.
    const QStringList parts = text.trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.size() > 2)
        return SheetCell::ofText(text);
    // parts[0] exists, because a text of blanks alone has already returned.
    const QDate d = QDate::fromString(parts[0], QStringLiteral("d/M/yyyy"));
    if (!isSheetDate(d))
        return SheetCell::ofText(text);
    if (parts.size() == 1)
        return SheetCell::ofDate(d);
    // A second part that fits neither form leaves the whole text as text, so "12/03/2024 25:00"
    // does not become a date without its time.
    for (const char *f : {"H:mm:ss", "H:mm"}) {
        const QTime t = QTime::fromString(parts[1], QString::fromLatin1(f));
        if (t.isValid())
            return SheetCell::ofDateTime(d, t);
    }
    return SheetCell::ofText(text);
}

SheetCell parsedCell(const FieldValue &v, const QLocale &locale)
{
    // The text may have lost digits to the 15-digit rounding, so the number read back from it
    // serves only to choose the kind of cell.
    SheetCell c = parseCellText(localeFieldText(v, locale), locale);
    // A number field keeps its own value rather than its text read back.
    if (c.kind == SheetCell::Kind::Number && isNumberType(v.type) && !v.isNull)
        c.number = v.number;
    return c;
}

double widthForHeader(double current, const QString &header)
{
    return current < header.size() ? header.size() + 3 : current;
}

// Widths only grow, and the result depends on the order of the values: from 8.43, a 9-character
// value gives 19 and a 15-character one after it changes nothing, while the 15-character one first
// would give 25.
double widthForValue(double current, const QString &valueText)
{
    return current < valueText.size() ? valueText.size() + 10 : current;
}

QString pdfExportPath(const QString &typed) { return typed + QStringLiteral(".pdf"); }

QString excelExportPath(const QString &typed) { return typed; }

QUrl spreadsheetUrl(const QString &path) { return QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()); }

} // namespace ardel
