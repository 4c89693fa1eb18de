/*
 * Drives a visible print form with mouse, key and focus events and checks that its actions run one
 * at a time. Most tests build a Shown, whose view and print buttons end in one handler that counts
 * its runs, notes the sender and then calls the `during` hook. Tests set that hook to click again,
 * throw or open the preview from inside the running handler. The default error box is replaced
 * before each test and removed after it, so messages raised meanwhile land in m_boxes. Captions
 * per language, Enter in the fields, and the exit button are checked as well.
 */
#include "tests/printing/fake_report.h"
#include "tests/support/toolbar_fit.h"

#include "session/guard.h"
#include "forms/numedit.h"
#include "printing/preview.h"
#include "printing/print_form5.h"
#include "printing/silang.h"
#include "session/lang_dispatcher.h"
#include "forms/toolbar_kit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>
#include <stdexcept>

using ardel::TF_Print_Form5;

namespace {

// A report form as the module builds them: one handler for both buttons.
class ReportForm : public TF_Print_Form5
{
public:
    using TF_Print_Form5::TF_Print_Form5;

    // Goes up before `during` is called, so a hook reads 1 on the first run and can leave later
    // runs alone.
    int runs = 0;
    QObjectList senders;
    QStringList log;
    // Runs last in the handler while the action still counts as running. An exception thrown here
    // leaves through B_VisualizaClick, and an empty function is skipped.
    std::function<void(QObject *)> during;

    // Counts and logs the run before the hook, so a run whose hook throws is still counted;
    // handlerThatRaisedLeavesNextClickWorking relies on that.
    void B_VisualizaClick(QObject *Sender) override
    {
        TF_Print_Form5::B_VisualizaClick(Sender);
        ++runs;
        senders << Sender;
        log << QStringLiteral("run");
        if (during)
            during(Sender);
    }
    // Hands on its own Sender, so `senders` still tells the print button from the view button
    // although both share one body.
    void B_ImprimeClick(QObject *Sender) override { B_VisualizaClick(Sender); }
};

// The fields are children of `form`, which deletes them, so the raw pointers are good only as long
// as the Shown itself.
struct Shown
{
    ReportForm form;
    QLineEdit *first;
    ardel::TNumEdit *code;

    explicit Shown(ardel::LangDispatcher *d = nullptr) : form(nullptr, d)
    {
        // Made in the order in which enterKey expects the focus to move, edtPrimeiro before
        // dbeAgente. The object names matter too: enterKey finds its start widget by name and
        // compares the name of the focused one.
        first = new QLineEdit(&form);
        first->setObjectName(QStringLiteral("edtPrimeiro"));
        code = new ardel::TNumEdit(&form);
        code->setObjectName(QStringLiteral("dbeAgente"));
        code->setDecimals(0);
        form.clientLayout()->addWidget(first);
        form.clientLayout()->addWidget(code);
        form.show();
        // A widget has focus in Qt only while its window is active, so the focus and accelerator
        // tests need this. The result of the wait is dropped: a platform that never activates the
        // window goes on after the timeout.
        QApplication::setActiveWindow(&form);
        (void)QTest::qWaitForWindowActive(&form);
    }

    QToolButton *button(const QString &name) const
    {
        // Any name but "visualiza" gives the print button, so a misspelt name in a data row would
        // not be noticed here.
        return name == QLatin1String("visualiza") ? form.B_Visualiza : form.B_Imprime;
    }
};

// Clicks a button from inside the handler's nested event loop, as a click
// the message loop delivers while a report is being produced.
void clickDuringRun(QToolButton *b)
{
    // The timer only queues the click; it fires when qWait below spins the event loop, with the
    // outer handler still on the stack. With `b` as context, the click is discarded if the button
    // is destroyed first.
    QTimer::singleShot(0, b, [b] { QTest::mouseClick(b, Qt::LeftButton); });
    QTest::qWait(30);
}

} // namespace

