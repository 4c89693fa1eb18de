/*
 * Checks how numbers and dates become printed text, from the exact decimal type through the format
 * strings to whole reports. Most tests are tables: a _data slot lists the inputs with the expected
 * text and the slot of the same name runs once per row. The number and report tests set the
 * process's default locale against the one they ask for, so a result that leans on the default
 * comes out wrong. The later tests cover the decimal's 38-digit range, the errors raised beyond
 * it, and the rounding of report variables.
 */
#include "printing/engine/decimal.h"
#include "printing/engine/displayformat.h"
#include "printing/engine/report.h"

#include <QtTest>

#include <stdexcept>

using namespace reportengine;

namespace {

// The two locales swap the roles of point and comma, 1.234,50 against 1,234.50, so a mix-up can't
// go unseen.
const QLocale ptBR(QLocale::Portuguese, QLocale::Brazil);
const QLocale enUS(QLocale::English, QLocale::UnitedStates);

} // namespace

// Qt Test calls init() before every test function and every data row, so a default locale set
// inside one test doesn't reach the next.
class DisplayFormatTest : public QObject
{
    Q_OBJECT

private slots:
    // The process's locale says the opposite of what the tests give: it
    // must never show through.
    void init() { QLocale::setDefault(enUS); }
    // Leaves the default at the C locale once the last test has run.
    void cleanupTestCase() { QLocale::setDefault(QLocale::c()); }

    void numbers_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("value"); // decimal text, or "d:" + a double
        QTest::addColumn<QString>("expected");

