/*
 * Drives the print preview window with real key presses and mouse clicks and checks the page,
 * zoom, focus and scroll position that result. Tests of a window at rest use Shown, while those
 * about closing, printing or errors run their steps inside Execute's modal loop through
 * insideExecute. The early tests use a FakeReport with a known number of pages. The later ones
 * feed the window a report built with the engine, ending with a comparison of PDFs by their words
 * and with the engine opening the preview itself.
 */
#include "tests/printing/fake_report.h"
#include "tests/support/toolbar_fit.h"

#include "session/guard.h"
#include "forms/numedit.h"
#include "forms/toolbar_kit.h"
#include "printing/page_viewer.h"
#include "printing/preview.h"
#include "printing/engine/pipeline.h"
#include "printing/engine/report.h"
#include "tests/printing/engine/pdfwords.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QLineEdit>
#include <QToolButton>
#include <QAction>
#include <QElapsedTimer>

#include <functional>
#include <memory>

using ardel::PageViewer;
using ardel::TF_Preview;

namespace {

// A preview shown without blocking, as Execute shows it, with the page box
// focused (which generates the report).
struct Shown
{
    // Declared before the window so that it is destroyed after it: the viewer holds a pointer to
    // this report for as long as the window lives.
    FakeReport report;
    TF_Preview window;

    explicit Shown(int pages = 3) : report(pages)
    {
        window.ppViewer1->setSource(&report);
        // Pages start at the width of the window, so a wide window makes a portrait page taller
        // than the view. The scrolling tests depend on that.
        window.setWindowState(Qt::WindowMaximized);
        window.show();
        // Qt reports hasFocus() only for a widget in the active window, so the focus checks need
        // the window activated first.
        QApplication::setActiveWindow(&window);
        (void)QTest::qWaitForWindowActive(&window);
    }
    QScrollBar *vbar() const { return window.ppViewer1->verticalScrollBar(); }
};

// Runs body inside Execute's modal loop; returns false when Execute did not
// come back (the body is expected to close the window).
template<class Report>
bool insideExecute(TF_Preview &w, Report &r, const std::function<void()> &body)
{
    // Set only after Execute comes back, so the late timer can tell a window still open from one
    // the body has already closed.
    bool returned = false;
    // Queued before Execute because that call blocks. The timer fires once an event loop is
    // running, which is how the body gets to act on the open window.
    QTimer::singleShot(0, &w, [&] {
        (void)QTest::qWaitForWindowActive(&w);
        // A failed QVERIFY or QCOMPARE in the body returns from the lambda alone, so the closing
        // step after it is skipped and the late timer has to close the window.
        body();
    });
    // A window the body failed to close is closed late, so the test fails
    // instead of hanging.
    QTimer::singleShot(5000, &w, [&] {
        if (!returned)
            w.reject();
    });
    QElapsedTimer t;
    t.start();
    w.Execute(r);
    // The limit lies below the 5000 ms of the late close, so a window closed by that timer counts
    // as not returned. A body that closes the window itself must finish within 4.5 seconds,
    // generation included.
    returned = t.elapsed() < 4500;
    return returned;
}

} // namespace

