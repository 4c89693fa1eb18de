// The chart sheet read back with openpyxl: series read the data sheet's
// own cells when the points are its rows in order, else a table of
// formulas pointing at them (or of figures the data sheet does not hold).

#include "printing/export/xlsx_charts.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <xlsxwriter.h>

using ardel::ChartSheet;
using ardel::SheetChart;
using reportengine::Decimal;

namespace {

// Runs the Python reader and parses the JSON it prints. A reader that fails or prints nothing
// gives an empty object, so callers must check something that has to be present.
QJsonObject readCharts(const QString &path)
{
    QProcess p;
    // The system's Python goes before one found in PATH. The script is looked up under
    // ARDEL_SOURCE_DIR, which must be set when the test runs.
    p.start(QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3") : QStringLiteral("python3"),
            {qEnvironmentVariable("ARDEL_SOURCE_DIR") + QStringLiteral("/tests/printing/export/read_workbook_charts.py"), path});
    p.waitForFinished(120000);
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

// A data sheet of three rows under a header (category, two figures), the
// charts of `sheet` after it.
QJsonObject writeAndRead(const QString &dataSheet, const ChartSheet &sheet, const QString &file)
{
    lxw_workbook_options options{};
    // In this mode libxlsxwriter keeps only the current row in memory, so cells have to be written
    // row by row downwards, as the loops below do.
    options.constant_memory = LXW_TRUE;
    lxw_workbook *wb = workbook_new_opt(QFile::encodeName(file).constData(), &options);
    const QByteArray name = dataSheet.toUtf8();
    lxw_worksheet *data = workbook_add_worksheet(wb, name.constData());
    lxw_worksheet *charts = workbook_add_worksheet(wb, "Gráficos");
    const char *heads[] = {"LINHA", "FAT", "DEV"};
    for (int c = 0; c < 3; ++c)
        worksheet_write_string(data, 0, lxw_col_t(c), heads[c], nullptr);
    const char *lines[] = {"BOBINAS", "CHAPAS", "PERFIS"};
    // Rows count from zero and the header takes row 0, so r = 0 lands in sheet row 2: B2 holds
    // 100.25 and C2 holds -7.5, up to 300.75 and -22.5 in row 4.
    for (int r = 0; r < 3; ++r) {
        worksheet_write_string(data, lxw_row_t(r + 1), 0, lines[r], nullptr);
        worksheet_write_number(data, lxw_row_t(r + 1), 1, 100.25 * (r + 1), nullptr);
        worksheet_write_number(data, lxw_row_t(r + 1), 2, -7.5 * (r + 1), nullptr);
    }
    ardel::writeChartSheet(wb, charts, dataSheet, sheet);
    // Closing writes the file and frees the workbook, so neither it nor its sheets may be used
    // afterwards. The failure is thrown because QVERIFY cannot return from a function that has a
    // result.
    if (workbook_close(wb) != LXW_NO_ERROR)
        throw std::runtime_error("workbook not written");
    return readCharts(file);
}

// The data sheet's figures as the charts show them: the points on `rows`
// (1 to 3, in their order; none: 1 to 3 with no reference to them).
ChartSheet byLine(std::vector<int> rows, int categoryColumn)
{
    const QString lines[] = {QStringLiteral("BOBINAS"), QStringLiteral("CHAPAS"), QStringLiteral("PERFIS")};
    ChartSheet s;
    s.categoryHeading = QStringLiteral("Linha Produto");
    s.categoryColumn = categoryColumn;
    SheetChart c;
    c.title = QStringLiteral("Venda Bruta");
    c.numberFormat = QStringLiteral("#,##0.00");
    // The numbers are the zero-based columns of FAT and DEV on the data sheet, which makes them B
    // and C there.
    c.series = {{QStringLiteral("Faturado"), 1, {}}, {QStringLiteral("Devolvido"), 2, {}}};
    // Without rows the figures of 1 to 3 are still filled in, but s.rows stays empty. With {3, 1,
    // 2} the categories become PERFIS, BOBINAS, CHAPAS and the first series 300.75, 100.25, 200.5.
    for (int r : rows.empty() ? std::vector<int>{1, 2, 3} : rows) {
        s.categories << lines[r - 1];
        c.series[0].values.push_back(Decimal::fromString(QString::number(100.25 * r)));
        c.series[1].values.push_back(Decimal::fromString(QString::number(-7.5 * r)));
    }
    // Moved only now, after the loop has read it.
    s.rows = std::move(rows);
    s.charts = {c};
    return s;
}

// Turns numbers into text so that one list type serves figures, sources and categories. A missing
// key gives an empty text in its place, so the count and order of the points hold.
QStringList field(const QJsonArray &points, const char *key)
{
    QStringList out;
    for (const auto &p : points) {
        const QJsonValue v = p.toObject()[QLatin1String(key)];
        out << (v.isDouble() ? QString::number(v.toDouble()) : v.toString());
    }
    return out;
}

} // namespace

// Needed for a whole ChartSheet to be a test column; like every such declaration it stands outside
// the unnamed namespace.
Q_DECLARE_METATYPE(ChartSheet)

class XlsxChartsTest : public QObject
{
    Q_OBJECT

private slots:
    void referencesAreQuotedCells_data()
    {
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<int>("row1");
        QTest::addColumn<int>("col1");
        QTest::addColumn<int>("row2");
        QTest::addColumn<int>("col2");
        QTest::addColumn<QString>("reference");
        QTest::newRow("cell") << "Relatório" << 4 << 0 << 4 << 0 << "'Relatório'!$A$5";
        // Indexes start at zero, so column 25 is Z and 26 is AA, and rows 1 to 9 read as 2 to 10.
        QTest::newRow("column Z to AA") << "Relatório" << 1 << 25 << 9 << 26 << "'Relatório'!$Z$2:$AA$10";
        // One letter covers 26 columns and two letters 26 * 26 = 676 more, so index 702 is the
        // first with three.
        QTest::newRow("past ZZ") << "Dados" << 0 << 702 << 0 << 702 << "'Dados'!$AAA$1";
        QTest::newRow("quote in the name") << "D'Ávila" << 0 << 1 << 2 << 1 << "'D''Ávila'!$B$1:$B$3";
    }
    void referencesAreQuotedCells()
    {
        QFETCH(QString, sheet);
        QFETCH(int, row1);
        QFETCH(int, col1);
        QFETCH(int, row2);
        QFETCH(int, col2);
        QFETCH(QString, reference);
        // A range of a single cell goes through cellReference, which has no colon part; the others
        // go through rangeReference.
        QCOMPARE(row1 == row2 && col1 == col2 ? ardel::cellReference(sheet, row1, col1)
                                              : ardel::rangeReference(sheet, row1, col1, row2, col2),
                 reference);
    }

