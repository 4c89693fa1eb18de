// The house tool bar: buttons sized from their font, whose captions are never
// clipped, and the strip the windows of this folder build with them.

#include "forms/consult_form5.h"
#include "forms/pesquisa_global.h"
#include "forms/pesquisa_global2.h"
#include "forms/pesquisa_global5.h"
#include "forms/pesquisa_global5_report.h"
#include "forms/single_form5.h"
#include "forms/toolbar_kit.h"
#include "session/guard.h"
#include "tests/support/toolbar_fit.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QtTest>

#include <functional>
#include <memory>

using namespace ardel;
using testsupport::captionOverflow;

using FormFactory = std::function<QWidget *()>;
// QTest::addColumn and QFETCH carry their cells through Qt's meta-type system, so the factory type
// has to be declared before a test table uses it as a column.
Q_DECLARE_METATYPE(FormFactory)

class ToolbarKitTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Dialogs that read on showing fail without a database: not the point.
        ardel::setExceptionHook([](QObject *, const std::exception &) {});
    }
    // Runs after the last test function and puts an empty function in place of the silent hook.
    void cleanupTestCase() { ardel::setExceptionHook({}); }

    // Crosses five fonts with nine captions, giving 45 rows. Each row is named after its font,
    // size and caption, so a failure reads for instance "DejaVu Sans 14 &Sair".
    void captionFits_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("pointSize");
        QTest::addColumn<QString>("caption");
        const QList<QPair<QString, int>> fonts = {{"MS Sans Serif", 8},   {"DejaVu Sans", 8},
                                                  {"DejaVu Sans", 14},   {"Liberation Serif", 20},
                                                  {"DejaVu Sans Mono", 11}};
        // Descenders (p, g, q, j), accents above capitals, a long caption.
        const QStringList captions = {"&Imprime", "&Gráfico", "E&xportar", "&Pesquisar", "&Localizar",
                                      "&Sair",    "Ájuda",    "&OK",       "Imprimir a página inteira agora"};
        for (const auto &f : fonts)
            for (const QString &c : captions)
                QTest::addRow("%s %d %s", qPrintable(f.first), f.second, qPrintable(c)) << f.first << f.second << c;
    }
    void captionFits()
    {
        QFETCH(QString, family);
        QFETCH(int, pointSize);
        QFETCH(QString, caption);
        QWidget w;
        // The font is set on the parent before the button exists, so the button inherits it while
        // it is being made. The window is never shown and has no layout, so the sizes checked
        // below are the ones the button has straight from makeButton.
        w.setFont(QFont(family, pointSize));
        QToolButton *b = toolbar::makeButton(&w, QStringLiteral("b"), caption, {}, QStyle::SP_FileIcon);
        // An empty string means the caption fits. Otherwise the text describes the overflow and
        // doubles as the failure message.
        const QString overflow = captionOverflow(b);
        QVERIFY2(overflow.isEmpty(), qPrintable(overflow));
        QVERIFY(b->width() >= toolbar::MinWidth);
        QVERIFY(b->height() >= toolbar::MinHeight);
    }

    // The check sees the clipping of the old fixed 65 x 26 button.
    void fixedSizeButtonIsCaught()
    {
        QWidget w;
        w.setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
        auto *b = new QToolButton(&w);
        b->setText(QStringLiteral("&Imprime"));
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setIconSize(QSize(12, 12));
        b->setIcon(b->style()->standardIcon(QStyle::SP_DialogSaveButton));
        QFont f = b->font();
        f.setBold(true);
        b->setFont(f);
        b->setFixedSize(65, 26);
        QVERIFY(!captionOverflow(b).isEmpty());
    }

    // Checks that a button already laid out and on screen grows again, first for a larger font and
    // then for a longer caption.
    void sizeFollowsLaterFontAndCaption()
    {
        QWidget w;
        auto *row = new QHBoxLayout(&w);
        w.setFont(QFont(QStringLiteral("DejaVu Sans"), 8));
        QToolButton *b = toolbar::makeButton(&w, QStringLiteral("b"), QStringLiteral("&Sair"), {}, QStyle::SP_FileIcon);
        row->addWidget(b);
        row->addStretch(1);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const QSize small = b->size();

        // The font is changed on the window, not on the button, so it has to arrive by
        // inheritance. The layout answers through posted events, which is why the checks below
        // poll instead of comparing at once.
        w.setFont(QFont(QStringLiteral("DejaVu Sans"), 22));
        QTRY_VERIFY(b->height() > small.height());
        QTRY_VERIFY2(captionOverflow(b).isEmpty(), qPrintable(captionOverflow(b)));
        // The second baseline is taken after the font has grown the button. Measured against the
        // first size, the width check could pass on the font change alone.
        const QSize big = b->size();

        b->setText(QStringLiteral("Visualizar o relatório inteiro"));
        QTRY_VERIFY(b->width() > big.width());
        QTRY_VERIFY2(captionOverflow(b).isEmpty(), qPrintable(captionOverflow(b)));
    }

    void stripParts()
    {
        QWidget w;
        auto *col = new QVBoxLayout(&w);
        const toolbar::Strip s = toolbar::makeStrip(&w, QStringLiteral("ToolBar2"));
        col->addWidget(s.panel);
        // The stretch takes the spare height of the 200 pixel window, so the panel keeps its own
        // height and the exact sum further down can hold.
        col->addStretch(1);
        QToolButton *a = toolbar::makeButton(&w, QStringLiteral("a"), QStringLiteral("&A"), {}, QStyle::SP_FileIcon);
        QToolButton *hidden = toolbar::makeButton(&w, QStringLiteral("h"), QStringLiteral("&H"), {}, QStyle::SP_FileIcon);
        // Hidden explicitly before it joins the strip: neither addToStrip nor showing the window
        // may bring it back.
        hidden->hide();
        QFrame *divider = toolbar::makeDivider(&w, QStringLiteral("d"));
        QToolButton *c = toolbar::makeButton(&w, QStringLiteral("c"), QStringLiteral("&C"), {}, QStyle::SP_FileIcon);
        for (QWidget *x : {static_cast<QWidget *>(a), static_cast<QWidget *>(hidden), static_cast<QWidget *>(divider),
                           static_cast<QWidget *>(c)})
            toolbar::addToStrip(s, x);
        w.resize(400, 200);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));

        QCOMPARE(s.panel->objectName(), QStringLiteral("Panel_ToolBar"));
        QCOMPARE(s.topMargin->objectName(), QStringLiteral("Panel_TopToolBar"));
        QCOMPARE(s.bar->objectName(), QStringLiteral("ToolBar2"));
        QCOMPARE(s.bevel->objectName(), QStringLiteral("Bevel_Panel"));
        for (QWidget *x : {static_cast<QWidget *>(s.panel), static_cast<QWidget *>(s.topMargin),
                           static_cast<QWidget *>(s.bar)}) {
            // A palette colour alone is not painted on a plain child widget; the background must
            // also be filled for the white to show.
            QVERIFY(x->autoFillBackground());
            QCOMPARE(x->palette().color(QPalette::Window), QColor(Qt::white));
        }
        // These two heights are the fixed part of the panel's height: with buttons 30 pixels tall
        // the panel must measure 5 + 30 + 3 = 38.
        QCOMPARE(s.topMargin->height(), 5);
        QCOMPARE(s.bevel->height(), 3);
        QCOMPARE(divider->width(), 8);
        // The strip is as tall as its buttons plus the margin and the line.
        QCOMPARE(s.panel->height(), 5 + a->height() + 3);
        // The button was made as a child of the window, so this shows that addToStrip moved it
        // into the bar. The positions compared below are relative to that parent.
        QCOMPARE(a->parentWidget(), s.bar);
        QVERIFY(!hidden->isVisible());
        QVERIFY(a->x() < divider->x() && divider->x() < c->x());
        // Every button of the row has the same height.
        QCOMPARE(c->height(), a->height());
    }

    // Six forms at two application font sizes make twelve rows. A row holds a factory, not a form,
    // because the form must be built inside the test, once the font is set.
    void everyButtonOfTheFormsFits_data()
    {
        QTest::addColumn<FormFactory>("make");
        QTest::addColumn<int>("appPoints"); // the application's font, for the dialogs that keep it
        for (int pts : {9, 16}) {
            QTest::addRow("TF_Single_Form5 %d", pts) << FormFactory([] { return new TF_Single_Form5; }) << pts;
            QTest::addRow("TF_Consult_Form5 %d", pts) << FormFactory([] { return new TF_Consult_Form5; }) << pts;
            QTest::addRow("TF_PesquisaGlobal5 %d", pts) << FormFactory([] { return new TF_PesquisaGlobal5; }) << pts;
            QTest::addRow("TF_PesquisaGlobal2 %d", pts) << FormFactory([] { return new TF_PesquisaGlobal2; }) << pts;
            QTest::addRow("TF_PesquisaGlobal %d", pts) << FormFactory([] { return new TF_PesquisaGlobal; }) << pts;
            QTest::addRow("TF_PesquisaGlobal5Report %d", pts)
                << FormFactory([] { return new TF_PesquisaGlobal5Report; }) << pts;
        }
    }
    void everyButtonOfTheFormsFits()
    {
        QFETCH(FormFactory, make);
        QFETCH(int, appPoints);
        const QFont before = QApplication::font();
        // The font has to be in place before the factory runs, so that the constructor sees it. It
        // is put back right after, ahead of the first QVERIFY: a failing check returns from the
        // function at once and would otherwise leave the font set for the following rows.
        QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), appPoints));
        // Owned here so that the form is deleted even when a check returns early.
        std::unique_ptr<QWidget> w(make());
        QApplication::setFont(before);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        // Counts the buttons really measured, so that a form showing none fails instead of passing
        // with an empty loop.
        int checked = 0;
        for (toolbar::Button *b : w->findChildren<toolbar::Button *>()) {
            if (!b->isVisible())
                continue;
            QVERIFY2(captionOverflow(b).isEmpty(), qPrintable(captionOverflow(b)));
            ++checked;
        }
        QVERIFY(checked >= 1);
        w->close();
    }
};

QTEST_MAIN(ToolbarKitTest)
#include "toolbar_kit_test.moc"
