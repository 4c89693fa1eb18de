// The report form's controls beside the numeric edit: memo and date edit
// under the numeric edit's leave rules, the radio group, the message box.

#include "forms/date_edit.h"
#include "forms/memo.h"
#include "forms/message_box.h"
#include "forms/numedit.h"
#include "forms/radio_group.h"
#include "session/guard.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>
#include <stdexcept>

using namespace ardel;

namespace {

// A window with the control under test between two plain edits.
struct Window
{
    QWidget w;
    QLineEdit *before;
    QWidget *field;
    QLineEdit *after;

    // The control is reparented into w, which then owns it, so tests create it with new and do not
    // delete it. Creating and reparenting in this order also sets the Tab order: before, field,
    // after.
    explicit Window(QWidget *control)
    {
        auto *l = new QVBoxLayout(&w);
        before = new QLineEdit(&w);
        field = control;
        control->setParent(&w);
        after = new QLineEdit(&w);
        l->addWidget(before);
        l->addWidget(field);
        l->addWidget(after);
        w.show();
        // Focus events need an active window, so activation comes before the focus is given to the
        // field.
        QApplication::setActiveWindow(&w);
        (void)QTest::qWaitForWindowActive(&w);
        field->setFocus();
    }
};

// What the exit handler does in leaveRules. The value travels through the data table as an int and
// is cast back there.
enum class Exit { Nothing, Throws, TakesFocus, Aborts };

} // namespace

// The hook installed before each test collects failure messages in m_hooked. A test can thus tell
// an exception that was sent to the hook from one that came back to its caller.
class FormControlsTest : public QObject
{
    Q_OBJECT
    QStringList m_hooked;

private slots:
    void init()
    {
        m_hooked.clear();
        setExceptionHook([this](QObject *, const std::exception &e) { m_hooked << QString::fromUtf8(e.what()); });
    }
    // QtTest calls this after a failed test as well, so the hook, which captures this object, does
    // not stay installed.
    void cleanup() { setExceptionHook({}); }

