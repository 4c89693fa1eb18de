// Charts drawn into pages: round axis ticks, bars as tall as their figures,
// every figure printed in the layout's format in the table beside, the page
// after a report's last one with its frame and the next page number.

#include "printing/engine/chart.h"
#include "printing/engine/fonts.h"
#include "printing/engine/report.h"
#include "tests/printing/engine/pdfwords.h"

#include <QTemporaryDir>
#include <QTest>

using namespace reportengine;

namespace {

// Figures come in as text, so a tie such as 1234567.805 stays an exact tie; a double would already
// lie a little to one side of it.
Decimal dec(const char *t) { return Decimal::fromString(QString::fromLatin1(t)); }

QStringList texts(const std::vector<Decimal> &v)
{
    QStringList out;
    for (const Decimal &d : v)
        out << d.toString();
    return out;
}

// The baseline is the item's y, so a caller gives the foot of the text and not its top. The page
// tests rely on this when they compare origin.y() with the limits of the chart area.
TextItem textAt(const QString &t, double x, double baseline, double size = 8)
{
    return TextItem{QPointF(x, baseline), t, FontRegistry::instance().intern(FontDesc{QStringLiteral("Arial"), size}),
                    0xff000000};
}

std::vector<const TextItem *> textItems(const Page &p)
{
    std::vector<const TextItem *> out;
    for (const PageItem &i : p.items)
        if (auto *t = std::get_if<TextItem>(&i))
            out.push_back(t);
    return out;
}

// Bars are recognised by their exact fill colour, and rectangles up to 2 wide are left out so that
// small marks in a series colour don't count as bars. The order is that of the page's items, which
// lets the test take index 0, 1, 2 as the first, second and third category.
std::vector<QRectF> filledRects(const Page &p, QRgb color)
{
    std::vector<QRectF> out;
    for (const PageItem &i : p.items)
        if (auto *r = std::get_if<RectItem>(&i); r && r->filled && r->fill == color && r->rect.width() > 2)
            out.push_back(r->rect);
    return out;
}

ChartSet sample()
{
    ChartSet s;
    s.categoryHeading = QStringLiteral("Linha Produto");
    s.categories = {QStringLiteral("BOBINAS"), QStringLiteral("CHAPAS FINAS"), QStringLiteral("PERFIS")};
    Chart bars;
    bars.title = QStringLiteral("Venda Bruta");
    bars.format = QStringLiteral("#,0.00;-#,0.00");
    bars.series = {{QStringLiteral("Faturado"), {dec("1234567.805"), dec("250000"), dec("0.004")}},
                   {QStringLiteral("Devolvido"), {dec("-1000.5"), dec("125000"), dec("75000.25")}}};
    Chart line;
    line.kind = Chart::Kind::Line;
    line.title = QStringLiteral("Margem %");
    line.format = QStringLiteral("#,0.00;-#,0.00");
    line.series = {{QStringLiteral("Margem %"), {dec("12.345"), dec("-3.2"), dec("0")}}};
    s.charts = {bars, line};
    return s;
}

} // namespace

class ChartTest : public QObject
{
    Q_OBJECT

private slots:
    // The ticks must take in zero even when the figures don't reach it, and their ends are rounded
    // outwards to a whole step.
    void ticksAreRoundAndCoverZero_data()
    {
        QTest::addColumn<QString>("min");
        QTest::addColumn<QString>("max");
        QTest::addColumn<QStringList>("ticks");
        // With no span at all the axis still runs from 0 to 1, so nothing has to be scaled by a
        // height of zero.
        QTest::newRow("nothing") << "0" << "0" << QStringList{"0", "1"};
        // With a step of 200, 950 goes up to 1000, and the axis starts at 0 and not at 12.
        QTest::newRow("positive") << "12" << "950" << QStringList{"0", "200", "400", "600", "800", "1000"};
        // The two ends round separately: -120 goes down to -200 and 480 up to 600, with zero
        // itself on a tick.
        QTest::newRow("across zero") << "-120" << "480" << QStringList{"-200", "0", "200", "400", "600"};
        QTest::newRow("negative only") << "-50" << "-10" << QStringList{"-50", "-40", "-30", "-20", "-10", "0"};
        QTest::newRow("fractions") << "0" << "0.034" << QStringList{"0", "0.01", "0.02", "0.03", "0.04"};
        QTest::newRow("large") << "0" << "123456789012.34"
                               << QStringList{"0", "50000000000", "100000000000", "150000000000"};
    }
    void ticksAreRoundAndCoverZero()
    {
        QFETCH(QString, min);
        QFETCH(QString, max);
        QFETCH(QStringList, ticks);
        // Compared as text, a tick has to be exactly 0.03; a sum of binary steps that drifts in
        // the last digits would not match.
        QCOMPARE(texts(axisTicks(Decimal::fromString(min), Decimal::fromString(max))), ticks);
    }