// QTest calls init and cleanup around each data row, not just around each slot, so no row sees
// messages left by the one before.
class PrintForm5Test : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_boxes.clear();
        // The lambda holds `this`, so cleanup has to put an empty function back before the test
        // object goes away. Messages arrive as UTF-8 and are kept as text for comparison.
        ardel::setDefaultErrorBox([this](const char *m) { m_boxes << QString::fromUtf8(m); });
    }
    void cleanup() { ardel::setDefaultErrorBox({}); }

    // All four pairings of the two buttons, because the guard belongs to the form: a run started
    // by one button must also block the other.
    void secondClickDuringARunIsDropped_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::newRow("double click on view") << "visualiza" << "visualiza";
        QTest::newRow("print while viewing") << "visualiza" << "imprime";
        QTest::newRow("view while printing") << "imprime" << "visualiza";
        QTest::newRow("double click on print") << "imprime" << "imprime";
    }

    // mouseClick returns only after the handler has ended, nested click included. A count of 1
    // straight after it therefore means that the second click was dropped, not put off.
    void secondClickDuringARunIsDropped()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        Shown s;
        bool runningInside = false;
        s.form.during = [&](QObject *) {
            // The click made after the first run also gets here, with runs at 2; without this
            // return it would start a nested click of its own.
            if (s.form.runs > 1)
                return;
            // Only sampled here and verified after the click, since a failing QVERIFY inside a
            // lambda would leave just the lambda.
            runningInside = s.form.actionRunning();
            clickDuringRun(s.button(second));
        };
        QTest::mouseClick(s.button(first), Qt::LeftButton);
        QCOMPARE(s.form.runs, 1);
        // value(0) gives a null pointer for an empty list where indexing would assert, so a
        // missing run shows as a failed comparison.
        QCOMPARE(s.form.senders.value(0), static_cast<QObject *>(s.button(first)));
        QVERIFY(runningInside);
        QVERIFY(!s.form.actionRunning());
        QVERIFY(m_boxes.isEmpty());
        // Afterwards both buttons work again.
        QTest::mouseClick(s.button(second), Qt::LeftButton);
        QCOMPARE(s.form.runs, 2);
        QCOMPARE(s.form.senders.value(1), static_cast<QObject *>(s.button(second)));
    }

    void keyboardAcceleratorIsGuardedToo()
    {
        Shown s;
        s.form.during = [&](QObject *) {
            if (s.form.runs > 1)
                return;
            // Sends Alt+V again while the first run is still waiting, so the guard is tried by the
            // keyboard path and not just by the mouse.
            QTimer::singleShot(0, &s.form, [&] { QTest::keyClick(&s.form, Qt::Key_V, Qt::AltModifier); });
            // The accelerator clicks the button after its pressed look.
            QTest::qWait(400);
        };
        QTest::keyClick(&s.form, Qt::Key_V, Qt::AltModifier);
        // Polled, because the click follows the key press with a delay; a plain comparison here
        // could still read 0.
        QTRY_COMPARE(s.form.runs, 1);
        // Leaves time for a postponed click from the nested accelerator to turn up; it would raise
        // the count to 2 in the next check.
        QTest::qWait(500);
        QCOMPARE(s.form.runs, 1);
        // Uses the other button's accelerator, so the new run can be told from a late repeat of
        // the first by its sender.
        QTest::keyClick(&s.form, Qt::Key_I, Qt::AltModifier);
        QTRY_COMPARE(s.form.runs, 2);
        QCOMPARE(s.form.senders.value(1), static_cast<QObject *>(s.form.B_Imprime));
    }

    void handlerThatRaisedLeavesNextClickWorking_data()
    {
        QTest::addColumn<bool>("silent");
        QTest::newRow("error") << false;
        QTest::newRow("silent abort") << true;
    }

    // The exception has to be caught before it reaches Qt's event delivery, and the guard has to
    // be released on that path too. If the flag stayed set, the second click would be dropped and
    // runs would remain 1.
    void handlerThatRaisedLeavesNextClickWorking()
    {
        QFETCH(bool, silent);
        Shown s;
        s.form.during = [&](QObject *) {
            if (s.form.runs > 1)
                return;
            if (silent)
                throw ardel::SilentAbort();
            throw std::runtime_error("Falha no relatório");
        };
        QTest::mouseClick(s.form.B_Visualiza, Qt::LeftButton);
        QCOMPARE(s.form.runs, 1);
        QVERIFY(!s.form.actionRunning());
        // A silent abort must show no box; an ordinary exception must show exactly one, with its
        // own text.
        QCOMPARE(m_boxes, silent ? QStringList() : QStringList{QStringLiteral("Falha no relatório")});
        QTest::mouseClick(s.form.B_Visualiza, Qt::LeftButton);
        QCOMPARE(s.form.runs, 2);
    }

    void exitCheckBeforeTheAction_data()
    {
        QTest::addColumn<QString>("check");
        QTest::addColumn<bool>("stops");
        QTest::newRow("exit handler raises") << "raise" << true;
        QTest::newRow("exit handler aborts the leave") << "abort" << true;
        QTest::newRow("value out of range") << "range" << true;
        QTest::newRow("plain edit aborts its leave") << "plain" << true;
        // A field that only takes the focus back lets the action run.
        QTest::newRow("exit handler refocuses only") << "refocus" << false;
    }

    // Clicking the button first takes the focus from the field, so the field's exit check comes
    // before the action. Each row makes that check fail in its own way, and `stops` says whether
    // the action must then be held back.
    void exitCheckBeforeTheAction()
    {
        QFETCH(QString, check);
        QFETCH(bool, stops);
        Shown s;
        bool bad = true;
        QWidget *field = s.code;
        // Stands in for a form's exit check. "raise" throws, "refocus" only moves the focus back,
        // and the remaining rows that call it use abortLeave. `field` is captured by reference, so
        // the "plain" row, which changes it later, aborts the leave of the right widget.
        auto fail = [&] {
            s.form.log << QStringLiteral("message");
            if (check == QLatin1String("raise"))
                throw ardel::SilentAbort();
            if (check == QLatin1String("refocus"))
                s.code->setFocus();
            else
                ardel::abortLeave(field);
        };
        // Gives a plain QLineEdit an exit hook. It returns false so that the edit still handles
        // its own FocusOut, and as it is declared after `s` it is destroyed before the form; Qt
        // then drops it as a filter.
        struct LeaveFilter : QObject
        {
            std::function<void()> onLeave;
            bool eventFilter(QObject *, QEvent *e) override
            {
                if (e->type() == QEvent::FocusOut)
                    onLeave();
                return false;
            }
        } filter;
        // Here the field's own limits do the refusing and `fail` is never called; the two signals
        // merely write the same log entries as the other rows.
        if (check == QLatin1String("range")) {
            s.code->setMinValue(1);
            s.code->setMaxValue(99);
            QObject::connect(s.code, &ardel::TNumEdit::outOfRange, &s.form, [&] { s.form.log << QStringLiteral("message"); });
            QObject::connect(s.code, &ardel::TNumEdit::exited, &s.form, [&] { s.form.log << QStringLiteral("exit"); });
        } else if (check == QLatin1String("plain")) {
            field = s.first;
            filter.onLeave = [&] {
                s.form.log << QStringLiteral("exit");
                if (bad)
                    fail();
            };
            s.first->installEventFilter(&filter);
        } else {
            s.code->setOnExit([&] {
                s.form.log << QStringLiteral("exit");
                if (bad)
                    fail();
            });
        }
        field->setFocus(Qt::TabFocusReason);
        // The 0 lies below the minimum of 1 set in the "range" row. In the other rows the outcome
        // hangs on `bad`, not on what was typed.
        QTest::keyClicks(field, QStringLiteral("0"));

        QTest::mouseClick(s.form.B_Visualiza, Qt::LeftButton);
        QVERIFY(s.form.log.contains(QStringLiteral("message")));
        QCOMPARE(s.form.runs, stops ? 0 : 1);
        QVERIFY(field->hasFocus());
        // A click stopped by the exit check must not leave the form marked as running, or the
        // corrected click below would be dropped.
        QVERIFY(!s.form.actionRunning());
        QVERIFY(m_boxes.isEmpty());
        if (!stops)
            return;

        // Corrected, the same click runs after the field's exit.
        bad = false;
        // Makes the 0 still standing in the field valid for the "range" row; clearing `bad` does
        // the same for the others.
        s.code->setMinValue(0);
        s.form.log.clear();
        QTest::mouseClick(s.form.B_Visualiza, Qt::LeftButton);
        QCOMPARE(s.form.runs, 1);
        // An exact comparison on a freshly cleared log: the exit must come once, and before the
        // run.
        QCOMPARE(s.form.log, (QStringList{QStringLiteral("exit"), QStringLiteral("run")}));
        QVERIFY(!field->hasFocus());
    }

    // The lists go by position. Hints have no entry for the form, so hints[0] belongs to the
    // button whose text is captions[1]. An ampersand marks the accelerator letter and is part of
    // the compared text.
    void captions_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QStringList>("captions"); // form, view, print, send, exit
        QTest::addColumn<QStringList>("hints");    // view, print, send, exit
        QTest::addColumn<QStringList>("dialog");   // warning caption, Yes, Cancel, Retry

        QTest::newRow("Portuguese") << 1
            << QStringList{"Relatorio", "&Visualiza", "&Imprime", "&Envia", "&Sair"}
            << QStringList{"Exibir o relatório em vídeo", "Imprimir o relatório", "Enviar E-mail", "Fechar a janela"}
            << QStringList{"Warning", "&Yes", "Cancel", "&Retry"};
        QTest::newRow("Spanish") << 2
            << QStringList{"Reporte", "&Ver", "&Imprime", "&Envia", "&Salir"}
            << QStringList{"Vea el informe en video", "Imprimir el informe", "Enviar correo", "Cierre la ventana"}
            << QStringList{"Advertencia", "&Sí", "Cancelar", "&Reintente"};
        QTest::newRow("English") << 3
            << QStringList{"Report", "&View", "&Print", "&Send", "E&xit"}
            << QStringList{"View the report on video", "Print the report", "Send E-mail", "Close the window"}
            << QStringList{"Warning", "&Yes", "Cancel", "&Retry"};
    }

    void captions()
    {
        QFETCH(int, language);
        QFETCH(QStringList, captions);
        QFETCH(QStringList, hints);
        QFETCH(QStringList, dialog);

        ardel::LangDispatcher dispatcher;
        Shown s(&dispatcher);
        // Switched while the form is open, and back and forth.
        dispatcher.setActiveLanguage(language == 3 ? 2 : 3);
        dispatcher.setActiveLanguage(language);
        // Shared by the open form and the one made later. A failed QCOMPARE returns from this
        // lambda alone: the test is marked as failed but goes on.
        auto check = [&](TF_Print_Form5 &f) {
            QCOMPARE(f.windowTitle(), captions[0]);
            QCOMPARE(f.B_Visualiza->text(), captions[1]);
            QCOMPARE(f.B_Imprime->text(), captions[2]);
            QCOMPARE(f.B_Envia->text(), captions[3]);
            QCOMPARE(f.B_Sair->text(), captions[4]);
            QCOMPARE(f.B_Visualiza->toolTip(), hints[0]);
            QCOMPARE(f.B_Imprime->toolTip(), hints[1]);
            QCOMPARE(f.B_Envia->toolTip(), hints[2]);
            QCOMPARE(f.B_Sair->toolTip(), hints[3]);
            // Never translated.
            QCOMPARE(f.B_Exportar->text(), QStringLiteral("E&xportar"));
        };
        check(s.form);
        // Every caption, in every language, shows whole: none is cut at the
        // bottom or the side.
        for (QToolButton *b : {s.form.B_Visualiza, s.form.B_Imprime, s.form.B_Sair})
            QTRY_VERIFY2(testsupport::captionOverflow(b).isEmpty(), qPrintable(testsupport::captionOverflow(b)));
        QVERIFY(qobject_cast<ardel::toolbar::Button *>(s.form.B_Imprime));
        // A form made after the switch starts in the active language.
        ReportForm late(nullptr, &dispatcher);
        check(late);

        QStringList seen;
        // Has to be queued before messageDlg, which blocks until the box is answered. The callback
        // runs inside the box's own event loop, and without its click on Cancel the test would
        // hang there.
        QTimer::singleShot(0, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            // Gathers title, Yes, Cancel, Retry in the order of the `dialog` column, for
            // comparison once the box has closed.
            seen << box->windowTitle();
            for (auto b : {QMessageBox::Yes, QMessageBox::Cancel, QMessageBox::Retry})
                seen << box->button(b)->text();
            box->button(QMessageBox::Cancel)->click();
        });
        const auto pressed = ardel::messageDlg(&s.form, QStringLiteral("Informe a data."), ardel::MsgDlgType::Warning,
                                               QMessageBox::Yes | QMessageBox::Cancel | QMessageBox::Retry);
        QCOMPARE(pressed, QMessageBox::Cancel);
        QCOMPARE(seen, dialog);
        dispatcher.setActiveLanguage(1);
    }

    // A column of -1 means that the row does not involve the grid, so no cell is selected and none
    // is checked.
    void enterKey_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<int>("startColumn");
        QTest::addColumn<QString>("focusAfter");
        QTest::addColumn<int>("columnAfter");
        QTest::addColumn<QString>("memoText");
        QTest::newRow("edit moves on") << "edtPrimeiro" << -1 << "dbeAgente" << -1 << "";
        QTest::newRow("code field moves on") << "dbeAgente" << -1 << "memo" << -1 << "";
        QTest::newRow("memo takes a new line") << "memo" << -1 << "memo" << -1 << "\n";
        QTest::newRow("grid next column") << "grid" << 0 << "grid" << 1 << "";
        QTest::newRow("grid wraps") << "grid" << 2 << "grid" << 0 << "";
    }

    void enterKey()
    {
        QFETCH(QString, start);
        QFETCH(int, startColumn);
        QFETCH(QString, focusAfter);
        QFETCH(int, columnAfter);
        QFETCH(QString, memoText);

        Shown s;
        // Memo and grid are made after the fields of Shown and so follow them in the focus order:
        // Enter in dbeAgente lands in the memo.
        auto *memo = new QPlainTextEdit(&s.form);
        memo->setObjectName(QStringLiteral("memo"));
        auto *grid = new QTableView(&s.form);
        grid->setObjectName(QStringLiteral("grid"));
        QStandardItemModel model(2, 3);
        grid->setModel(&model);
        s.form.clientLayout()->addWidget(memo);
        s.form.clientLayout()->addWidget(grid);
        memo->show();
        grid->show();
        if (startColumn >= 0)
            grid->setCurrentIndex(model.index(0, startColumn));
        auto *w = s.form.findChild<QWidget *>(start);
        w->setFocus(Qt::TabFocusReason);
        QVERIFY(w->hasFocus());
        QTest::keyClick(w, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget()->objectName(), focusAfter);
        if (columnAfter >= 0) {
            QCOMPARE(grid->currentIndex().column(), columnAfter);
            // Wrapping from column 2 goes back to column 0 of the same row, although the model has
            // a second row to move to.
            QCOMPARE(grid->currentIndex().row(), 0);
        }
        // Checked in every row: when Enter moves the focus into the memo, the same key must not
        // also put a line break there.
        QCOMPARE(memo->toPlainText(), memoText);
    }

    void previewShowsAndReleasesTheWindow()
    {
        Shown s;
        FakeReport report(2);
        bool sawWindow = false;
        s.form.during = [&](QObject *sender) {
            // Queued before Preview is called, because Preview keeps the handler busy while its
            // window is open. The callback fires in that wait, and its Escape closes the window so
            // that the handler can return.
            QTimer::singleShot(0, [&] {
                if (ardel::F_Preview) {
                    // The offscreen platform leaves a window opened from a
                    // click handler inactive; a desktop activates it.
                    QApplication::setActiveWindow(ardel::F_Preview);
                    (void)QTest::qWaitForWindowActive(ardel::F_Preview);
                }
                // Read before Escape is sent, since F_Preview is expected to be null once the
                // window has closed.
                sawWindow = ardel::F_Preview && ardel::F_Preview->isVisible();
                if (ardel::F_Preview)
                    QTest::keyClick(ardel::F_Preview->NumEdit1, Qt::Key_Escape);
            });
            s.form.Preview(sender, report);
        };
        QTest::mouseClick(s.form.B_Visualiza, Qt::LeftButton);
        QVERIFY(sawWindow);
        QCOMPARE(ardel::F_Preview, nullptr);
        QCOMPARE(report.generated, 1);
        QVERIFY(!s.form.actionRunning());
    }

    // The form lives on the stack inside Shown, so closing must hide it and not delete it. B_Envia
    // counts as invisible because a child of a hidden window is never visible.
    void exitButtonCloses()
    {
        Shown s;
        QTest::mouseClick(s.form.B_Sair, Qt::LeftButton);
        QVERIFY(!s.form.isVisible());
        QVERIFY(!s.form.B_Envia->isVisible());
    }

private:
    // Texts passed to the default error box during the current test or data row.
    QStringList m_boxes;
};

QTEST_MAIN(PrintForm5Test)
#include "print_form5_test.moc"
