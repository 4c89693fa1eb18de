// The export rules as plain functions: column titles, cell typing, locale
// parsing, column widths and the files the dialog writes.

#include "printing/export/export_logic.h"

#include <QtTest>

using ardel::FieldValue;
using ardel::SheetCell;
using ardel::db::FieldType;

// Checks the export functions row by row: each data slot fills a table of inputs and expected
// results, and the slot of the same name without _data runs once per row. Small builders make the
// FieldValue inputs, and describe() turns actual and expected SheetCells into strings, so one
// QCOMPARE covers kind and content and a failure shows both. Two routes to a cell are held apart:
// relatorioCell works from the field's type, while parsedCell also reads text that looks like a
// number or date. The two meta-type declarations let these types travel through the QtTest tables.
Q_DECLARE_METATYPE(SheetCell)
Q_DECLARE_METATYPE(FieldValue)

namespace {

// Passed explicitly to the functions under test, so results do not hang on the locale of the
// machine running them. The two disagree on the dot: it groups thousands in ptBR and marks
// decimals in enUS.
const QLocale ptBR(QLocale::Portuguese, QLocale::Brazil);
const QLocale enUS(QLocale::English, QLocale::UnitedStates);

// Sets only the type and leaves isNull at its default, which the null rows rely on.
FieldValue nullOf(FieldType t)
{
    FieldValue v;
    v.type = t;
    return v;
}
// Number and text are independent, so a row can give them different digits and show which one a
// function reads.
FieldValue number(double n, const QString &text = {})
{
    FieldValue v;
    v.type = FieldType::Float;
    v.isNull = false;
    v.number = n;
    v.text = text;
    return v;
}
// Fills number as well as integer. Above 2^53 the two can differ: 9007199254740993 becomes
// 9007199254740992 as a double.
FieldValue integer(qint64 i, const QString &text = {})
{
    FieldValue v;
    v.type = FieldType::Integer;
    v.isNull = false;
    v.integer = i;
    v.number = double(i);
    v.text = text;
    return v;
}
FieldValue date(QDate d, const QString &text = {})
{
    FieldValue v;
    v.type = FieldType::Date;
    v.isNull = false;
    v.date = d;
    v.text = text;
    return v;
}
// Builds on date(), so the type has to be overwritten afterwards.
FieldValue dateTime(QDate d, QTime t, const QString &text = {})
{
    FieldValue v = date(d, text);
    v.type = FieldType::DateTime;
    v.time = t;
    return v;
}
FieldValue text(const QString &s, FieldType t = FieldType::String)
{
    FieldValue v;
    v.type = t;
    v.isNull = false;
    v.text = s;
    return v;
}

// Compares only the fields that belong to the cell's kind. Numbers get 17 significant digits,
// enough to tell any two different doubles apart: 0.1 + 0.2 prints as 0.30000000000000004, not as
// 0.3. Times are written to the second, so a difference in milliseconds would not show.
QString describe(const SheetCell &c)
{
    switch (c.kind) {
    case SheetCell::Kind::Empty: return QStringLiteral("empty");
    case SheetCell::Kind::Number: return QStringLiteral("number %1").arg(c.number, 0, 'g', 17);
    case SheetCell::Kind::Date: return QStringLiteral("date %1").arg(c.date.toString(Qt::ISODate));
    case SheetCell::Kind::DateTime:
        return QStringLiteral("datetime %1 %2").arg(c.date.toString(Qt::ISODate), c.time.toString(Qt::ISODate));
    case SheetCell::Kind::Text: return QStringLiteral("text '%1'").arg(c.text);
    }
    // Reached only if kind holds a value outside the enumerators.
    return {};
}

} // namespace