    // Bars stand on the zero line, as tall as their figures, and the table
    // prints each figure exactly in the chart's format.
    void barsAndTableShowTheFigures()
    {
        const ChartSet set = sample();
        Page page;
        page.size = QSizeF(297, 210);
        // The bar figures run from -1000.5 to 1234567.805, so the axis has to end at 1500000, the
        // tick looked for at the end of this test.
        drawChartSet(page, QRectF(6.35, 60, 284.3, 130), set, QLocale(QLocale::Portuguese, QLocale::Brazil));

        // Three bars are expected in each colour. The 0.004 counts too: its bar has almost no
        // height but still its full width.
        const std::vector<QRectF> billed = filledRects(page, 0xff4472c4);
        const std::vector<QRectF> returned = filledRects(page, 0xffed7d31);
        QCOMPARE(billed.size(), size_t(3));
        QCOMPARE(returned.size(), size_t(3));
        // The first figure stands up from zero, the negative one hangs below.
        const double zero = billed[0].bottom();
        // Page y grows downwards, so a positive bar's bottom and a negative bar's top both lie on
        // the zero line.
        QCOMPARE(returned[0].top(), zero);
        QVERIFY(returned[0].bottom() > zero);
        // Ratios of heights test the scale without knowing it: 250000 against 125000 gives 2, and
        // the next line does the same for 1234567.805 against 250000, about 4.94.
        QVERIFY(std::abs(billed[1].height() / returned[1].height() - 2.0) < 1e-6);
        QVERIFY(std::abs(billed[0].height() / billed[1].height() - 1234567.805 / 250000) < 1e-6);
        // A bar to the left of its category's second series, within the chart.
        QVERIFY(billed[0].right() <= returned[0].left() + 1e-9);
        // The third category starts to the right of the second one's last bar, so the groups don't
        // overlap.
        QVERIFY(billed[2].left() > returned[1].right());

        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("chart.pdf"));
        // The page is painted into a real PDF and read back, so the words checked below are those
        // that reach the output, not just the page's items.
        pdfwords::paintIntoPdf(pdf, 1, [&](int) { return page.size; },
                               [&](int, QPainter &p, double ppm) { paintPage(page, p, ppm); });
        const pdfwords::Doc doc = pdfwords::read(pdf);
        // A row is its number, the category and one figure per series, the line chart's included.
        // The reader splits text at blanks, so CHAPAS FINAS takes two entries. Ties go up: 12.345
        // prints as 12,35.
        const QStringList rows[] = {
            {"1", "BOBINAS", "1.234.567,81", "-1.000,50", "12,35"},
            {"2", "CHAPAS", "FINAS", "250.000,00", "125.000,00", "-3,20"},
            {"3", "PERFIS", "0,00", "75.000,25", "0,00"},
        };
        for (const QStringList &row : rows) {
            // The first hit must be the name in the table, as its height picks the line that is
            // compared.
            const QVector<pdfwords::Word> at = doc.find(row[1]);
            QVERIFY2(!at.isEmpty(), qPrintable(row[1]));
            QStringList line;
            // Words up to 10 left of the name are kept, which takes in the row number; anything
            // further left is dropped.
            for (const pdfwords::Word &w : doc.lineAt(1, at.first().yMid(), 0.5))
                if (w.xMin >= at.first().xMin - 10)
                    line << w.text;
            QCOMPARE(line, row);
        }
        // Headings: each series named over its column, the legend too.
        QCOMPARE(doc.find(QStringLiteral("Faturado")).size(), 2);
        QCOMPARE(doc.find(QStringLiteral("Margem")).size(), 3); // title, legend, table
        // The value axis prints round figures in the same format.
        QVERIFY(!doc.find(QStringLiteral("1.500.000,00")).isEmpty());
    }

    void pageAfterKeepsTheFrameAndNumbersOn()
    {
        Page last;
        last.size = QSizeF(297, 210);
        last.number = 9;
        // The items lie on both sides of the limits 56 and 198.65 passed below: heading and upper
        // line above, body text and lower line between, page label and number beneath.
        last.items = {textAt(QStringLiteral("Demonstrativo"), 150, 20), textAt(QStringLiteral("corpo"), 20, 100),
                      LineItem{QPointF(6.35, 31.25), QPointF(290.65, 31.25), 0.26, 0xff000000},
                      LineItem{QPointF(6.35, 120), QPointF(290.65, 120), 0.26, 0xff000000},
                      textAt(QStringLiteral("Página:"), 260, 202), textAt(QStringLiteral("9"), 289, 202)};
        const Page p = chartPage(last, 56, 198.65, 6.35, sample(), QLocale::c());
        QCOMPARE(p.number, 10);
        QCOMPARE(p.size, last.size);
        QStringList kept;
        int lines = 0;
        for (const PageItem &i : p.items) {
            // Lines are counted by the width given above, 0.26, so that lines of other widths
            // drawn by the charts don't disturb the count.
            if (auto *l = std::get_if<LineItem>(&i); l && l->width == 0.26)
                ++lines;
        }
        for (const TextItem *t : textItems(p))
            kept << t->text;
        QVERIFY(kept.contains(QStringLiteral("Demonstrativo")));
        QVERIFY(kept.contains(QStringLiteral("Página:")));
        QVERIFY(!kept.contains(QStringLiteral("corpo")));
        QVERIFY(!kept.contains(QStringLiteral("9")));
        // The line at 31.25 stays and the one at 120 goes with the body.
        QCOMPARE(lines, 1);
        // The number ends where the last page's ended.
        for (const TextItem *t : textItems(p))
            if (t->text == QLatin1String("10")) {
                // The number is aligned on its right edge: 10 is wider than 9, so its origin has
                // to move left by the difference. The chart figures carry two decimals, so a bare
                // 10 can't be one of them.
                const FontRegistry &f = FontRegistry::instance();
                QVERIFY(std::abs(t->origin.x() + f.textWidth(t->font, t->text)
                                 - (289 + f.textWidth(t->font, QStringLiteral("9")))) < 1e-9);
                QCOMPARE(t->origin.y(), 202.0);
            }
        // The loop above checks nothing when no item reads 10, so its presence is tested apart.
        QVERIFY(kept.contains(QStringLiteral("10")));
        // Nothing of the charts above the frame's end or in the footer.
        for (const TextItem *t : textItems(p))
            if (t->text != QLatin1String("Demonstrativo") && t->text != QStringLiteral("Página:")
                && t->text != QLatin1String("10"))
                QVERIFY2(t->origin.y() > 56 && t->origin.y() < 198.65, qPrintable(t->text));
    }

    // The hook adds its page after the last one of the real run only: a
    // two-pass report counts without it, and the report's pages stay as
    // they are.
    void reportAppendsOnePageAfterItsLast()
    {
        // Two bands of 150 don't fit on one landscape page, so the summary falls on a second. The
        // footer prints the page count, which would show an appended page that was counted.
        auto build = [](Report &r) {
            r.page.orientation = Orientation::Landscape;
            r.twoPass = true;
            r.title().height = 150;
            r.title().add<Label>(QStringLiteral("t"), QStringLiteral("Primeira"))->setGeometry(0, 0, 50, 5);
            r.summary().height = 150;
            r.summary().add<Label>(QStringLiteral("s"), QStringLiteral("Resumo"))->setGeometry(0, 0, 50, 5);
            r.pageFooter().height = 5;
            r.pageFooter().add<SystemVariable>(QStringLiteral("n"), SystemValue::PageNofM)->setGeometry(250, 0, 30, 4);
        };
        Report plain, charted;
        build(plain);
        build(charted);
        int calls = 0;
        charted.appendPage = [&calls](const Page &last) -> std::optional<Page> {
            ++calls;
            Page p;
            p.size = last.size;
            p.number = last.number + 1;
            p.items.push_back(textAt(QStringLiteral("Gráficos"), 20, 100));
            return p;
        };
        const auto a = plain.generate();
        const auto b = charted.generate();
        // One call, although a two-pass report is laid out twice.
        QCOMPARE(calls, 1);
        QCOMPARE(a->pageCount(), 2);
        QCOMPARE(b->pageCount(), 3);
        // The report still counts its own two pages while the document holds three.
        QCOMPARE(charted.pageCount(), 2);
        for (int i = 0; i < a->pageCount(); ++i) {
            QStringList wa, wb;
            for (const TextItem *t : textItems(a->page(i)))
                wa << t->text;
            for (const TextItem *t : textItems(b->page(i)))
                wb << t->text;
            QCOMPARE(wb, wa);
        }
        QCOMPARE(b->page(2).number, 3);
        QCOMPARE(textItems(b->page(2)).front()->text, QStringLiteral("Gráficos"));

        // Nothing to add: the run ends as without the hook.
        charted.appendPage = [](const Page &) -> std::optional<Page> { return std::nullopt; };
        // The same report runs again with the new hook, and nothing of the page added before is
        // left over.
        QCOMPARE(charted.generate()->pageCount(), 2);
    }
};

QTEST_MAIN(ChartTest)
#include "chart_test.moc"