// Qt Test runs the private slots as tests. A slot whose name ends in _data is not a test itself:
// it fills the table of rows for the slot of the same name, which then runs once per row and reads
// its values with QFETCH. Windows and reports are built inside the test functions, so no page or
// zoom setting carries over from one test to the next.
class PreviewTest : public QObject
{
    Q_OBJECT

private slots:
    void generatesOnceOnFirstFocus()
    {
        // Showing the window is enough to put the focus in the page box and generate the report.
        // No key has been pressed when the first checks run.
        Shown s;
        QVERIFY(s.window.NumEdit1->hasFocus());
        QCOMPARE(s.report.generated, 1);
        QCOMPARE(s.window.ppViewer1->pageCount(), 3);
        QCOMPARE(s.window.NumEdit1->value(), 1.0);
        QCOMPARE(s.window.L_Status->text(), QStringLiteral("Página 1 de 3"));
        QCOMPARE(s.window.AdrockComboBox1->currentText(), QStringLiteral("Largura da Página"));

        // Out to the zoom list and back.
        QTest::keyClick(s.window.NumEdit1, Qt::Key_Tab);
        QVERIFY(s.window.AdrockComboBox1->hasFocus());
        QTest::keyClick(s.window.AdrockComboBox1, Qt::Key_Backtab);
        QVERIFY(s.window.NumEdit1->hasFocus());
        QTest::keyClick(s.window.NumEdit1, Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(s.window.AdrockComboBox1->hasFocus());
        QTest::keyClick(s.window.AdrockComboBox1, Qt::Key_G, Qt::ControlModifier);
        QVERIFY(s.window.NumEdit1->hasFocus());
        // The focus has come back to the page box twice by now, and the count must still be 1:
        // only the first arrival generates.
        QCOMPARE(s.report.generated, 1);
    }

    void toolBarCaptionsShowWhole()
    {
        Shown s;
        const QList<ardel::toolbar::Button *> buttons = s.window.findChildren<ardel::toolbar::Button *>();
        QCOMPARE(buttons.size(), 3); // Sair, Imprime and Exportar
        // Exportar only for a caller that hands its export over.
        QVERIFY(s.window.B_Exportar->isHidden());
        QVERIFY(!s.window.Exportar1->isVisible());
        // An empty function is enough here, since having a handler is what reveals both the button
        // and its menu entry.
        s.window.setExportHandler([] {});
        QVERIFY(!s.window.B_Exportar->isHidden());
        QVERIFY(s.window.Exportar1->isVisible());
        // Lets the pending layout run after the third button appears; otherwise the widths and x
        // positions checked below could be those of the old arrangement.
        QApplication::processEvents();
        for (QToolButton *b : buttons)
            QVERIFY2(testsupport::captionOverflow(b).isEmpty(), qPrintable(testsupport::captionOverflow(b)));
        QVERIFY(s.window.B_Sair->x() < s.window.B_Imprime->x());
        QVERIFY(s.window.B_Imprime->x() < s.window.B_Exportar->x());
        // Without a focus policy, a click on the button leaves the focus where it was, in the page
        // box for instance.
        QCOMPARE(s.window.B_Imprime->focusPolicy(), Qt::NoFocus);
    }

    void pageKeys_data()
    {
        QTest::addColumn<int>("startPage");
        QTest::addColumn<QString>("startAt"); // top, bottom
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("at"); // top, bottom, or a pixel offset from the start

        // The key and modifier columns are int, so the Qt enum values are converted here and in
        // the rows, then cast back when the key is sent.
        const int none = Qt::NoModifier, ctrl = Qt::ControlModifier;
        // The rows assume the 3 pages that Shown makes by default: page 3 is the end and page 2
        // has a neighbour on both sides. The Page keys scroll by 80 pixels and the arrows by 8,
        // and turning back lands at the bottom of the previous page.
        QTest::newRow("page down inside a page") << 1 << "top" << int(Qt::Key_PageDown) << none << 1 << "+80";
        QTest::newRow("page down at the bottom") << 1 << "bottom" << int(Qt::Key_PageDown) << none << 2 << "top";
        QTest::newRow("page down at the end") << 3 << "bottom" << int(Qt::Key_PageDown) << none << 3 << "bottom";
        QTest::newRow("page up inside a page") << 2 << "bottom" << int(Qt::Key_PageUp) << none << 2 << "-80";
        QTest::newRow("page up at the top") << 2 << "top" << int(Qt::Key_PageUp) << none << 1 << "bottom";
        QTest::newRow("page up at the start") << 1 << "top" << int(Qt::Key_PageUp) << none << 1 << "top";
        QTest::newRow("ctrl+end") << 1 << "top" << int(Qt::Key_End) << ctrl << 3 << "top";
        QTest::newRow("end") << 1 << "top" << int(Qt::Key_End) << none << 1 << "bottom";
        QTest::newRow("ctrl+shift+end is end") << 1 << "top" << int(Qt::Key_End) << int(Qt::ControlModifier | Qt::ShiftModifier)
                                               << 1 << "bottom";
        QTest::newRow("ctrl+home") << 3 << "bottom" << int(Qt::Key_Home) << ctrl << 1 << "top";
        QTest::newRow("home") << 2 << "bottom" << int(Qt::Key_Home) << none << 2 << "top";
        QTest::newRow("ctrl+shift+home is home") << 2 << "bottom" << int(Qt::Key_Home)
                                                 << int(Qt::ControlModifier | Qt::ShiftModifier) << 2 << "top";
        QTest::newRow("down") << 1 << "top" << int(Qt::Key_Down) << none << 1 << "+8";
        QTest::newRow("up") << 1 << "bottom" << int(Qt::Key_Up) << none << 1 << "-8";
    }

    void pageKeys()
    {
        QFETCH(int, startPage);
        QFETCH(QString, startAt);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, page);
        QFETCH(QString, at);

        Shown s;
        // The range must exceed 100 pixels so that an 80 pixel step from either end stops inside
        // the page. With a shorter range the step would be cut at the limit, and the offset rows
        // could not hold.
        QScrollBar *v = s.vbar();
        // Portrait pages at page width are taller than the window.
        QVERIFY2(v->maximum() > 100, qPrintable(QString::number(v->maximum())));
        s.window.ppViewer1->gotoPage(startPage);
        // Set after gotoPage, so the starting position does not depend on where the page turn left
        // the scroll bar.
        v->setValue(startAt == QLatin1String("top") ? 0 : v->maximum());
        const int start = v->value();

        // The key goes to the page box, not to the viewer, because the box has the focus while the
        // user reads. Scrolling has to work from there.
        QTest::keyClick(s.window.NumEdit1, Qt::Key(key), Qt::KeyboardModifiers(modifiers));

        QCOMPARE(s.window.ppViewer1->absolutePageNo(), page);
        QCOMPARE(s.window.NumEdit1->value(), double(page));
        if (at == QLatin1String("top"))
            QCOMPARE(v->value(), 0);
        else if (at == QLatin1String("bottom"))
            QCOMPARE(v->value(), v->maximum());
        else
            QCOMPARE(v->value(), start + at.toInt());
    }