    void seriesPointAtTheFigures_data()
    {
        QTest::addColumn<QString>("dataSheet");
        QTest::addColumn<ChartSheet>("sheet");
        QTest::addColumn<QString>("values");       // the first series' reference
        QTest::addColumn<QStringList>("sources");  // where its points' figures are
        QTest::addColumn<QStringList>("figures");  // the first series' figures, read there
        QTest::newRow("the data rows in order: straight to them")
            << "Relatório" << byLine({1, 2, 3}, 0) << "'Relatório'!$B$2:$B$4"
            << QStringList{"Relatório!B2", "Relatório!B3", "Relatório!B4"} << QStringList{"100.25", "200.5", "300.75"};
        // The series reads B2:B4 of the chart sheet's own table. Its first point is data row 3,
        // which is sheet row 4 under the header, so the formula there leads to B4.
        QTest::newRow("some of the rows: formulas in a table")
            << "Relatório" << byLine({3, 1, 2}, -1) << "'Gráficos'!$B$2:$B$4"
            << QStringList{"Relatório!B4", "Relatório!B2", "Relatório!B3"} << QStringList{"300.75", "100.25", "200.5"};
        // The series' range is on the chart sheet, so the quoted name only occurs inside the
        // table's formulas; the reader gives it back without quotes.
        QTest::newRow("a sheet name that needs quoting")
            << "D'Ávila" << byLine({3, 1, 2}, -1) << "'Gráficos'!$B$2:$B$4"
            << QStringList{"D'Ávila!B4", "D'Ávila!B2", "D'Ávila!B3"} << QStringList{"300.75", "100.25", "200.5"};
        // With no rows and every column at -1 there is nothing to point at: the table holds the
        // figures themselves, and each point's source is the chart sheet.
        ChartSheet own = byLine({}, -1);
        for (auto &s : own.charts[0].series)
            s.column = -1;
        QTest::newRow("figures the data sheet does not hold") << "Relatório" << own << "'Gráficos'!$B$2:$B$4"
            << QStringList{"Gráficos!B2", "Gráficos!B3", "Gráficos!B4"} << QStringList{"100.25", "200.5", "300.75"};
    }
    void seriesPointAtTheFigures()
    {
        QFETCH(QString, dataSheet);
        QFETCH(ChartSheet, sheet);
        QFETCH(QString, values);
        QFETCH(QStringList, sources);
        QFETCH(QStringList, figures);
        QTemporaryDir dir;
        const QJsonObject book = writeAndRead(dataSheet, sheet, dir.filePath(QStringLiteral("c.xlsx")));
        const QJsonArray charts = book[QStringLiteral("charts")].toArray();
        // Checked before the first chart is taken, so that a missing chart shows up as a wrong
        // count.
        QCOMPARE(charts.size(), 1);
        const QJsonObject chart = charts[0].toObject();
        QCOMPARE(chart[QStringLiteral("sheet")].toString(), QStringLiteral("Gráficos"));
        QCOMPARE(chart[QStringLiteral("kind")].toString(), QStringLiteral("barChart"));
        QCOMPARE(chart[QStringLiteral("title")].toString(), QStringLiteral("Venda Bruta"));
        const QJsonArray series = chart[QStringLiteral("series")].toArray();
        QCOMPARE(series.size(), 2);
        const QJsonObject first = series[0].toObject(), second = series[1].toObject();
        QCOMPARE(first[QStringLiteral("name")].toString(), QStringLiteral("Faturado"));
        QCOMPARE(first[QStringLiteral("values")].toString(), values);
        QCOMPARE(field(first[QStringLiteral("valuePoints")].toArray(), "source"), sources);
        // The figures in the categories' order, whichever rows they sit on.
        QCOMPARE(field(first[QStringLiteral("valuePoints")].toArray(), "v"), figures);
        QCOMPARE(field(second[QStringLiteral("valuePoints")].toArray(), "v").size(), 3);
        QCOMPARE(field(first[QStringLiteral("categoryPoints")].toArray(), "v"), sheet.categories);
    }

    void nothingToPictureWritesNoChart()
    {
        QTemporaryDir dir;
        // The series keep their three figures; the lack of categories alone must be enough to
        // leave the chart out.
        ChartSheet empty = byLine({}, -1);
        empty.categories.clear();
        const QJsonObject book = writeAndRead(QStringLiteral("Relatório"), empty, dir.filePath(QStringLiteral("e.xlsx")));
        QCOMPARE(book[QStringLiteral("charts")].toArray().size(), 0);
        // An empty answer from a failed reader would also show no charts. The two sheets prove
        // that the workbook was really read.
        QCOMPARE(book[QStringLiteral("sheets")].toArray().size(), 2);
    }
};

QTEST_GUILESS_MAIN(XlsxChartsTest)
#include "xlsx_charts_test.moc"
