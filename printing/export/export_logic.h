#pragma once

// The rules of the spreadsheet and PDF exports, as plain functions: how a
// result column is titled, how a field becomes a cell, how wide a column
// grows, which file an export writes and how the spreadsheet program is
// reached. No widgets and no files here.

#include "session/db/query.h"

#include <QDate>
#include <QLocale>
#include <QString>
#include <QTime>
#include <QUrl>

namespace ardel {

// Header text of a result column. PostgreSQL folds unquoted aliases to lower
// case, where the old database gave them in capitals; so a name made only of
// ASCII characters without a capital letter is shown upper-cased
// ("valor_total" -> "VALOR_TOTAL"), and any other name, which can only come
// from a quoted alias ("Código", "Valor", "código"), as written.
QString columnDisplayName(const QString &fieldName);

// One field of the current row, read once. `text` is the field's display
// text for text, Boolean and binary fields; for numbers and dates it is
// filled only when the value cannot be a cell of its own type (see
// relatorioCell) or when asked for with `withText`.
struct FieldValue
{
    db::FieldType type = db::FieldType::String;
    bool isNull = true;
    double number = 0;   // Float and Integer
    qint64 integer = 0;  // Integer
    QDate date;          // Date and DateTime
    QTime time;          // DateTime
    QString text;
};
FieldValue readFieldValue(const db::Field &field, bool withText = false);

// What goes into one spreadsheet cell. Date cells carry a day format, date
// and time cells a day-and-time format, so that they do not show as serial
// numbers.
struct SheetCell
{
    enum class Kind { Empty, Number, Date, DateTime, Text };
    Kind kind = Kind::Empty;
    double number = 0;
    QDate date;
    QTime time;
    QString text;

    static SheetCell empty() { return {}; }
    static SheetCell ofNumber(double v) { return {Kind::Number, v, {}, {}, {}}; }
    static SheetCell ofDate(QDate d) { return {Kind::Date, 0, d, {}, {}}; }
    static SheetCell ofDateTime(QDate d, QTime t) { return {Kind::DateTime, 0, d, t, {}}; }
    // An empty text is an empty cell.
    static SheetCell ofText(const QString &t) { return t.isEmpty() ? SheetCell{} : SheetCell{Kind::Text, 0, {}, {}, t}; }
    bool operator==(const SheetCell &) const = default;
};

// Longest text a spreadsheet cell holds; longer texts are cut there.
constexpr int kMaxCellText = 32767;
// Dates a spreadsheet can show as dates.
bool isSheetDate(QDate d);

// A cell of the "Relatório" sheet (exportar_excel2), by the field's type:
// numbers as numbers (null as 0), dates as dates (null as an empty cell),
// everything else as its display text. Values a spreadsheet cannot hold as
// their own type go as text: integers beyond 2^53 (a spreadsheet number
// would round them), NaN and infinities, dates before 1900.
SheetCell relatorioCell(const FieldValue &v);

// The field's text as the process's formats write it (exportar_excel):
// numbers in the locale's notation without thousands separators, dates as
// dd/mm/yyyy (with " hh:mm:ss" when there is a time), other fields their
// display text; null is empty. Needs the text of readFieldValue(f, true)
// for text fields only.
QString localeFieldText(const FieldValue &v, const QLocale &locale);

// A text typed by parsing, number first (in the locale's notation, so
// "1.234,5" is a number in pt-BR), then date (dd/mm/yyyy, optionally with
// hh:mm or hh:mm:ss), else text.
SheetCell parseCellText(const QString &text, const QLocale &locale);

// A cell of exportar_excel: the field's locale text, typed by parsing. A
// field that parses keeps its own value (a number field its exact number, a
// date field its date); a text field that looks like a number or a date
// becomes one.
SheetCell parsedCell(const FieldValue &v, const QLocale &locale);

// Column widths of exportar_excel, in characters. A column starts at the
// spreadsheet's default width; the header widens a narrower column to its
// length + 3, a value (not null) to its length + 10.
constexpr double kDefaultColumnWidth = 8.43;
double widthForHeader(double current, const QString &header);
double widthForValue(double current, const QString &valueText);

// Files written by the export dialog: a PDF gets ".pdf" added to whatever
// was typed or chosen ("x.xlsx" -> "x.xlsx.pdf"); a workbook keeps the path
// as typed (no extension added).
QString pdfExportPath(const QString &typed);
QString excelExportPath(const QString &typed);

// The address the desktop opens a written file by: built by Qt from the
// absolute local path, so that blanks, '#' and '%' in names survive.
QUrl spreadsheetUrl(const QString &path);

} // namespace ardel