    // Two controls with four handlers each make eight rows. The exited signal is expected only
    // when the handler passes. Throwing and aborting both mark the leave as aborted, while a
    // handler that just takes the focus back does not.
    void leaveRules_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("exit");
        QTest::addColumn<bool>("focusBack");
        QTest::addColumn<bool>("aborted");
        QTest::addColumn<int>("exitedSignals");
        for (const char *c : {"memo", "date"}) {
            QTest::addRow("%s, handler passes", c) << c << int(Exit::Nothing) << false << false << 1;
            QTest::addRow("%s, handler throws", c) << c << int(Exit::Throws) << true << true << 0;
            QTest::addRow("%s, handler takes the focus back", c) << c << int(Exit::TakesFocus) << true << false << 0;
            QTest::addRow("%s, handler aborts", c) << c << int(Exit::Aborts) << true << true << 0;
        }
    }

    void leaveRules()
    {
        QFETCH(QString, control);
        QFETCH(int, exit);
        QFETCH(bool, focusBack);
        QFETCH(bool, aborted);
        QFETCH(int, exitedSignals);
        QWidget *c = nullptr;
        int runs = 0, exited = 0;
        // Hides which control is under test, so the steps from the Window on are written once for
        // both.
        std::function<void(std::function<void()>)> setExit;
        if (control == QLatin1String("memo")) {
            auto *m = new TMemo;
            setExit = [m](std::function<void()> h) { m->setOnExit(std::move(h)); };
            connect(m, &TMemo::exited, this, [&] { ++exited; });
            c = m;
        } else {
            auto *d = new TDateEdit;
            setExit = [d](std::function<void()> h) { d->setOnExit(std::move(h)); };
            connect(d, &TDateEdit::exited, this, [&] { ++exited; });
            c = d;
        }
        // The window gives the control its focus before the handler is installed, so setting up
        // cannot count as a run. c, runs and exited are declared earlier and outlive the control
        // that holds the handler.
        Window w(c);
        QVERIFY(c->hasFocus());
        setExit([&] {
            ++runs;
            switch (Exit(exit)) {
            case Exit::Nothing: break;
            case Exit::Throws: throw std::runtime_error("falhou");
            case Exit::TakesFocus: c->setFocus(); break;
            case Exit::Aborts: abortLeave(c); break;
            }
        });
        // Clears the flag so that the answer below speaks for this one leave.
        resetLeaveAborted(c);
        QTest::keyClick(c, Qt::Key_Tab);
        QCOMPARE(runs, 1);
        QCOMPARE(c->hasFocus(), focusBack);
        QCOMPARE(w.after->hasFocus(), !focusBack);
        QCOMPARE(leaveAborted(c), aborted);
        QCOMPARE(exited, exitedSignals);
        // The exception must not come out of keyClick: its message arrives in the hook, and for
        // the other handlers the hook stays silent.
        QCOMPARE(m_hooked, Exit(exit) == Exit::Throws ? QStringList({"falhou"}) : QStringList());
        // Focus given back is no new entering: the next leave runs once more.
        if (focusBack) {
            // Possible only where the control has the focus again. The second leave runs the same
            // handler, so runs goes from 1 to 2.
            w.before->setFocus();
            QCOMPARE(runs, 2);
        }
    }

    // Here no other widget receives the focus, yet the handler must run as it does on Tab.
    void clearingTheFocusLeavesToo()
    {
        auto *m = new TMemo;
        Window w(m);
        int runs = 0;
        m->setOnExit([&] { ++runs; });
        m->clearFocus();
        QCOMPARE(runs, 1);
    }

    void memoLines()
    {
        TMemo m;
        // An empty memo has no lines, not a single empty one.
        QCOMPARE(m.lines(), QStringList());
        m.addLine(QStringLiteral("5"));
        QCOMPARE(m.toPlainText(), QStringLiteral("5"));
        m.addLine(QStringLiteral("7"));
        QCOMPARE(m.lines(), QStringList({"5", "7"}));
        // A trailing line break ends line "0" and does not open a second one. That is why addLine
        // then gives "0\nL1", without a blank line between.
        m.setPlainText(QStringLiteral("0\n"));
        QCOMPARE(m.lines(), QStringList({"0"}));
        m.addLine(QStringLiteral("L1"));
        QCOMPARE(m.toPlainText(), QStringLiteral("0\nL1"));
    }

    // Return belongs to the memo and splits the text into "12" and "15". Tab is not typed into it
    // but moves on to the next control.
    void memoTakesEnterAndLeavesOnTab()
    {
        auto *m = new TMemo;
        Window w(m);
        QTest::keyClicks(m, QStringLiteral("12"));
        QTest::keyClick(m, Qt::Key_Return);
        QTest::keyClicks(m, QStringLiteral("15"));
        QCOMPARE(m->lines(), QStringList({"12", "15"}));
        QTest::keyClick(m, Qt::Key_Tab);
        QVERIFY(w.after->hasFocus());
    }

    void keyDownCanConsumeAKey()
    {
        auto *m = new TMemo;
        Window w(m);
        int f3 = 0;
        // Accepting the event is how a handler keeps a key for itself. The "a" passes through the
        // same handler unaccepted and must still be typed.
        connect(m, &TMemo::keyDown, this, [&](QKeyEvent *e) {
            if (e->key() == Qt::Key_F3) {
                ++f3;
                e->accept();
            }
        });
        QTest::keyClick(m, Qt::Key_F3);
        QTest::keyClicks(m, QStringLiteral("a"));
        QCOMPARE(f3, 1);
        QCOMPARE(m->toPlainText(), QStringLiteral("a"));
    }

    // Text, date, emptiness and validity are separate answers. An empty edit is valid although it
    // has no date; "12" alone leaves blanks in the mask, so it is neither empty nor valid; and
    // 31/02/2026 stays on show although it gives no date.
    void dateEditHoldsWhatWasLeft_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<bool>("empty");
        QTest::addColumn<bool>("valid");
        QTest::newRow("nothing") << "" << "  /  /    " << QDate() << true << true;
        QTest::newRow("a date") << "14032026" << "14/03/2026" << QDate(2026, 3, 14) << false << true;
        QTest::newRow("no such day") << "31022026" << "31/02/2026" << QDate() << false << false;
        QTest::newRow("day only") << "12" << "12/  /    " << QDate() << false << false;
        QTest::newRow("letters are refused") << "ab" << "  /  /    " << QDate() << true << true;
    }

    void dateEditHoldsWhatWasLeft()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(QDate, date);
        QFETCH(bool, empty);
        QFETCH(bool, valid);
        auto *d = new TDateEdit;
        Window w(d);
        // Typing has to start at the first position of the mask. The digits then step over the
        // slashes, so 14032026 becomes 14/03/2026.
        d->setCursorPosition(0);
        QTest::keyClicks(d, typed);
        // The checks read the state after the edit has been left, so anything done on leaving has
        // already happened.
        w.after->setFocus();
        QCOMPARE(d->editText(), shown);
        QCOMPARE(d->date(), date);
        QCOMPARE(d->isEmpty(), empty);
        QCOMPARE(d->validateEdit(), valid);
    }

    void dateEditFromCode()
    {
        TDateEdit d;
        QCOMPARE(d.editText(), TDateEdit::EmptyText);
        d.setDate(QDate(2026, 1, 5));
        QCOMPARE(d.editText(), QStringLiteral("05/01/2026"));
        // Text set from code is kept even when no such day exists; only date() tells that it is
        // not one. Setting a null date afterwards empties the edit.
        d.setText(QStringLiteral("31/02/2026"));
        QCOMPARE(d.editText(), QStringLiteral("31/02/2026"));
        QVERIFY(!d.date().isValid());
        d.setDate(QDate());
        QVERIFY(d.isEmpty());
    }

    void dateEditButtons()
    {
        TDateEdit d;
        // The actions do not exist until setButtons asks for them, so callers have to expect null
        // here.
        QVERIFY(!d.clearAction());
        d.setButtons(true, true);
        // A fixed source replaces the clock, so the result does not depend on the day of the run.
        d.setTodaySource([] { return QDate(2026, 7, 1); });
        d.setDate(QDate(2026, 3, 14));
        d.clearAction()->trigger();
        QCOMPARE(d.editText(), TDateEdit::EmptyText);
        d.todayAction()->trigger();
        QCOMPARE(d.date(), QDate(2026, 7, 1));
    }

    void radioGroupChanges()
    {
        auto *g = new TRadioGroup;
        g->setObjectName(QStringLiteral("rdgTipoRel"));
        g->setItems({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")});
        g->setColumns(4);
        Window w(g);
        QList<int> seen;
        g->setOnChange([&] { seen << g->itemIndex(); });
        QCOMPARE(g->itemIndex(), -1);
        // Setting the index from code runs the handler too, but only on a real change. The calls
        // add up to 1 from here, 3 from the click and 3 again from change(), which runs the
        // handler without a change of index.
        g->setItemIndex(1);
        g->setItemIndex(1); // no change, no call
        QVERIFY(g->button(1)->isChecked());
        QTest::mouseClick(g->button(3), Qt::LeftButton, {}, QPoint(8, g->button(3)->height() / 2));
        QCOMPARE(g->itemIndex(), 3);
        g->change(); // the form's code runs it itself
        QCOMPARE(seen, QList<int>({1, 3, 3}));
        // Button names are the group's name, an underscore and the index from 0, so a form can
        // find a single button by name.
        QCOMPARE(g->button(2)->objectName(), QStringLiteral("rdgTipoRel_2"));
        // Four columns: one row.
        QCOMPARE(g->button(0)->y(), g->button(3)->y());
        QVERIFY(g->button(0)->x() < g->button(3)->x());
    }

    void radioGroupFailureOfAUserChangeGoesToTheHook()
    {
        auto *g = new TRadioGroup;
        g->setItems({QStringLiteral("A"), QStringLiteral("B")});
        Window w(g);
        // Chosen before the throwing handler is installed, so this change passes quietly.
        g->setItemIndex(0);
        g->setOnChange([] { throw std::runtime_error("troca"); });
        // On its indicator: a radio button answers only there and on its text.
        QTest::mouseClick(g->button(1), Qt::LeftButton, {}, QPoint(8, g->button(1)->height() / 2));
        // The choice stands although the handler failed; it is not rolled back.
        QCOMPARE(g->itemIndex(), 1);
        QCOMPARE(m_hooked, QStringList({"troca"}));
        // The same failure takes another way when code makes the change: it goes back to the
        // caller and not to the hook.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, g->setItemIndex(0));
    }

    void messageBoxKeepsItsCaptionAndIcon()
    {
        QString title, text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        // MessageBox blocks until it is answered, so the timer is queued first and fires inside
        // the box's event loop. It copies what the box shows and then accepts it, which lets the
        // call below return.
        QTimer::singleShot(0, this, [&] {
            (void)QTest::qWaitFor([] { return qobject_cast<QMessageBox *>(QApplication::activeModalWidget()); }, 5000);
            if (auto *m = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                title = m->windowTitle();
                text = m->text();
                icon = m->icon();
                m->accept();
            }
        });
        MessageBox(nullptr, QStringLiteral("Informe o Almoxarifado de Custo!"), QStringLiteral("Atenção"),
                   QMessageBox::Warning);
        QCOMPARE(title, QStringLiteral("Atenção"));
        QCOMPARE(text, QStringLiteral("Informe o Almoxarifado de Custo!"));
        QCOMPARE(icon, QMessageBox::Warning);
    }
};

QTEST_MAIN(FormControlsTest)
#include "form_controls_test.moc"