        // A format has up to three sections split by semicolons: positive, negative, zero. Ties go
        // away from zero, so -1234.5 becomes -1.235.
        QTest::newRow("qty thousands") << "#,0;-#,0" << "1234567.4" << "1.234.567";
        QTest::newRow("qty negative half away") << "#,0;-#,0" << "-1234.5" << "-1.235";
        QTest::newRow("qty zero") << "#,0;-#,0" << "0" << "0";
        // The sign follows the rounded figure: -0.4 rounds to 0 and prints without a minus, though
        // the value itself is negative.
        QTest::newRow("qty rounds to zero, no sign") << "#,0;-#,0" << "-0.4" << "0";
        QTest::newRow("qty half up") << "#,0;-#,0" << "0.5" << "1";
        QTest::newRow("qty half negative") << "#,0;-#,0" << "-0.5" << "-1";
        QTest::newRow("weight") << "#,0.000;-#,0.000" << "1234.5675" << "1.234,568";
        QTest::newRow("weight tiny negative") << "#,0.000;-#,0.000" << "-0.0004" << "0,000";
        QTest::newRow("weight pads") << "#,0.000;-#,0.000" << "2" << "2,000";
        // The double nearest 2.675 lies just below it, and rounding its binary value would give
        // 2,67. The expected 2,68 holds because fromDouble yields the short decimal 2.675, a true
        // tie. The same goes for 1.005.
        QTest::newRow("money double 2.675") << "#,0.00;-#,0.00" << "d:2.675" << "2,68";
        QTest::newRow("money double 1.005") << "#,0.00;-#,0.00" << "d:1.005" << "1,01";
        QTest::newRow("money double -2.675") << "#,0.00;-#,0.00" << "d:-2.675" << "-2,68";
        QTest::newRow("money double 0.115") << "#,0.00;-#,0.00" << "d:0.115" << "0,12";
        QTest::newRow("money million") << "#,0.00;-#,0.00" << "1000000" << "1.000.000,00";
        QTest::newRow("money 0.125") << "#,0.00;-#,0.00" << "0.125" << "0,13";
        // Eighteen digits are more than a double can hold, so this row passes only if the value
        // stays decimal all the way.
        QTest::newRow("money big exact") << "#,0.00;-#,0.00" << "123456789012345.675" << "123.456.789.012.345,68";
        // Rounding looks at the whole value once: 0.12499999 is below the tie, and rounding it in
        // steps through 0.125 would wrongly give 0,13.
        QTest::newRow("money just below half") << "#,0.00;-#,0.00" << "0.12499999" << "0,12";
        // With a single section a negative value uses it too and gets its minus in front.
        QTest::newRow("one section negative") << "#,##0.00" << "-1234.5" << "-1.234,50";
        QTest::newRow("one section small") << "#,##0.00" << "0.5" << "0,50";
        // Where the comma stands among the digit marks doesn't matter: groups are of three all the
        // same.
        QTest::newRow("odd grouping") << "#,###0.000" << "12345.6789" << "12.345,679";
        QTest::newRow("odd grouping zero") << "#,###0.000" << "0" << "0,000";
        // The percent sign is plain text here; the value is not multiplied by 100.
        QTest::newRow("percent literal") << "0.00 %" << "12.345" << "12,35 %";
        QTest::newRow("percent negative") << "0.00 %" << "-3.2" << "-3,20 %";
        QTest::newRow("six digits") << "000000" << "42" << "000042";
        // The zeros are a least width: 42 is padded to six digits, while a seven-digit number
        // keeps them all.
        QTest::newRow("six digits overflow") << "000000" << "1234567" << "1234567";
        QTest::newRow("two decimals") << "0.00" << "d:2.675" << "2,68";
        QTest::newRow("two decimals half cent") << "0.00" << "0.005" << "0,01";
        QTest::newRow("two decimals negative half cent") << "0.00" << "-0.005" << "-0,01";
        // Text outside quotes is copied as it stands, and the comma after it still switches
        // grouping on.
        QTest::newRow("count footer") << "Total:,0" << "1234" << "Total:1.234";
        QTest::newRow("count footer zero") << "Total:,0" << "0" << "Total:0";
        QTest::newRow("zero section") << "#,0;-#,0;\"zero\"" << "0" << "zero";
        QTest::newRow("quoted prefix") << "'R$ '#,0.00" << "5" << "R$ 5,00";
        // A # prints no zero of its own, so 0.5 loses its leading 0 as well as the unused second
        // decimal.
        QTest::newRow("optional digits only") << "#.##" << "0.5" << ",5";
        // An empty format prints the bare number: no trailing zeros, no grouping, but the locale's
        // decimal sign.
        QTest::newRow("no format plain") << "" << "1.50" << "1,5";
        QTest::newRow("no format no grouping") << "" << "1234.5" << "1234,5";
        QTest::newRow("no format negative") << "" << "-7" << "-7";
    }

    void numbers()
    {
        QFETCH(QString, format);
        QFETCH(QString, value);
        QFETCH(QString, expected);
        // The d: rows take the path of a value that arrives as a double; the others are read from
        // their text and never pass through binary.
        const Decimal v = value.startsWith(QLatin1String("d:")) ? Decimal::fromDouble(value.mid(2).toDouble())
                                                                : Decimal::fromString(value);
        QCOMPARE(NumberFormat(format).format(v, NumberSeparators::of(ptBR)), expected);
    }

    void separatorsAreTheGivenOnes()
    {
        const QString money = QStringLiteral("#,0.00;-#,0.00");
        const Decimal v = Decimal::fromString(u"-1234.5");
        // The default is set to the locale that is not asked for, then the other way round, so
        // neither result can come from the default.
        QLocale::setDefault(ptBR);
        QCOMPARE(formatFloat(money, v, NumberSeparators::of(enUS)), QStringLiteral("-1,234.50"));
        QLocale::setDefault(enUS);
        QCOMPARE(formatFloat(money, v, NumberSeparators::of(ptBR)), QStringLiteral("-1.234,50"));
        QCOMPARE(formatFloat(money, v, NumberSeparators()), QStringLiteral("-1,234.50"));
        // The plain text takes just the decimal sign from the separators; thousands stay
        // ungrouped.
        QCOMPARE(plainNumberText(v, NumberSeparators::of(ptBR)), QStringLiteral("-1234,5"));
    }

    // A report prints in its own locale, set before the run or by its start
    // handler, in every band and sub-report; never in the process's.
    void reportPrintsInItsLocale_data()
    {
        QTest::addColumn<bool>("fromStartHandler");
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("expected");
        QTest::newRow("pt-BR set before") << false << ptBR
                                          << "5.026,65 37,000 sábado 05/12/2026 x 5.026,65 37 Total 10.053,30";
        QTest::newRow("pt-BR from the start handler") << true << ptBR
                                                      << "5.026,65 37,000 sábado 05/12/2026 x 5.026,65 37 Total 10.053,30";
        QTest::newRow("en-US under a pt-BR process") << false << enUS
                                                     << "5,026.65 37.000 Saturday 05/12/2026 x 5,026.65 37 Total 10,053.30";
    }

    void reportPrintsInItsLocale()
    {
        QFETCH(bool, fromStartHandler);
        QFETCH(QLocale, locale);
        QFETCH(QString, expected);
        // Again the opposite default: Brazilian for the English row, English for the Brazilian
        // ones.
        QLocale::setDefault(locale.language() == QLocale::English ? ptBR : enUS);
        MemoryPipeline p({{QStringLiteral("valor"), FieldKind::Number}, {QStringLiteral("dia"), FieldKind::Date}});
        // Two equal rows make the total 10053.30, which differs from the single value the title
        // prints. The amounts are given as text and read as numbers through the field's kind.
        p.addRow({QStringLiteral("5026.65"), QDate(2026, 12, 5)});
        p.addRow({QStringLiteral("5026.65"), QDate(2026, 12, 5)});
        MemoryPipeline q({{QStringLiteral("valor"), FieldKind::Number}});
        q.addRow({QStringLiteral("5026.65")});
        Report r;
        r.pipeline = &p;
        // Nothing is placed in the detail band, so the rows add no words of their own and show up
        // just in the total.
        r.detail().height = 1;
        if (fromStartHandler)
            r.beforePrint = [&r, locale] { r.locale = locale; };
        else
            r.locale = locale;
        Band &title = r.title();
        title.height = 5;
        auto *valor = title.add<DBText>(QStringLiteral("valor"), &p, QStringLiteral("valor"),
                                        QStringLiteral("#,0.00;-#,0.00"));
        valor->setGeometry(0, 0, 30, 4);
        auto *peso = title.add<Variable>(QStringLiteral("peso"), VariableType::Real, QStringLiteral("#,0.000"));
        peso->setValue(Decimal(37));
        peso->setGeometry(30, 0, 30, 4);
        // Here mm is the month, as no hour comes before it, and dddd gives the weekday's name in
        // the report's language.
        auto *dia = title.add<DBText>(QStringLiteral("dia"), &p, QStringLiteral("dia"), QStringLiteral("dddd dd/mm/yyyy"));
        dia->setGeometry(60, 0, 60, 4);
        title.add<Label>(QStringLiteral("x"), QStringLiteral("x"))->setGeometry(120, 0, 5, 4);
        // A sub-report prints in its parent's conventions, whatever its own.
        auto *sub = title.add<SubReport>(QStringLiteral("sub"));
        sub->setGeometry(125, 0, 60, 4);
        sub->report().pipeline = &q;
        // The sub-report's own locale would print 5,026.65; the expected 5.026,65 shows that the
        // parent's wins.
        sub->report().locale = QLocale::c();
        sub->report().title().height = 4;
        auto *subValor = sub->report().title().add<DBText>(QStringLiteral("subValor"), &q, QStringLiteral("valor"),
                                                           QStringLiteral("#,0.00"));
        subValor->setGeometry(0, 0, 30, 4);
        auto *qtde = sub->report().title().add<Variable>(QStringLiteral("qtde"), VariableType::Integer,
                                                         QStringLiteral("#,0"));
        qtde->setValue(Decimal(37));
        qtde->setGeometry(30, 0, 20, 4);
        Band &sum = r.summary();
        sum.height = 5;
        sum.add<Label>(QStringLiteral("t"), QStringLiteral("Total"))->setGeometry(0, 0, 20, 4);
        // The sum is printed in the summary, after both rows have been read: 5026.65 twice is
        // 10053.30.
        auto *total = sum.add<DBCalc>(QStringLiteral("total"), &p, QStringLiteral("valor"), CalcKind::Sum, nullptr,
                                      QStringLiteral("#,0.00;-#,0.00"));
        total->setGeometry(20, 0, 30, 4);
        const std::unique_ptr<PageDocument> doc = r.generate();
        QStringList words;
        // The words are joined in the order of the pages' items, so the expected line also fixes
        // the order in which the items are placed.
        for (int i = 0; i < doc->pageCount(); ++i)
            for (const PageItem &item : doc->page(i).items)
                if (const auto *t = std::get_if<TextItem>(&item))
                    words << t->text;
        QCOMPARE(words.join(u' '), expected);
    }

    // Day 5, month 3, hour 7, minute 8 and second 9 all differ, so a part printed in the wrong
    // place is seen at once.
    void dates_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("expected");
        // Minutes are nn, which keeps them apart from the mm of the month.
        QTest::newRow("print time") << "dd/mm/yyyy hh:nn" << "05/03/2024 07:08";
        QTest::newRow("short date") << "dd/mm/yyyy" << "05/03/2024";
        QTest::newRow("no padding") << "d/m/yy" << "5/3/24";
        // After an hour mm means minutes: the answer is 07:08 and not 07:03.
        QTest::newRow("minutes after hour") << "hh:mm" << "07:08";
        // The quoted h is copied as a letter; outside the quotes it would stand for the hour.
        QTest::newRow("seconds and literal") << "hh:nn:ss 'h'" << "07:08:09 h";
        QTest::newRow("names in the given locale") << "dddd d 'de' mmmm" << "terça-feira 5 de março";
    }

    void dates()
    {
        QFETCH(QString, format);
        QFETCH(QString, expected);
        QCOMPARE(formatDateTime(format, QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9)), ptBR), expected);
    }

    void decimalSumsAreExact()
    {
        // Ten times 0.1 added up as doubles gives 0.9999999999999999; here the sum must be exactly
        // 1.
        Decimal s;
        for (int i = 0; i < 10; ++i)
            s += Decimal::fromDouble(0.1);
        QCOMPARE(s.toString(), QStringLiteral("1"));
        // The exact difference is 1234567890123.40, and toString drops the closing zero.
        QCOMPARE((Decimal::fromString(u"1234567890123.45") - Decimal::fromString(u"0.05")).toString(),
                 QStringLiteral("1234567890123.4"));
        // The second argument is the number of decimals kept, and the last one is rounded:
        // -0.666... at two places is -0.67, not -0.66.
        QCOMPARE(Decimal::fromString(u"10").divided(Decimal(3), 4).toString(), QStringLiteral("3.3333"));
        QCOMPARE(Decimal::fromString(u"-2").divided(Decimal(3), 2).toString(), QStringLiteral("-0.67"));
        Decimal bad;
        // parse reports bad text through its return value, while fromString, tested below, raises
        // an error for it.
        QVERIFY(!Decimal::parse(u"12a", &bad));
        QVERIFY(!Decimal::parse(u"", &bad));
        QCOMPARE(Decimal::fromString(u"1.5e-3").toString(), QStringLiteral("0.0015"));
    }

    // 38 significant digits is the range; past it every operation raises
    // (naming the value) instead of wrapping round or reading as 0.
    void decimalRange_data()
    {
        QTest::addColumn<QString>("op"); // parse, double, sum, diff, div
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<QString>("expected"); // result text, or "!" + part of the error

        const QString max = QStringLiteral("99999999999999999999999999999999999999");
        // Two of these make 2^127, one more than a signed 128-bit integer can hold. Without a
        // check such a sum could wrap round to a negative number.
        const QString half = QStringLiteral("85070591730234615865843651857942052864"); // 2^126
        QTest::newRow("sum reaches the last digit") << "sum" << "99999999999999999999999999999999999998" << "1" << max;
        QTest::newRow("sum past 38 digits") << "sum" << max << "1" << "!" + max;
        QTest::newRow("two halves of the range") << "sum" << half << half << "!" + half;
        // The sum is -2^127, which a signed 128-bit integer could still hold, but it has 39
        // digits. The limit is therefore the digits, on both sides of zero.
        QTest::newRow("negative halves") << "sum" << "-" + half << "-" + half << "!-" + half;
        QTest::newRow("difference past range") << "diff" << half << "-" + half << "!" + half;
        // The 1 carries through the nines into a new leading digit while the four decimals still
        // count, so the sum needs one digit more than its operand.
        QTest::newRow("cents push it past") << "sum" << "9999999999999999999999999999999999.9999" << "1"
                                             << "!9999999999999999999999999999999999.9999";
        QTest::newRow("big and small in range") << "sum" << "1000000000000000000000000000000000000" << "0.5"
                                                << "1000000000000000000000000000000000000.5";
        QTest::newRow("38 digits read") << "parse" << "-12345678901234567890123456789012345678" << ""
                                        << "-12345678901234567890123456789012345678";
        QTest::newRow("39 digits") << "parse" << "123456789012345678901234567890123456789" << ""
                                   << "!123456789012345678901234567890123456789";
        QTest::newRow("42 digits") << "parse" << "123456789012345678901234567890123456789012" << ""
                                   << "!123456789012345678901234567890123456789012";
        // 1e38 is a 1 with 38 zeros, so 39 digits; 1e37 has 38 and is the largest power of ten
        // that fits.
        QTest::newRow("exponent past range") << "parse" << "1e38" << "" << "!1e38";
        QTest::newRow("exponent in range") << "parse" << "1e37" << "" << "10000000000000000000000000000000000000";
        QTest::newRow("not a number") << "parse" << "NaN" << "" << "!NaN";
        QTest::newRow("letters after digits") << "parse" << "12a" << "" << "!12a";
        // The error puts the text in quotes, so an empty one still shows as a pair of them.
        QTest::newRow("empty text") << "parse" << "" << "" << "!\"\"";
        // Too many decimals are no error, unlike too many whole digits: they are rounded off, here
        // down to 0.
        QTest::newRow("fraction beyond 30 places rounds") << "parse" << "0.0000000000000000000000000000004" << ""
                                                          << "0";
        // The value is named as the double was, in exponent form, since no decimal could be made
        // of it.
        QTest::newRow("double past range") << "double" << "1e39" << "" << "!1e+39";
        QTest::newRow("double in range") << "double" << "1e37" << "" << "10000000000000000000000000000000000000";
        // The quotient would be 1e50. The next row's 1e30 has 31 digits and leaves room for the
        // two decimals that the division below asks for.
        QTest::newRow("quotient past range") << "div" << "1e30" << "1e-20" << "!1000000000000000000000000000000";
        QTest::newRow("quotient in range") << "div" << "1e20" << "1e-10" << "1000000000000000000000000000000";
    }

    void decimalRange()
    {
        QFETCH(QString, op);
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(QString, expected);
        QString got;
        // Reading the operands is inside the try as well, so an error from them is caught like one
        // from the operation. An exception of another type would escape and fail the test.
        try {
            if (op == u"parse")
                got = Decimal::fromString(a).toString();
            else if (op == u"double")
                got = Decimal::fromDouble(a.toDouble()).toString();
            else if (op == u"sum")
                got = (Decimal::fromString(a) + Decimal::fromString(b)).toString();
            else if (op == u"diff")
                got = (Decimal::fromString(a) - Decimal::fromString(b)).toString();
            else
                got = Decimal::fromString(a).divided(Decimal::fromString(b), 2).toString();
        } catch (const std::runtime_error &e) {
            // The mark in front keeps an error apart from a result, so a message can't pass for a
            // number.
            got = QStringLiteral("!") + QString::fromUtf8(e.what());
        }
        if (expected.startsWith(u'!')) {
            // The value just has to occur in the message; the wording around it is free.
            QVERIFY2(got.startsWith(u'!') && got.contains(expected.mid(1)), qPrintable(got));
        } else {
            QCOMPARE(got, expected);
        }
    }

    // A detail sum that leaves the range stops the report with the error,
    // and so does a number column holding a text that is no number.
    void reportSumOutOfRangeStopsTheRun_data()
    {
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QString>("message");
        const QString half = QStringLiteral("85070591730234615865843651857942052864");
        // Neither value is out of range alone: the sum fails when the second large one is added,
        // and the message names that value.
        QTest::newRow("sum wraps") << QStringList{half, QStringLiteral("1"), half} << half;
        // Forty digits fail on their own, before any sum gets too large.
        QTest::newRow("too many digits") << QStringList{QStringLiteral("1"), QStringLiteral("1234567890123456789012345678901234567890")}
                                         << QStringLiteral("1234567890123456789012345678901234567890");
        // A comma is no decimal sign in a field's text, whatever the locale prints. The run must
        // stop rather than add 12 or 0.
        QTest::newRow("no number") << QStringList{QStringLiteral("12,50")} << QStringLiteral("12,50");
    }

    void reportSumOutOfRangeStopsTheRun()
    {
        QFETCH(QStringList, values);
        QFETCH(QString, message);
        MemoryPipeline p({{QStringLiteral("valor"), FieldKind::Number}});
        // The rows are added outside the try, so a bad text has to be accepted here and raise its
        // error in generate().
        for (const QString &v : values)
            p.addRow({v});
        Report r;
        r.pipeline = &p;
        r.detail().height = 4;
        r.summary().height = 4;
        auto *total = r.summary().add<DBCalc>(QStringLiteral("total"), &p, QStringLiteral("valor"), CalcKind::Sum,
                                              nullptr, QStringLiteral("#,0.00;-#,0.00"));
        total->setGeometry(0, 0, 80, 3.5);
        QString error;
        try {
            r.generate();
        } catch (const std::runtime_error &e) {
            error = QString::fromUtf8(e.what());
        }
        // If the run ends without an error the text stays empty, contains none of the messages,
        // and the test fails.
        QVERIFY2(error.contains(message), qPrintable(QStringLiteral("error: \"") + error + u'"'));
    }

    // Whole-number variables round halves to even; real ones keep the exact
    // decimal, whose ties the display format then rounds away from zero.
    void integerVariableRoundsHalfToEven_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("money"); // a real variable in '#,0.00;-#,0.00'
        // Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4, where rounding away from
        // zero would give 3 and 4.
        QTest::newRow("2.5") << "2.5" << "2" << "2,50";
        QTest::newRow("3.5") << "3.5" << "4" << "3,50";
        QTest::newRow("-2.5") << "-2.5" << "-2" << "-2,50";
        QTest::newRow("2.4999") << "2.4999" << "2" << "2,50";
        // Prints as 2,50 yet counts as 3: the whole number comes from the full value, not from one
        // already cut to cents, which would be a tie and give 2.
        QTest::newRow("2.5001") << "2.5001" << "3" << "2,50";
        // The two roundings meet here: 2799.905 is no tie as a whole number and gives 2800, but it
        // is one at the cent and goes up to 2.799,91.
        QTest::newRow("tie of cents") << "2799.905" << "2800" << "2.799,91";
        QTest::newRow("negative tie of cents") << "-2799.905" << "-2800" << "-2.799,91";
    }

    void integerVariableRoundsHalfToEven()
    {
        QFETCH(QString, value);
        QFETCH(QString, expected);
        QFETCH(QString, money);
        const Decimal d = Decimal::fromString(value);
        Variable v(QStringLiteral("vQtde"), VariableType::Integer);
        v.setValue(d);
        // The whole-number variable has rounded by the time its value is read back, so anything
        // that uses it sees 2 and not 2.5.
        QCOMPARE(v.value().toString(), expected);
        Variable r(QStringLiteral("vPeso"), VariableType::Real, QStringLiteral("#,0.00;-#,0.00"));
        r.setValue(d);
        // The real variable must give back the same decimal; its rounding happens in the format,
        // on the next line.
        QCOMPARE(r.value(), d);
        QCOMPARE(NumberFormat(QStringLiteral("#,0.00;-#,0.00")).format(r.value(), NumberSeparators::of(ptBR)), money);
    }
};

QTEST_MAIN(DisplayFormatTest)
#include "displayformat_test.moc"
