/*
 * Checks how a Variant converts to text, numbers, booleans and dates, and which conversions must
 * raise std::runtime_error. Two tests are table-driven: a _data slot fills the rows, then Qt Test
 * runs the slot of the same name once per row. The last test checks single values in place.
 */
#include "session/variant.h"

#include <QTest>

#include <stdexcept>

using ardel::Variant;
// Makes Variant known to Qt's meta-type system, through which addColumn and QFETCH store and read
// the column.
Q_DECLARE_METATYPE(ardel::Variant)

class VariantTest : public QObject
{
    Q_OBJECT
private slots:
    void toText_data();
    void toText();
    void conversionsThatRaise_data();
    void conversionsThatRaise();
    void numbers();
};

void VariantTest::toText_data()
{
    QTest::addColumn<Variant>("v");
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << Variant() << "";
    QTest::newRow("null") << Variant::null() << "";
    QTest::newRow("integer") << Variant(-15) << "-15";
    QTest::newRow("double uses a point") << Variant(1234.5) << "1234.5";
    QTest::newRow("double shortest") << Variant(0.1) << "0.1";
    // Currency is given in ten-thousandths: -12345 is -1.2345, and 20000 prints as 2 without
    // trailing zeros.
    QTest::newRow("currency") << Variant::currency(-12345) << "-1.2345";
    QTest::newRow("currency whole") << Variant::currency(20000) << "2";
    QTest::newRow("date") << Variant(QDate(2026, 2, 1)) << "01/02/2026";
    QTest::newRow("date and time") << Variant(QDateTime(QDate(2026, 2, 1), QTime(7, 5, 0))) << "01/02/2026 07:05:00";
    QTest::newRow("boolean") << Variant(true) << "True";
    QTest::newRow("text") << Variant(QStringLiteral("ação")) << "ação";
}

void VariantTest::toText()
{
    QFETCH(Variant, v);
    QFETCH(QString, text);
    QCOMPARE(v.toString(), text);
}

void VariantTest::conversionsThatRaise_data()
{
    QTest::addColumn<Variant>("v");
    QTest::addColumn<int>("what"); // 0 double, 1 bool, 2 date
    QTest::newRow("null to number") << Variant::null() << 0;
    QTest::newRow("text to number") << Variant(QStringLiteral("doze")) << 0;
    QTest::newRow("null to bool") << Variant::null() << 1;
    QTest::newRow("text to bool") << Variant(QStringLiteral("talvez")) << 1;
    QTest::newRow("number to date") << Variant(3) << 2;
    // Well formed, but February has no day 31, so it must raise rather than roll over into March.
    QTest::newRow("bad date text") << Variant(QStringLiteral("31/02/2026")) << 2;
}

void VariantTest::conversionsThatRaise()
{
    QFETCH(Variant, v);
    QFETCH(int, what);
    // Each code used in the table needs a case here; a row matching none would check nothing.
    switch (what) {
    case 0: QVERIFY_THROWS_EXCEPTION(std::runtime_error, v.toDouble()); break;
    case 1: QVERIFY_THROWS_EXCEPTION(std::runtime_error, v.toBool()); break;
    case 2: QVERIFY_THROWS_EXCEPTION(std::runtime_error, v.toDateTime()); break;
    }
}

void VariantTest::numbers()
{
    QCOMPARE(Variant(QStringLiteral(" 12.5 ")).toDouble(), 12.5);
    QCOMPARE(Variant::currency(25000).toInt(), 2);  // 2.5 to even
    QCOMPARE(Variant::currency(35000).toInt(), 4);  // 3.5 to even
    QCOMPARE(Variant(2.5).toInt(), 2);
    // The double nearest 1.005 lies slightly below it, so scaling by 10000 has to round, not
    // truncate, to reach 10050.
    QCOMPARE(Variant(1.005).toCurrency(), Q_INT64_C(10050));
    // Empty reads as 0, while the table above expects null to raise as a number.
    QCOMPARE(Variant().toInt(), 0);
    QVERIFY(Variant::byte(1).isNumeric());
    QVERIFY(!Variant(true).isNumeric());
    QCOMPARE(Variant(QStringLiteral("14/12/2026 10:00")).toDateTime(),
             QDateTime(QDate(2026, 12, 14), QTime(10, 0)));
    // 5000000000 is beyond the 32-bit maximum of 2147483647 and must raise, not wrap.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, Variant(qint64(5000000000LL)).toInt());
}

QTEST_APPLESS_MAIN(VariantTest)
#include "variant_test.moc"