// QtTest finds a slot's table by the _data suffix, so a slot and its table must be renamed
// together. QFETCH likewise looks a column up by the variable's name, and its type must match the
// one given to addColumn.
class ExportLogicTest : public QObject
{
    Q_OBJECT

private slots:
    // A name in plain lower case is shown in capitals, digits and signs unchanged. A capital or an
    // accented letter anywhere leaves the name exactly as it is, so "descrição" is not raised.
    void displayNames_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("shown");
        QTest::newRow("folded alias") << "valor_total" << "VALOR_TOTAL";
        QTest::newRow("digits and signs") << "icms_st_1" << "ICMS_ST_1";
        QTest::newRow("server's own name") << "?column?" << "?COLUMN?";
        QTest::newRow("quoted capitals") << "Valor" << "Valor";
        QTest::newRow("quoted all capitals") << "CODIGO" << "CODIGO";
        QTest::newRow("quoted accented") << "Código" << "Código";
        QTest::newRow("quoted lower-case accented") << "descrição" << "descrição";
        QTest::newRow("quoted with a blank") << "Data Faturamento" << "Data Faturamento";
        QTest::newRow("empty") << "" << "";
    }
    void displayNames()
    {
        QFETCH(QString, field);
        QFETCH(QString, shown);
        QCOMPARE(ardel::columnDisplayName(field), shown);
    }

    // Null numbers and integers become 0, while null dates, texts and Booleans become empty cells.
    // Text is never parsed here, even when it looks like a number.
    void relatorioCells_data()
    {
        QTest::addColumn<FieldValue>("value");
        QTest::addColumn<SheetCell>("cell");
        const QDate d(2026, 3, 5);
        QTest::newRow("number") << number(1234.5) << SheetCell::ofNumber(1234.5);
        QTest::newRow("negative number") << number(-0.25) << SheetCell::ofNumber(-0.25);
        QTest::newRow("null number is 0") << nullOf(FieldType::Float) << SheetCell::ofNumber(0);
        QTest::newRow("integer") << integer(42) << SheetCell::ofNumber(42);
        QTest::newRow("null integer is 0") << nullOf(FieldType::Integer) << SheetCell::ofNumber(0);
        // 2^53, the end of the range in which every integer has its own double.
        QTest::newRow("largest exact integer") << integer(9007199254740992) << SheetCell::ofNumber(9007199254740992.0);
        // 2^53 + 1 has no double of its own and would turn into ...992, so the cell carries the
        // digits as text.
        QTest::newRow("integer a number would round")
            << integer(9007199254740993, "9007199254740993") << SheetCell::ofText("9007199254740993");
        // No text is supplied, so the expected digits can come only from the integer field; the
        // number field has already been rounded.
        QTest::newRow("negative integer a number would round")
            << integer(-9007199254740993) << SheetCell::ofText("-9007199254740993");
        QTest::newRow("NaN") << number(qQNaN(), "NaN") << SheetCell::ofText("NaN");
        QTest::newRow("infinity") << number(qInf(), "Infinity") << SheetCell::ofText("Infinity");
        QTest::newRow("date") << date(d) << SheetCell::ofDate(d);
        QTest::newRow("null date is an empty cell") << nullOf(FieldType::Date) << SheetCell::empty();
        // 1 January 1900 is still a date cell; the day before it, in the next row, falls back to
        // the field's text.
        QTest::newRow("first sheet day") << date(QDate(1900, 1, 1)) << SheetCell::ofDate(QDate(1900, 1, 1));
        QTest::newRow("date before the sheets' days")
            << date(QDate(1899, 12, 31), "31/12/1899") << SheetCell::ofText("31/12/1899");
        QTest::newRow("date and time") << dateTime(d, QTime(14, 30, 15))
                                       << SheetCell::ofDateTime(d, QTime(14, 30, 15));
        // Midnight must not turn the cell into a plain date, although localeFieldText leaves the
        // time out in the same case.
        QTest::newRow("date-time at midnight keeps its kind")
            << dateTime(d, QTime(0, 0)) << SheetCell::ofDateTime(d, QTime(0, 0));
        QTest::newRow("null date-time") << nullOf(FieldType::DateTime) << SheetCell::empty();
        QTest::newRow("text") << text("Cliente A") << SheetCell::ofText("Cliente A");
        QTest::newRow("number-like text stays text") << text("1234") << SheetCell::ofText("1234");
        QTest::newRow("empty text") << text("") << SheetCell::empty();
        QTest::newRow("null text") << nullOf(FieldType::String) << SheetCell::empty();
        QTest::newRow("Boolean as its text") << text("True", FieldType::Boolean) << SheetCell::ofText("True");
        QTest::newRow("null Boolean") << nullOf(FieldType::Boolean) << SheetCell::empty();
    }
    void relatorioCells()
    {
        QFETCH(FieldValue, value);
        QFETCH(SheetCell, cell);
        QCOMPARE(describe(ardel::relatorioCell(value)), describe(cell));
    }

    void localeTexts_data()
    {
        QTest::addColumn<FieldValue>("value");
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("text");
        QTest::newRow("decimal in pt-BR") << number(1234.5, "1234.5") << ptBR << "1234,5";
        QTest::newRow("decimal in en-US") << number(1234.5, "1234.5") << enUS << "1234.5";
        QTest::newRow("negative decimal") << number(-0.125, "-0.125") << ptBR << "-0,125";
        // The number is deliberately unrelated to the text: the result shows that the digits come
        // from the text, with only the decimal mark changed. A double could not hold all of them.
        QTest::newRow("exact digits kept") << number(0.1, "12345678901234.56789") << ptBR << "12345678901234,56789";
        QTest::newRow("no text: from the number") << number(1e20) << ptBR << "1E+20";
        QTest::newRow("integer: no thousands mark") << integer(1234567) << ptBR << "1234567";
        QTest::newRow("date") << date(QDate(2026, 3, 5)) << ptBR << "05/03/2026";
        // Day, month, year order holds under enUS too; the locale affects the decimal mark, not
        // the dates.
        QTest::newRow("date-time") << dateTime(QDate(2026, 3, 5), QTime(9, 5, 7)) << enUS << "05/03/2026 09:05:07";
        QTest::newRow("date-time at midnight") << dateTime(QDate(2026, 3, 5), QTime(0, 0)) << ptBR << "05/03/2026";
        QTest::newRow("text") << text("abc") << ptBR << "abc";
        QTest::newRow("null") << nullOf(FieldType::Float) << ptBR << "";
    }
    // The fetched variable hides the text() builder inside this slot.
    void localeTexts()
    {
        QFETCH(FieldValue, value);
        QFETCH(QLocale, locale);
        QFETCH(QString, text);
        QCOMPARE(ardel::localeFieldText(value, locale), text);
    }

    void parsing_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<SheetCell>("cell");
        const QDate d(2026, 3, 5);
        QTest::newRow("pt-BR decimal comma") << "1234,5" << ptBR << SheetCell::ofNumber(1234.5);
        QTest::newRow("pt-BR thousands and comma") << "1.234,5" << ptBR << SheetCell::ofNumber(1234.5);
        // The same characters give 1234 here and 1.234 in the next row, because the dot's meaning
        // depends on the locale.
        QTest::newRow("pt-BR dot groups") << "1.234" << ptBR << SheetCell::ofNumber(1234);
        QTest::newRow("en-US dot decimal") << "1.234" << enUS << SheetCell::ofNumber(1.234);
        QTest::newRow("en-US reads pt-BR as text") << "1.234,5" << enUS << SheetCell::ofText("1.234,5");
        QTest::newRow("negative") << "-12" << ptBR << SheetCell::ofNumber(-12);
        QTest::newRow("date") << "05/03/2026" << ptBR << SheetCell::ofDate(d);
        QTest::newRow("date is day first in any locale") << "05/03/2026" << enUS << SheetCell::ofDate(d);
        QTest::newRow("date without leading zeros") << "5/3/2026" << ptBR << SheetCell::ofDate(d);
        QTest::newRow("date and time") << "05/03/2026 14:30:15" << ptBR << SheetCell::ofDateTime(d, QTime(14, 30, 15));
        QTest::newRow("date and minutes") << "05/03/2026 14:30" << ptBR << SheetCell::ofDateTime(d, QTime(14, 30));
        // An impossible day is kept as typed rather than rolled over into March.
        QTest::newRow("no such day") << "31/02/2026" << ptBR << SheetCell::ofText("31/02/2026");
        QTest::newRow("day before the sheets' days") << "31/12/1899" << ptBR << SheetCell::ofText("31/12/1899");
        // One bad part spoils the whole: the valid date is not kept without its time.
        QTest::newRow("bad time") << "05/03/2026 25:00" << ptBR << SheetCell::ofText("05/03/2026 25:00");
        QTest::newRow("text") << "abc" << ptBR << SheetCell::ofText("abc");
        QTest::newRow("not a number") << "NaN" << enUS << SheetCell::ofText("NaN");
        QTest::newRow("empty") << "" << ptBR << SheetCell::empty();
    }
    void parsing()
    {
        QFETCH(QString, text);
        QFETCH(QLocale, locale);
        QFETCH(SheetCell, cell);
        QCOMPARE(describe(ardel::parseCellText(text, locale)), describe(cell));
    }

    // Differs from relatorioCells in two ways: a null number gives an empty cell instead of 0, and
    // String fields are parsed under the locale.
    void parsedCells_data()
    {
        QTest::addColumn<FieldValue>("value");
        QTest::addColumn<SheetCell>("cell");
        const QDate d(2026, 3, 5);
        // The text uses a decimal dot, which ptBR would read as grouping, so the expected value
        // has to come from the number field.
        QTest::newRow("number keeps its exact value")
            << number(0.1 + 0.2, "0.30000000000000004") << SheetCell::ofNumber(0.1 + 0.2);
        QTest::newRow("integer") << integer(-7) << SheetCell::ofNumber(-7);
        QTest::newRow("null number is empty") << nullOf(FieldType::Float) << SheetCell::empty();
        QTest::newRow("date field") << date(d) << SheetCell::ofDate(d);
        QTest::newRow("date-time field") << dateTime(d, QTime(8, 0, 1)) << SheetCell::ofDateTime(d, QTime(8, 0, 1));
        QTest::newRow("number-like text becomes a number") << text("1.234,5") << SheetCell::ofNumber(1234.5);
        QTest::newRow("date-like text becomes a date") << text("05/03/2026") << SheetCell::ofDate(d);
        QTest::newRow("text") << text("Cliente") << SheetCell::ofText("Cliente");
        QTest::newRow("Boolean") << text("False", FieldType::Boolean) << SheetCell::ofText("False");
    }
    void parsedCells()
    {
        QFETCH(FieldValue, value);
        QFETCH(SheetCell, cell);
        QCOMPARE(describe(ardel::parsedCell(value, ptBR)), describe(cell));
    }

    // A header longer than the current width sets it to its length plus 3: 15 characters give 18.
    // A value longer than the current width sets it to its length plus 10: 13 characters give 23.
    // Anything that fits changes nothing.
    void widths_data()
    {
        QTest::addColumn<QString>("header");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<double>("width");
        const double def = ardel::kDefaultColumnWidth;
        QTest::newRow("short header, short values") << "COD" << QStringList{"1", "22"} << def;
        QTest::newRow("long header, shorter values") << "DESCRICAO_LONGA" << QStringList{"abc", "Cliente A"}
                                                     << 18.0;
        QTest::newRow("value longer than the header")
            << "VALOR" << QStringList{"1234,5", "123456789,125"} << 23.0;
        // Exactly 18 characters against a width of 18: equal length does not widen.
        QTest::newRow("value as long as the widened header stays")
            << "NOME_DO_CLIENTE" << QStringList{"exatamente 18 car."} << 18.0;
        QTest::newRow("value just over the widened header")
            << "NOME_DO_CLIENTE" << QStringList{"exatamente 19 cars."} << 29.0;
        // The order of values matters. "dez letras" (10) widens to 20, and the 12 characters after
        // it then fit; met first, they would have given 22.
        QTest::newRow("a longer value within the widened width leaves it")
            << "X" << QStringList{"dez letras", "doze letras!", "nove let."} << 20.0;
        QTest::newRow("nine characters pass the default") << "X" << QStringList{"123456789"} << 19.0;
    }
    void widths()
    {
        QFETCH(QString, header);
        QFETCH(QStringList, values);
        QFETCH(double, width);
        // The header goes first, and each value then sees the width left by those before it.
        double w = ardel::widthForHeader(ardel::kDefaultColumnWidth, header);
        for (const QString &v : values)
            w = ardel::widthForValue(w, v);
        QCOMPARE(w, width);
    }

    // The PDF path gets ".pdf" appended whatever the name ends in, so "x.pdf" becomes "x.pdf.pdf".
    // The workbook path stays as typed.
    void paths_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("pdf");
        QTest::addColumn<QString>("excel");
        QTest::newRow("no extension") << "/tmp/relatorio" << "/tmp/relatorio.pdf" << "/tmp/relatorio";
        QTest::newRow("chosen workbook") << "/tmp/x.xlsx" << "/tmp/x.xlsx.pdf" << "/tmp/x.xlsx";
        QTest::newRow("already a PDF") << "/tmp/x.pdf" << "/tmp/x.pdf.pdf" << "/tmp/x.pdf";
        QTest::newRow("relative") << "saida" << "saida.pdf" << "saida";
    }
    void paths()
    {
        QFETCH(QString, typed);
        QFETCH(QString, pdf);
        QFETCH(QString, excel);
        QCOMPARE(ardel::pdfExportPath(typed), pdf);
        QCOMPARE(ardel::excelExportPath(typed), excel);
    }

    // In a URL "#" starts a fragment and "%" an escape, so a path holding either must be encoded
    // to survive.
    void urls_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("plain") << "/tmp/planilha.xlsx";
        QTest::newRow("blanks") << "/tmp/minha pasta/planilha de vendas.xlsx";
        QTest::newRow("hash and percent") << "/tmp/vendas #1 100%.xlsx";
        QTest::newRow("accents") << "/tmp/relatório março.xlsx";
    }
    void urls()
    {
        QFETCH(QString, path);
        const QUrl url = ardel::spreadsheetUrl(path);
        QCOMPARE(url.scheme(), QStringLiteral("file"));
        QCOMPARE(url.toLocalFile(), path);
        // The encoded form reads back the same, with no fragment or escape lost.
        QCOMPARE(QUrl(url.toString(QUrl::FullyEncoded)).toLocalFile(), path);
        // With an unencoded "#", the rest of the file name would end up here.
        QVERIFY(!url.hasFragment());
    }
    // A relative path is resolved against the working directory, since a file URL needs an
    // absolute one.
    void relativeUrlIsAbsolute()
    {
        const QUrl url = ardel::spreadsheetUrl(QStringLiteral("saida.xlsx"));
        QCOMPARE(url.toLocalFile(), QDir::current().absoluteFilePath(QStringLiteral("saida.xlsx")));
    }
};

// Runs without creating an application object, so the functions tested here must not need one.
QTEST_APPLESS_MAIN(ExportLogicTest)
#include "export_logic_test.moc"