    // Page down walks a page to its bottom, then turns to the top of the next.
    void pageDownWalksThrough()
    {
        Shown s;
        QScrollBar *v = s.vbar();
        int presses = 0;
        // The cap of 100 presses ends the loop if the page never turns, and the comparison below
        // then fails instead of the test hanging.
        while (s.window.ppViewer1->absolutePageNo() == 1 && presses < 100) {
            QTest::keyClick(s.window.NumEdit1, Qt::Key_PageDown);
            ++presses;
        }
        QCOMPARE(s.window.ppViewer1->absolutePageNo(), 2);
        QCOMPARE(v->value(), 0);
        // The number of 80 pixel steps to the bottom, rounded up, plus one press to turn the page.
        // With a maximum of 200 the stops are 80, 160 and 200, so (200 + 79) / 80 gives 3 and the
        // total is 4. Both pages have the same size, so the maximum read on page 2 also holds for
        // page 1.
        QCOMPARE(presses, (v->maximum() + 79) / 80 + 1);
    }

    void enterGoesToTypedPage_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("page");
        QTest::newRow("third") << "3" << 3;
        QTest::newRow("beyond the last") << "9" << 3;
        // This row also shows that typing replaces the 1 already in the box: "10" would be beyond
        // the last page and end on page 3.
        QTest::newRow("zero") << "0" << 1;
    }

    void enterGoesToTypedPage()
    {
        QFETCH(QString, typed);
        QFETCH(int, page);
        Shown s;
        QTest::keyClicks(s.window.NumEdit1, typed);
        QTest::keyClick(s.window.NumEdit1, Qt::Key_Return);
        QCOMPARE(s.window.ppViewer1->absolutePageNo(), page);
        QCOMPARE(s.window.NumEdit1->value(), double(page));
        QVERIFY(s.window.NumEdit1->hasFocus());
    }

    void leavingTheBoxGoesToTypedPage()
    {
        Shown s;
        // The 2 must replace the starting 1. Read as 12, it would be limited to page 3.
        QTest::keyClicks(s.window.NumEdit1, QStringLiteral("2"));
        QTest::keyClick(s.window.NumEdit1, Qt::Key_Tab);
        QCOMPARE(s.window.ppViewer1->absolutePageNo(), 2);
    }

    void navigationButtons()
    {
        // The clicks form a chain, each starting from the page the one before it left: 1 to 3, 2,
        // 1 and then 2.
        Shown s;
        QTest::mouseClick(s.window.SpeedButton6, Qt::LeftButton);
        QCOMPARE(s.window.NumEdit1->value(), 3.0);
        QTest::mouseClick(s.window.SpeedButton4, Qt::LeftButton);
        QCOMPARE(s.window.NumEdit1->value(), 2.0);
        QTest::mouseClick(s.window.SpeedButton3, Qt::LeftButton);
        QCOMPARE(s.window.NumEdit1->value(), 1.0);
        QTest::mouseClick(s.window.SpeedButton5, Qt::LeftButton);
        QCOMPARE(s.window.NumEdit1->value(), 2.0);
        QCOMPARE(s.window.L_Status->text(), QStringLiteral("Página 2 de 3"));
        // The mouse clicks must not have taken the focus, or the page keys would stop working
        // after a button was used.
        QVERIFY(s.window.NumEdit1->hasFocus());
    }

    void zoom_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("sameAs");
        QTest::newRow("normal size is 100%") << "Tamanho Normal" << "100%";
        // An empty sameAs means the entry is compared with the zoom the window opened with, not
        // with another entry of the list.
        QTest::newRow("page width is the start") << "Largura da Página" << "";
    }

    void zoom()
    {
        QFETCH(QString, entry);
        QFETCH(QString, sameAs);
        Shown s;
        const double pageWidth = s.window.ppViewer1->pixelsPerMm();
        auto choose = [&](const QString &text) {
            const int i = s.window.AdrockComboBox1->findText(text);
            QVERIFY(i >= 0);
            // The focus is moved to the list first, so the later check on the page box proves that
            // choosing an entry sends it back.
            s.window.AdrockComboBox1->setFocus();
            s.window.AdrockComboBox1->setCurrentIndex(i);
        };
        // Moves away from the starting entry. Page width is already selected when the window
        // opens, and choosing it again would change no index and so test nothing.
        choose(QStringLiteral("50%"));
        const double half = s.window.ppViewer1->pixelsPerMm();
        QVERIFY(std::abs(half - pageWidth) > 0.1);
        choose(entry);
        const double a = s.window.ppViewer1->pixelsPerMm();
        QVERIFY(s.window.NumEdit1->hasFocus());
        if (sameAs.isEmpty()) {
            QCOMPARE(a, pageWidth);
            return;
        }
        // Leaves the entry under test again, so the scale read after the next choice comes from
        // sameAs and not from a value left over.
        choose(QStringLiteral("50%"));
        choose(sameAs);
        QCOMPARE(s.window.ppViewer1->pixelsPerMm(), a);
        // Checks the scale itself as well as the equality: 100% must be exactly twice the pixels
        // per mm of 50%.
        QCOMPARE(a, half * 2);
    }

    void wholePageFits()
    {
        Shown s;
        s.window.AdrockComboBox1->setCurrentIndex(s.window.AdrockComboBox1->findText(QStringLiteral("Página Inteira")));
        const QRect page = s.window.ppViewer1->pageRect();
        const QRect vp = s.window.ppViewer1->viewport()->rect();
        QVERIFY(vp.contains(page));
        // One direction limits the size of a page that is fitted whole, so the gap is required on
        // at least one of the two sides.
        QVERIFY(page.top() >= PageViewer::kGap || page.left() >= PageViewer::kGap);
        QCOMPARE(s.vbar()->maximum(), 0);
    }

    void pageIsPaintedOnTheBackground()
    {
        Shown s;
        const QImage img = s.window.ppViewer1->viewport()->grab().toImage();
        const QRect page = s.window.ppViewer1->pageRect();
        const QColor back = s.window.ppViewer1->palette().color(QPalette::Dark);
        const QColor paper = s.window.ppViewer1->palette().color(QPalette::Base);
        // Halfway across the left margin: with a gap of 30 the sample is at x = 15, clear of the
        // page edge.
        QCOMPARE(img.pixelColor(page.left() / 2, 5).rgb(), back.rgb());
        // Five pixels inside the corner is still blank paper, because the frame that FakeReport
        // draws starts 10 mm in.
        QCOMPARE(img.pixelColor(page.left() + 5, page.top() + 5).rgb(), paper.rgb());
        // Horizontally there are 30 px of background on each side.
        QCOMPARE(page.left(), PageViewer::kGap);
        // QRect::right() is the last column inside the rectangle, hence the extra 1. A page 940
        // wide starting at 30 has right() 969, and a viewport of 1000 leaves 1000 - 969 - 1 = 30.
        QCOMPARE(s.window.ppViewer1->viewport()->width() - page.right() - 1, PageViewer::kGap);
    }

    void escClosesThroughTheMenu()
    {
        FakeReport r(2);
        TF_Preview w;
        int sairRuns = 0;
        QObject::connect(w.Sair1, &QAction::triggered, [&] { ++sairRuns; });
        QVERIFY(insideExecute(w, r, [&] {
            QVERIFY(w.NumEdit1->hasFocus());
            QTest::keyClick(w.NumEdit1, Qt::Key_Escape);
        }));
        // Exactly one run shows that Esc went through the menu action. A window closed by any
        // other route would leave the count at 0.
        QCOMPARE(sairRuns, 1);
        QCOMPARE(r.generated, 1);
    }

    void menuShortcuts()
    {
        FakeReport r(2);
        TF_Preview w;
        QVERIFY(insideExecute(w, r, [&] {
            QTest::keyClick(w.NumEdit1, Qt::Key_Z, Qt::ControlModifier);
            QVERIFY(w.AdrockComboBox1->hasFocus());
            QTest::keyClick(w.AdrockComboBox1, Qt::Key_G, Qt::ControlModifier);
            QVERIFY(w.NumEdit1->hasFocus());
            QTest::keyClick(w.NumEdit1, Qt::Key_P, Qt::ControlModifier);
            // The counter belongs to the report, so it proves that the shortcut reached print().
            // The button click that follows raises it to 2.
            QCOMPARE(r.printed, 1);
            QTest::mouseClick(w.B_Imprime, Qt::LeftButton);
            QCOMPARE(r.printed, 2);
            QTest::mouseClick(w.B_Sair, Qt::LeftButton);
        }));
        QCOMPARE(r.generated, 1);
    }

    void failedGenerationKeepsPagesMade()
    {
        QString shown;
        // Installed before Execute, since generation fails while the window is opening. The
        // message lands in a string instead of a box that would wait for a user.
        ardel::setDefaultErrorBox([&](const char *m) { shown = QString::fromUtf8(m); });
        FakeReport r(5);
        // The throw comes when the third page is due, so 2 of the 5 pages exist.
        r.failAfter = 2;
        TF_Preview w;
        QVERIFY(insideExecute(w, r, [&] {
            QCOMPARE(shown, QStringLiteral("falha ao gerar a página"));
            QCOMPARE(w.ppViewer1->pageCount(), 2);
            QCOMPARE(w.L_Status->text(), QStringLiteral("Página 1 de 2"));
            // The last page is now the last one made: Ctrl+End must stop at 2, not at the 5 the
            // report was meant to have.
            QTest::keyClick(w.NumEdit1, Qt::Key_End, Qt::ControlModifier);
            QCOMPARE(w.NumEdit1->value(), 2.0);
            w.B_Sair->click();
        }));
        ardel::setDefaultErrorBox({});
    }

    // A report of the engine: 100 detail lines of 10 mm on A4 portrait.
    void engineReport_data()
    {
        QTest::addColumn<int>("failAt"); // detail line whose handler fails; -1 none
        QTest::newRow("whole report") << -1;
        QTest::newRow("failing band handler") << 60;
    }

    void engineReport()
    {
        QFETCH(int, failAt);
        QString shown;
        ardel::setDefaultErrorBox([&](const char *m) { shown = QString::fromUtf8(m); });
        reportengine::MemoryPipeline rows;
        rows.addColumn(QStringLiteral("n"), reportengine::FieldKind::Number);
        for (int i = 1; i <= 100; ++i)
            rows.addRow({i});
        reportengine::Report report;
        report.pipeline = &rows;
        report.detail().height = 10;
        report.detail().add<reportengine::Label>(QStringLiteral("lbl"), QStringLiteral("Linha"))->setGeometry(0, 0, 40, 5);
        int printed = 0;
        report.detail().beforePrint = [&] {
            // The count is raised before the comparison and starts at 1, so a failAt of -1 never
            // matches and the whole report prints.
            if (++printed == failAt)
                throw std::runtime_error("erro na banda");
        };

        TF_Preview w;
        QVERIFY(insideExecute(w, report, [&] {
            const int pages = w.ppViewer1->pageCount();
            if (failAt < 0) {
                QVERIFY(shown.isEmpty());
                // Lines split as 28 + 28 + 28 + 16, which makes the fourth page a partial one.
                QCOMPARE(pages, 4); // 28 lines of 10 mm fit on a page
            } else {
                QCOMPARE(shown, QStringLiteral("erro na banda"));
                QCOMPARE(pages, 2); // the pages finished before the failure
            }
            QCOMPARE(w.ppViewer1->pageRect().width() > 0, true);
            QTest::keyClick(w.NumEdit1, Qt::Key_End, Qt::ControlModifier);
            QCOMPARE(w.NumEdit1->value(), double(pages));
            QCOMPARE(w.L_Status->text(), QStringLiteral("Página %1 de %1").arg(pages));
            // The page is painted by the engine: some ink on the paper.
            const QImage img = w.ppViewer1->viewport()->grab().toImage();
            // A page at full width can reach below the viewport, and the grabbed image holds only
            // the visible part. Without the intersection the loops would read pixels outside the
            // image.
            const QRect page = w.ppViewer1->pageRect().intersected(img.rect());
            bool ink = false;
            for (int y = page.top(); y < page.bottom() && !ink; y += 1)
                for (int x = page.left(); x < page.right() && !ink; x += 1)
                    ink = qGray(img.pixel(x, y)) < 128;
            QVERIFY(ink);
            w.B_Sair->click();
        }));
        // Execute must leave the viewer without a source, because the report belongs to the caller
        // and may be gone while the window still exists.
        QCOMPARE(w.ppViewer1->source(), nullptr);
        ardel::setDefaultErrorBox({});
    }

    // Printing from the preview asks the installed printer provider, here
    // one that writes a PDF and shows no dialog: the printed pages carry the
    // words of the pages the preview generated, at the same places, as does
    // the report written straight to PDF.
    void printGoesThroughTheProvider()
    {
        reportengine::MemoryPipeline rows;
        rows.addColumn(QStringLiteral("n"), reportengine::FieldKind::Number);
        for (int i = 1; i <= 40; ++i)
            rows.addRow({i * 1000 + 0.5});
        reportengine::Report report;
        report.pipeline = &rows;
        report.page.orientation = reportengine::Orientation::Landscape;
        report.detail().height = 8;
        report.detail().add<reportengine::Label>(QString(), QStringLiteral("Linha"))->setGeometry(10, 0, 20, 5);
        report.detail()
            .add<reportengine::DBText>(QStringLiteral("n"), &rows, QStringLiteral("n"), QStringLiteral("#,0.00"))
            ->setGeometry(40, 0, 40, 5);
        report.pageFooter().height = 6;
        report.pageFooter()
            .add<reportengine::SystemVariable>(QString(), reportengine::SystemValue::PageNofM)
            ->setGeometry(200, 0, 40, 5);

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        reportengine::PdfPrinterProvider printer(dir.filePath(QStringLiteral("printed.pdf")));
        // Keeps the previous provider so that it can be put back. The new one is a local object
        // and must not stay installed after this test.
        reportengine::PrinterProvider *before = reportengine::Report::setPrinterProvider(&printer);
        const QString shownPdf = dir.filePath(QStringLiteral("shown.pdf"));
        TF_Preview w;
        // The result is stored rather than verified on the spot, because a failing QVERIFY returns
        // at once and would skip putting the old provider back.
        const bool closed = insideExecute(w, report, [&] {
            const ardel::PreviewSource *source = w.ppViewer1->source();
            // Done while the window is open, since the viewer lets go of its source when Execute
            // ends. Painting through the source records the very pages the preview shows.
            pdfwords::paintIntoPdf(
                shownPdf, source->pageCount(), [&](int i) { return source->pageSizeMm(i); },
                [&](int i, QPainter &painter, double pxPerMm) { source->paintPage(i, painter, pxPerMm); });
            w.B_Imprime->click();
            w.B_Sair->click();
        });
        reportengine::Report::setPrinterProvider(before);
        QVERIFY(closed);
        report.writePdf(dir.filePath(QStringLiteral("written.pdf")));

        const auto shown = pdfwords::read(shownPdf);
        const auto printed = pdfwords::read(printer.fileName());
        const auto written = pdfwords::read(dir.filePath(QStringLiteral("written.pdf")));
        QCOMPARE(shown.pageCount(), 2);
        // One label per row, so all 40 rows must be found across the two pages.
        QCOMPARE(shown.find(QStringLiteral("Linha")).size(), 40);
        // An empty text means no difference. The printed file is compared with the other two,
        // which ties all three together.
        const QString asShown = pdfwords::difference(printed, shown);
        QVERIFY2(asShown.isEmpty(), qPrintable(asShown));
        const QString asWritten = pdfwords::difference(printed, written);
        QVERIFY2(asWritten.isEmpty(), qPrintable(asWritten));
    }

    // The engine's "Screen" device opens the preview window.
    void screenDeviceOpensThePreview()
    {
        ardel::installPreviewAsScreenViewer();
        reportengine::MemoryPipeline rows;
        rows.addColumn(QStringLiteral("n"), reportengine::FieldKind::Number);
        rows.addRow({1});
        reportengine::Report report;
        report.pipeline = &rows;
        report.detail().height = 10;
        report.detail().add<reportengine::Label>(QStringLiteral("lbl"), QStringLiteral("Linha"))->setGeometry(0, 0, 40, 5);
        report.device = reportengine::Device::Screen;
        // Starts at a value no page count can have, so the comparison at the end also fails if the
        // timer body never got that far.
        int pages = -1;
        // Queued before print(), which blocks while the preview is open. The window is created
        // during that call, so it can be reached only through the global F_Preview.
        QTimer::singleShot(0, [&] {
            QVERIFY(ardel::F_Preview);
            QApplication::setActiveWindow(ardel::F_Preview);
            (void)QTest::qWaitForWindowActive(ardel::F_Preview);
            pages = ardel::F_Preview->ppViewer1->pageCount();
            QTest::keyClick(ardel::F_Preview->NumEdit1, Qt::Key_Escape);
        });
        QVERIFY(report.print());
        QCOMPARE(pages, 1);
        // The global pointer must be cleared once the window has closed, or later code would take
        // it for a preview that is still open.
        QCOMPARE(ardel::F_Preview, nullptr);
        reportengine::Report::setScreenViewer({});
    }
};

// Creates the QApplication the widgets need and runs the test class. The moc output is included
// below it because the Q_OBJECT class is defined in a source file, not in a header.
QTEST_MAIN(PreviewTest)
#include "preview_test.moc"
