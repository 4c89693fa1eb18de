// Text painted on the screen at any zoom takes the width the layout
// measured it at: a right-aligned figure or heading stays inside its cell.

#include "printing/engine/fonts.h"
#include "printing/engine/page.h"

#include <QImage>
#include <QPainter>
#include <QTest>

using namespace reportengine;

namespace {

// Left and right ends of the ink of a page painted at ppm (in mm), the page
// holding one text at x = 2 mm.
std::pair<double, double> inkOf(const QString &text, int font, double ppm)
{
    const double widthMm = FontRegistry::instance().textWidth(font, text) + 6;
    Page page;
    page.size = QSizeF(widthMm, 10);
    page.items.push_back(TextItem{QPointF(2, 6), text, font, 0xff000000});
    QImage img(int(std::ceil(widthMm * ppm)), int(std::ceil(10 * ppm)), QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        QPainter p(&img);
        paintPage(page, p, ppm);
    }
    int left = -1, right = -1;
    for (int x = 0; x < img.width(); ++x)
        for (int y = 0; y < img.height(); ++y)
            if (qGray(img.pixel(x, y)) < 224) {
                if (left < 0)
                    left = x;
                right = x + 1;
                break;
            }
    return {left / ppm, right / ppm};
}

} // namespace

class ZoomTest : public QObject
{
    Q_OBJECT

private slots:
    void textKeepsItsWidthAtEveryZoom_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<double>("points");
        QTest::addColumn<double>("ppm");
        // The synthetic's billing summary: 7 pt headings and figures in
        // cells of 18.5 mm.
        const struct
        {
            const char *text;
            bool bold;
            double points;
        } texts[] = {{"Total Líquido", true, 7},  {"Venda Líquida", true, 7},  {"Médio Bruto", true, 7},
                     {"123.456.789,01", true, 7}, {"12.345.678,90", false, 7}, {"1.234.567,890", false, 5}};
        // Page width of a few window sizes, whole page, 25 % to 150 %.
        for (double ppm : {1.0, 1.5, 2.0, 2.6, 3.1, 3.8, 4.4, 5.67})
            for (const auto &t : texts)
                QTest::addRow("%s %s%g pt at %g px/mm", t.text, t.bold ? "bold " : "", t.points, ppm)
                    << QString::fromUtf8(t.text) << t.bold << t.points << ppm;
    }
    void textKeepsItsWidthAtEveryZoom()
    {
        QFETCH(QString, text);
        QFETCH(bool, bold);
        QFETCH(double, points);
        QFETCH(double, ppm);
        const int font = FontRegistry::instance().intern(FontDesc{QStringLiteral("Arial"), points, bold});
        // The ink at the reference resolution, where a pixel is 0.02 mm.
        const auto [refLeft, refRight] = inkOf(text, font, FontRegistry::ReferenceDpi / 25.4);
        const auto [left, right] = inkOf(text, font, ppm);
        // A pixel either way for antialiased edges, and half a percent: a
        // screen font's own advances miss by 4 % at page width.
        const double slack = 1.0 / ppm + 0.005 * (refRight - refLeft);
        QVERIFY2(std::abs(left - refLeft) <= slack && std::abs(right - refRight) <= slack,
                 qPrintable(QStringLiteral("ink at this zoom %1..%2 mm, at the reference %3..%4 mm, slack %5")
                                .arg(left).arg(right).arg(refLeft).arg(refRight).arg(slack)));
    }
};

QTEST_MAIN(ZoomTest)
#include "zoom_test.moc"
