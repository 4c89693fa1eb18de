/*
 * Drives TNumEdit with synthesized key, mouse and focus events and compares the text, value,
 * caret, beeps and focus that result. Slots ending in _data supply the rows for the slot of the
 * same name. The interactive tests build a Fixture, which parks focus on a neighbouring edit, then
 * move focus to the control so that its entering step runs before play() sends keys. Expected
 * strings depend on the process-wide default locale, set once at the start and switched for the
 * length of the English test.
 */
#include "forms/numedit.h"
#include "session/guard.h"

#include <QApplication>
#include <QtGlobal>

#include <cmath>
#include <climits>
#include <QClipboard>
#include <QImage>
#include <QLineEdit>
#include <QLocale>
#include <QSignalSpy>
#include <QStyleOptionFrame>
#include <QTest>
#include <QVBoxLayout>

using ardel::TNumEdit;

namespace {

// Replaces the virtual beep() with a counter, so a test can tell a refused key (one more beep)
// from a key that is silently ignored.
class Probe : public TNumEdit
{
public:
    using TNumEdit::TNumEdit;
    int beeps = 0;

protected:
    void beep() override { ++beeps; }
};

// A window with the control and a plain edit after it in tab order.
struct Fixture
{
    // Parent of both edits, so Qt deletes them together with the window and the raw pointers below
    // must not be deleted.
    QWidget window;
    Probe *edit;
    QLineEdit *next;

    Fixture()
    {
        auto *lay = new QVBoxLayout(&window);
        edit = new Probe(&window);
        edit->setObjectName(QStringLiteral("NumEdit1"));
        next = new QLineEdit(&window);
        lay->addWidget(edit);
        lay->addWidget(next);
        window.resize(240, 80);
        window.show();
        // hasFocus() is true only inside the active window, so the window has to be shown and
        // activated before any focus check.
        QApplication::setActiveWindow(&window);
        (void)QTest::qWaitForWindowActive(&window);
        // Parks focus on the neighbour. Focusing the control later is then a real focus change,
        // which the entering step and the entered() counts rely on.
        next->setFocus();
    }
};

// Keys: plain characters are typed; {Name} is a special key.
void play(QWidget *w, const QString &script)
{
    for (qsizetype i = 0; i < script.size(); ++i) {
        const QChar c = script.at(i);
        if (c == QLatin1Char('{')) {
            const qsizetype end = script.indexOf(QLatin1Char('}'), i);
            // For "{BS}4" the brace is at 0 and the closing one at 3, so mid(1, 2) gives "BS".
            const QString name = script.mid(i + 1, end - i - 1);
            // Leaves i on the closing brace; the loop's ++i then moves to the character after it.
            i = end;
            if (name == QLatin1String("Home"))
                QTest::keyClick(w, Qt::Key_Home);
            else if (name == QLatin1String("End"))
                QTest::keyClick(w, Qt::Key_End);
            else if (name == QLatin1String("Left"))
                QTest::keyClick(w, Qt::Key_Left);
            else if (name == QLatin1String("Right"))
                QTest::keyClick(w, Qt::Key_Right);
            else if (name == QLatin1String("BS"))
                QTest::keyClick(w, Qt::Key_Backspace);
            else if (name == QLatin1String("Del"))
                QTest::keyClick(w, Qt::Key_Delete);
            else if (name == QLatin1String("Paste"))
                QTest::keyClick(w, Qt::Key_V, Qt::ControlModifier);
            else if (name == QLatin1String("CtrlA"))
                QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
            else
                qFatal("unknown key %s", qPrintable(name));
        } else {
            QTest::keyClick(w, c.toLatin1());
        }
    }
}

} // namespace

class NumEditTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the other slots, so controls created in them already see this locale.
    void initTestCase()
    {
        // The process's separators: comma for decimals, full stop for thousands.
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    }

    void reading_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("expected");
        QTest::newRow("empty") << "" << 0.0;
        // Text equal to the object name reads as 0. The letter-skipping rule alone would give 1
        // here, from the digit at the end of the name.
        QTest::newRow("own name") << "NumEdit1" << 0.0;
        QTest::newRow("thousands skipped") << "1.234.567,5" << 1234567.5;
        QTest::newRow("full stop alone is a thousands separator") << "1.234" << 1234.0;
        // The first comma splits off the decimals and later ones are dropped while their digits
        // stay: 1 , 5 6 gives 1.56.
        QTest::newRow("only the first separator counts") << "1,5,6" << 1.56;
        QTest::newRow("leading minus") << "-12,5" << -12.5;
        // A minus counts only as the very first character; the next row shows that even a blank
        // before it is enough to lose the sign.
        QTest::newRow("minus elsewhere ignored") << "12-5" << 125.0;
        QTest::newRow("blank before minus") << " -5" << 5.0;
        QTest::newRow("lone minus") << "-" << 0.0;
        QTest::newRow("minus zero") << "-0,00" << 0.0;
        QTest::newRow("letters skipped") << "a1b2" << 12.0;
        QTest::newRow("trailing separator") << "7," << 7.0;
    }

    void reading()
    {
        QFETCH(QString, text);
        QFETCH(double, expected);
        TNumEdit e;
        e.setObjectName(QStringLiteral("NumEdit1"));
        e.setText(text);
        QCOMPARE(e.value(), expected);
        // 0.0 and -0.0 compare equal, so the sign bit needs its own check. The rows "-" and
        // "-0,00" are the ones that could produce a negative zero.
        if (expected == 0)
            QVERIFY(!std::signbit(e.value()));
    }

    // The edited text carries no thousands separators in any row; the separators flag changes only
    // the painted text.
    void writing_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<bool>("separators");
        QTest::addColumn<QString>("edited");
        QTest::addColumn<QString>("painted");
        QTest::newRow("money") << 1234567.891 << 2 << true << "1234567,89" << "1.234.567,89";
        QTest::newRow("no separators") << 1234567.891 << 2 << false << "1234567,89" << "1234567,89";
        QTest::newRow("code") << 12345.0 << 0 << true << "12345" << "12.345";
        // 9876.25 is exact in binary, so this is a true tie. It goes away from zero to 9876,3,
        // where rounding half to even would give 9876,2.
        QTest::newRow("negative") << -9876.25 << 1 << true << "-9876,3" << "-9.876,3";
        // Rounding comes before grouping: 999.999 becomes 1000,00 first and only then needs a
        // thousands separator.
        QTest::newRow("carry into thousands") << 999.999 << 2 << true << "1000,00" << "1.000,00";
        // The sign is dropped when the rounded digits are all zero, so "-0,00" does not appear.
        QTest::newRow("tiny negative is zero") << -0.001 << 2 << true << "0,00" << "0,00";
        QTest::newRow("three digits") << 123.0 << 0 << true << "123" << "123";
        // A digit count divisible by three must not put a separator straight after the sign, as in
        // "-.123.456".
        QTest::newRow("six digits") << -123456.0 << 0 << true << "-123456" << "-123.456";
    }

    void writing()
    {
        QFETCH(double, value);
        QFETCH(int, decimals);
        QFETCH(bool, separators);
        QFETCH(QString, edited);
        QFETCH(QString, painted);
        TNumEdit e;
        e.setDecimals(decimals);
        e.setShowSeparator(separators);
        e.setValue(value);
        QCOMPARE(e.text(), edited);
        QCOMPARE(e.paintedText(), painted);
    }

    // A new control holds no text yet paints zero with the default two decimals. Setting the
    // decimals writes the text even when it was empty.
    void emptyControlShowsZero()
    {
        TNumEdit e;
        QCOMPARE(e.text(), QString());
        QCOMPARE(e.paintedText(), QStringLiteral("0,00"));
        e.setDecimals(0);
        QCOMPARE(e.text(), QStringLiteral("0"));
    }

    // setDecimals() reads the current text as a number and writes it back: "1.234,5" is 1234.5,
    // then "1234,500". With 0 decimals the tie 1234.5 goes up to 1235.
    void decimalsRewriteText()
    {
        TNumEdit e;
        e.setText(QStringLiteral("1.234,5"));
        e.setDecimals(3);
        QCOMPARE(e.text(), QStringLiteral("1234,500"));
        e.setDecimals(0);
        QCOMPARE(e.text(), QStringLiteral("1235"));
    }

    // The keys column is a script for play(). The caret is counted in characters from the start,
    // and beeps counts the refused keys.
    void typing_data()
    {
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("initial");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("caret");
        QTest::addColumn<int>("beeps");

        // Entering the control rewrites the text and selects it all, so the
        // first key replaces it.
        QTest::newRow("entering rewrites") << 2 << "1.234,5" << "" << "1234,50" << 1234.5 << 7 << 0;
        QTest::newRow("empty becomes zero") << 2 << "" << "" << "0,00" << 0.0 << 4 << 0;
        // Without decimals the full stop is refused with a beep and the digits around it join up,
        // so "1.234" ends as 1234.
        QTest::newRow("full stop refused with 0 decimals") << 0 << "" << "1.234" << "1234" << 1234.0 << 4 << 1;
        QTest::newRow("comma refused with 0 decimals") << 0 << "" << "1,2" << "12" << 12.0 << 2 << 1;
        // With decimals allowed, a typed full stop is entered as the locale's decimal comma.
        QTest::newRow("full stop is the separator") << 2 << "" << "1.5" << "1,5" << 1.5 << 3 << 0;
        QTest::newRow("letters refused") << 0 << "" << "1a2" << "12" << 12.0 << 2 << 1;
        // Ctrl+A must not select anything. If it did, the 3 would replace the 12 instead of
        // following it.
        QTest::newRow("ctrl+a refused") << 0 << "" << "12{CtrlA}3" << "123" << 123.0 << 3 << 1;
        // The sign goes in at the front whatever the caret position, and the caret moves along
        // with its digit: from 1 in "12" to 2 in "-12".
        QTest::newRow("minus toggles on") << 0 << "" << "12{Left}-" << "-12" << -12.0 << 2 << 0;
        QTest::newRow("minus toggles off") << 0 << "" << "12--" << "12" << 12.0 << 2 << 0;
        // The caret is one place from the end before and after: 3 of 4 in "-123", then 2 of 3 in
        // "123".
        QTest::newRow("minus off keeps place from end") << 0 << "-123" << "{End}{Left}-" << "123" << 123.0 << 2 << 0;
        QTest::newRow("minus on zero does nothing") << 0 << "0" << "{End}-" << "0" << 0.0 << 1 << 0;
        // With the whole text selected, minus starts a new number instead of toggling the sign of
        // the old one.
        QTest::newRow("minus replaces whole selection") << 0 << "5" << "-7" << "-7" << -7.0 << 2 << 0;
        // A digit typed before the sign is dropped without a beep, since "3-5" would no longer
        // have its minus first.
        QTest::newRow("nothing in front of the sign") << 0 << "-5" << "{Home}3" << "-5" << -5.0 << 0 << 0;
        QTest::newRow("minus in front of the sign toggles") << 0 << "-5" << "{Home}-" << "5" << 5.0 << 0 << 0;
        QTest::newRow("separator jumps past the one there") << 2 << "12,34" << "{Home}," << "12,34" << 12.34 << 3 << 0;
        // The comma moves the caret from 0 to 3. The 9 then goes in there and the last digit falls
        // off: "12,934" becomes "12,93".
        QTest::newRow("jump then digit pushes out") << 2 << "12,34" << "{Home},9" << "12,93" << 12.93 << 4 << 0;
        // The comma goes in after the 1, giving "1,2345", and the decimals are cut to the two
        // allowed.
        QTest::newRow("separator cuts the tail") << 2 << "" << "12345{Home}{Right}," << "1,23" << 1.23 << 2 << 0;
        QTest::newRow("separator at end") << 2 << "" << "12," << "12," << 12.0 << 3 << 0;
        QTest::newRow("separator replaces whole selection") << 2 << "7" << ",5" << ",5" << 0.5 << 2 << 0;
        // At the very end there is no later digit to push out, so the key is refused with a beep.
        // One place earlier the next row accepts it.
        QTest::newRow("digit at end of full decimals refused") << 2 << "1,23" << "{End}4" << "1,23" << 1.23 << 4 << 1;
        QTest::newRow("digit inside full decimals pushes out") << 2 << "1,23" << "{End}{Left}4" << "1,24" << 1.24 << 4 << 0;
        // Inserting gives "1,423" and the surplus last digit is dropped, leaving "1,42" with the
        // caret after the new 4.
        QTest::newRow("digit after separator pushes out") << 2 << "1,23" << "{Home}{Right}{Right}4" << "1,42" << 1.42 << 3 << 0;
        QTest::newRow("digit in integer part is free") << 2 << "1,23" << "{Home}4" << "41,23" << 41.23 << 1 << 0;
        QTest::newRow("backspace at end of full decimals") << 2 << "1,23" << "{End}{BS}" << "1,2" << 1.2 << 3 << 0;
        // Deleting closes the gap without padding: "1,23" loses the 2 and stays "1,3", not "1,30".
        QTest::newRow("backspace inside full decimals loses one") << 2 << "1,23" << "{End}{Left}{BS}" << "1,3" << 1.3 << 2 << 0;
        QTest::newRow("delete key works") << 0 << "123" << "{Home}{Del}" << "23" << 23.0 << 0 << 0;
    }

    void typing()
    {
        QFETCH(int, decimals);
        QFETCH(QString, initial);
        QFETCH(QString, keys);
        QFETCH(QString, text);
        QFETCH(double, value);
        QFETCH(int, caret);
        QFETCH(int, beeps);

        Fixture f;
        f.edit->setDecimals(decimals);
        f.edit->setText(initial);
        f.edit->setFocus(Qt::TabFocusReason);
        QVERIFY(f.edit->hasFocus());
        // Checks the precondition of the scripts: entering has selected the text, so the first
        // typed character replaces it unless the script moves the caret first.
        QVERIFY(f.edit->hasSelectedText() || f.edit->text().isEmpty());
        play(f.edit, keys);
        QCOMPARE(f.edit->text(), text);
        QCOMPARE(f.edit->value(), value);
        QCOMPARE(f.edit->cursorPosition(), caret);
        QCOMPARE(f.edit->beeps, beeps);
    }

    // Pasting skips the checks made on typed keys, so the letter and the inner minus stay in the
    // text. value() then skips both: "12a-3" reads as 123.
    void pasteIsNotFiltered()
    {
        Fixture f;
        f.edit->setDecimals(0);
        f.edit->setFocus(Qt::TabFocusReason);
        QApplication::clipboard()->setText(QStringLiteral("12a-3"));
        // Reads the clipboard back first, because a platform that does not keep the text should
        // skip the test, not fail it.
        if (QApplication::clipboard()->text() != QLatin1String("12a-3"))
            QSKIP("no clipboard on this platform");
        play(f.edit, QStringLiteral("{Paste}"));
        QCOMPARE(f.edit->text(), QStringLiteral("12a-3"));
        QCOMPARE(f.edit->value(), 123.0);
        QCOMPARE(f.edit->beeps, 0);
    }

    // How many digits fit depends on font and style, so only loose limits are checked: more than
    // 5, fewer than the 200 typed, and beeps for the rest.
    void typingStopsAtVisibleWidth()
    {
        Fixture f;
        f.edit->setDecimals(0);
        f.edit->setFocus(Qt::TabFocusReason);
        play(f.edit, QString(200, QLatin1Char('9')));
        QVERIFY(f.edit->text().size() < 200);
        QVERIFY(f.edit->text().size() > 5);
        QVERIFY(f.edit->beeps > 0);
    }

    // The range is 1 to 10 with both ends allowed. A connected outOfRange handler takes the place
    // of the beep: 11 without one beeps once, 0 with one gives no beep.
    void leaving_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("handler");
        QTest::addColumn<bool>("leaves");
        QTest::addColumn<int>("beeps");
        QTest::addColumn<int>("outOfRange");
        QTest::newRow("inside") << "5" << false << true << 0 << 0;
        QTest::newRow("lower bound") << "1" << false << true << 0 << 0;
        QTest::newRow("upper bound") << "10" << false << true << 0 << 0;
        QTest::newRow("above, beep") << "11" << false << false << 1 << 0;
        QTest::newRow("below, handler") << "0" << true << false << 0 << 1;
        QTest::newRow("negative, handler") << "-3" << true << false << 0 << 1;
    }

    void leaving()
    {
        QFETCH(QString, typed);
        QFETCH(bool, handler);
        QFETCH(bool, leaves);
        QFETCH(int, beeps);
        QFETCH(int, outOfRange);

        Fixture f;
        f.edit->setDecimals(0);
        f.edit->setMinValue(1);
        f.edit->setMaxValue(10);
        QSignalSpy exits(f.edit, &TNumEdit::exited);
        QSignalSpy enters(f.edit, &TNumEdit::entered);
        int handled = 0;
        // Connected only in the handler rows, because having a receiver changes the result being
        // tested.
        if (handler)
            QObject::connect(f.edit, &TNumEdit::outOfRange, f.edit, [&] { ++handled; });
        f.edit->setFocus(Qt::TabFocusReason);
        play(f.edit, typed);
        // The key goes to the window, not the control, so QWidget's own Tab handling moves the
        // focus.
        QTest::keyClick(&f.window, Qt::Key_Tab);
        QCOMPARE(f.next->hasFocus(), leaves);
        QCOMPARE(f.edit->hasFocus(), !leaves);
        QCOMPARE(exits.count(), leaves ? 1 : 0);
        // A refused leave must not count as entering again when the focus stays or returns, so one
        // entered() is expected in every row.
        QCOMPARE(enters.count(), 1);
        QCOMPARE(f.edit->beeps, beeps);
        QCOMPARE(handled, outOfRange);
        if (!leaves) {
            QCOMPARE(f.edit->selectedText(), f.edit->text());
            // Still held after a second try.
            f.next->setFocus(Qt::MouseFocusReason);
            QVERIFY(f.edit->hasFocus());
            QCOMPARE(exits.count(), 0);
        }
    }

    // Neither bound is set here, and -99 leaves without a beep; leaving() shows a lower value
    // being held once bounds are set.
    void noRangeWhenBothZero()
    {
        Fixture f;
        f.edit->setDecimals(0);
        f.edit->setFocus(Qt::TabFocusReason);
        play(f.edit, QStringLiteral("-99"));
        QTest::keyClick(&f.window, Qt::Key_Tab);
        QVERIFY(f.next->hasFocus());
        QCOMPARE(f.edit->beeps, 0);
    }

    void failingExitHandlerKeepsFocus_data()
    {
        QTest::addColumn<bool>("raise");
        QTest::newRow("handler raises") << true;
        QTest::newRow("handler aborts the leave") << false;
    }

    // Throwing SilentAbort and calling abortLeave() must act alike: focus stays, the text is
    // selected again, and the exception does not reach the test.
    void failingExitHandlerKeepsFocus()
    {
        QFETCH(bool, raise);
        Fixture f;
        QSignalSpy exits(f.edit, &TNumEdit::exited);
        QSignalSpy enters(f.edit, &TNumEdit::entered);
        int runs = 0;
        f.edit->setOnExit([&] {
            ++runs;
            if (raise)
                throw ardel::SilentAbort();
            ardel::abortLeave(f.edit);
        });
        f.edit->setFocus(Qt::TabFocusReason);
        play(f.edit, QStringLiteral("42"));
        QTest::keyClick(&f.window, Qt::Key_Tab);
        QVERIFY(f.edit->hasFocus());
        QVERIFY(ardel::leaveAborted(f.edit));
        QCOMPARE(f.edit->selectedText(), QStringLiteral("42"));
        // A second attempt by another route runs the handler again, hence two runs, still without
        // an exited() signal.
        f.edit->clearFocus();
        QVERIFY(f.edit->hasFocus());
        QCOMPARE(runs, 2);
        QCOMPARE(exits.count(), 0);
        // The control was never left: no second entering step.
        QCOMPARE(enters.count(), 1);
        // Replaces the failing handler to show that the earlier refusals do not block a later
        // leave: third run, first exited().
        f.edit->setOnExit([&] { ++runs; });
        QTest::keyClick(&f.window, Qt::Key_Tab);
        QVERIFY(f.next->hasFocus());
        QCOMPARE(runs, 3);
        QCOMPARE(exits.count(), 1);
    }

    // In a plain QLineEdit a click places the caret; here the click that brings focus must end
    // with everything selected.
    void clickSelectsAll()
    {
        Fixture f;
        f.edit->setDecimals(0);
        f.edit->setText(QStringLiteral("12345"));
        QTest::mouseClick(f.edit, Qt::LeftButton, {}, f.edit->rect().center());
        QVERIFY(f.edit->hasFocus());
        QCOMPARE(f.edit->selectedText(), QStringLiteral("12345"));
        // A second click on the focused control just places the caret.
        QTest::mouseClick(f.edit, Qt::LeftButton, {}, f.edit->rect().center());
        QVERIFY(!f.edit->hasSelectedText());
    }

    // Unfocused painting: position of the ink by alignment, grey when disabled.
    void painting_data()
    {
        QTest::addColumn<int>("alignment");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("right") << int(Qt::AlignRight) << true;
        QTest::newRow("left") << int(Qt::AlignLeft) << true;
        QTest::newRow("centre") << int(Qt::AlignHCenter) << true;
        QTest::newRow("disabled") << int(Qt::AlignRight) << false;
    }

    void painting()
    {
        QFETCH(int, alignment);
        QFETCH(bool, enabled);
        Fixture f;
        f.edit->setDecimals(2);
        f.edit->setValue(1234.5);
        f.edit->setAlignment(Qt::Alignment(alignment));
        f.edit->setEnabled(enabled);
        QVERIFY(!f.edit->hasFocus());
        const QImage img = f.edit->grab().toImage();

        QStyleOptionFrame opt;
        opt.initFrom(f.edit);
        opt.lineWidth = 1;
        // Stays 4 pixels inside the edges so that the frame is not taken for text.
        const QRect inner = f.edit->rect().adjusted(4, 4, -4, -4);
        // The expected colour comes from the palette group of the state, Disabled or Active.
        const QColor text = f.edit->palette().color(enabled ? QPalette::Active : QPalette::Disabled, QPalette::Text);
        // right stays -1 if no pixel is dark enough, which the "no text painted" check below
        // relies on.
        int left = INT_MAX, right = -1, darkest = 255;
        for (int y = inner.top(); y <= inner.bottom(); ++y)
            for (int x = inner.left(); x <= inner.right(); ++x) {
                const QColor c = img.pixelColor(x, y);
                const int g = qGray(c.rgb());
                // Grey below 200 counts as ink, which takes in part of the softened glyph edges;
                // darkest is tracked over all scanned pixels.
                if (g < 200) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
                darkest = std::min(darkest, g);
            }
        QVERIFY2(right >= 0, "no text painted");
        const int w = f.edit->width();
        const int inkWidth = right - left;
        QVERIFY(inkWidth > 20);
        // The limits scale with the width. At 210 pixels, right-aligned ink must end past 198 and
        // start past 70; the default case is the centred row.
        switch (alignment) {
        case Qt::AlignRight:
            QVERIFY2(right > w - 12 && left > w / 3, qPrintable(QStringLiteral("%1..%2 of %3").arg(left).arg(right).arg(w)));
            break;
        case Qt::AlignLeft:
            QVERIFY2(left < 12 && right < 2 * w / 3, qPrintable(QStringLiteral("%1..%2 of %3").arg(left).arg(right).arg(w)));
            break;
        default:
            QVERIFY2(std::abs((left + right) / 2 - w / 2) < 6, qPrintable(QStringLiteral("%1..%2 of %3").arg(left).arg(right).arg(w)));
        }
        // The darkest ink is the text colour of the state.
        QVERIFY2(std::abs(darkest - qGray(text.rgb())) < 40,
                 qPrintable(QStringLiteral("darkest %1, text %2").arg(darkest).arg(qGray(text.rgb()))));
    }

    // Focus removes the thousands separator from the text being edited, while paintedText() still
    // returns the grouped form.
    void focusedShowsPlainText()
    {
        Fixture f;
        f.edit->setValue(1234.5);
        f.edit->setFocus(Qt::TabFocusReason);
        QCOMPARE(f.edit->text(), QStringLiteral("1234,50"));
        QCOMPARE(f.edit->paintedText(), QStringLiteral("1.234,50"));
    }

    // The roles of the two characters swap: a typed comma becomes the decimal point, and a comma
    // in "1,234.5" is skipped as a thousands separator. Painting pads to two decimals while the
    // text stays "1234.5".
    void englishSeparators()
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        Fixture f;
        f.edit->setDecimals(2);
        f.edit->setFocus(Qt::TabFocusReason);
        play(f.edit, QStringLiteral("1234,5"));
        QCOMPARE(f.edit->text(), QStringLiteral("1234.5"));
        QCOMPARE(f.edit->paintedText(), QStringLiteral("1,234.50"));
        f.edit->setText(QStringLiteral("1,234.5"));
        QCOMPARE(f.edit->value(), 1234.5);
        // The default locale is shared by the whole process, so it goes back to the one set in
        // initTestCase().
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    }
};

// Creates the QApplication that widgets need. The .moc include after it is required because the
// Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(NumEditTest)
#include "numedit_test.moc"
