/*
 * Keeps a window answering while a run goes on, by a nested event loop that the background
 * functions share. runInBackground hands the loop a thread and returns after that thread has
 * ended; waitInBackground hands it no thread, only a condition polled by a timer.
 * printInBackground builds on the first and makes every finished page a progress step and a cancel
 * check. Both threads meet in the RunControl: Esc, closing and the button call cancel() on it, and
 * the flag becomes RunCancelled for the caller once the loop is over.
 */
#include "printing/run_progress.h"

#include "printing/engine/report.h"
#include "printing/run_control.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFile>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPrinter>
#include <QThread>
#include <QTimer>
#include <QToolButton>

#include <stdexcept>

namespace ardel {

namespace {

constexpr int LineHeight = 26;
constexpr int TickMs = 50;
// A statement that started just after a cancel request is stopped by the next.
constexpr int CancelAgainMs = 250;
constexpr int DoneShownMs = 5000;

// Takes the window's keys and close while a run goes on: Esc and closing
// cancel the run, the window stays.
class CancelKeys final : public QObject
{
public:
    // The filter sits on the application, so it sees an event before the widget it is meant for,
    // whichever child has the focus. The control is held by reference and must outlive this
    // object.
    CancelKeys(QWidget *window, RunControl &control) : m_window(window), m_control(control)
    {
        qApp->installEventFilter(this);
    }
    ~CancelKeys() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *w = qobject_cast<QWidget *>(watched);
        // isAncestorOf() is true only within the same window, so a separate dialog opened over
        // this one keeps its own Esc and close.
        if (!w || !m_window || (w != m_window && !m_window->isAncestorOf(w)))
            return false;
        switch (event->type()) {
        case QEvent::ShortcutOverride:
            // Esc must reach the key press below, not a shortcut that closes.
            if (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
                event->accept();
                return true;
            }
            return false;
        case QEvent::KeyPress:
            if (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
                m_control.cancel();
                return true;
            }
            return false;
        case QEvent::Close:
            if (w == m_window) {
                m_control.cancel();
                // Returning true keeps the event from the window, but a close event starts out
                // accepted; without ignore() the window would close all the same.
                event->ignore();
                return true;
            }
            return false;
        default:
            return false;
        }
    }

private:
    QPointer<QWidget> m_window;
    RunControl &m_control;
};

// Widgets that take no input while the run goes on, back as they were after it.
class Frozen
{
public:
    Frozen(const QList<QWidget *> &widgets, QWidget *window) : m_focus(window->focusWidget())
    {
        // Only widgets enabled at this moment are recorded, so one that was already disabled stays
        // disabled afterwards. The QPointers let the destructor skip a widget deleted during the
        // run.
        for (QWidget *w : widgets)
            if (w && w->isEnabled()) {
                w->setEnabled(false);
                m_widgets << w;
            }
    }
    ~Frozen()
    {
        for (const QPointer<QWidget> &w : m_widgets)
            if (w)
                w->setEnabled(true);
        // Disabling took the focus away; the field that had it gets it back.
        if (m_focus && m_focus->isEnabled() && m_focus->isVisible())
            m_focus->setFocus();
    }

private:
    QList<QPointer<QWidget>> m_widgets;
    QPointer<QWidget> m_focus;
};

class BusyPointer
{
public:
    BusyPointer() { QApplication::setOverrideCursor(Qt::BusyCursor); }
    ~BusyPointer() { QApplication::restoreOverrideCursor(); }
};

// The window answers while done() is false; the work (if any) runs on thread.
void spin(QWidget *window, RunControl &control, const QString &activity, const QList<QWidget *> &freeze,
          QThread *thread, const std::function<bool()> &done)
{
    RunProgress *line = runProgress(window);
    // These guards are undone in reverse order on return and on a throw: first the key filter,
    // then the pointer, then the frozen widgets.
    const Frozen frozen(freeze, window);
    const BusyPointer busy;
    const CancelKeys keys(window, control);
    const QMetaObject::Connection cancelButton =
        QObject::connect(line->B_Cancelar, &QToolButton::clicked, line, [&control] { control.cancel(); });
    line->showRun(activity, control);

    QEventLoop loop;
    QTimer tick;
    tick.setInterval(TickMs);
    // -1 until a tick first sees the cancel. That tick only notes the time, as whoever set the
    // flag has already sent the request; later ticks repeat it. Seen at 1000 ms, it is sent again
    // by the first tick at or after 1250 ms, and so on until the thread ends.
    qint64 lastCancel = -1;
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        line->showRun(activity, control);
        if (control.cancelled()) {
            // With no thread there is nothing to wait for, so the loop ends at once; with one, it
            // goes on until the work has really stopped.
            if (!thread) {
                loop.quit();
                return;
            }
            if (lastCancel < 0 || control.elapsedMs() - lastCancel >= CancelAgainMs) {
                if (lastCancel >= 0)
                    control.cancel();
                lastCancel = control.elapsedMs();
            }
        }
        if (done())
            loop.quit();
    });
    if (thread) {
        // Connected before start(), so that the end of a very short run is not missed. The signal
        // comes from the worker and is queued to this loop.
        QObject::connect(thread, &QThread::finished, &loop, &QEventLoop::quit);
        thread->start();
    }
    tick.start();
    try {
        if (!done() && !(thread && thread->isFinished()))
            loop.exec();
    } catch (...) {
        // Something of the window's own failed: the work goes too.
        control.cancel();
        // The work refers to the caller's locals, so it must have ended before the exception
        // unwinds them.
        if (thread)
            thread->wait();
        line->hide();
        throw;
    }
    // finished() is sent while the thread is still winding up, and destroying a running QThread
    // aborts the program.
    if (thread)
        thread->wait();
    // The line belongs to the window and outlives the run, while the lambda refers to this run's
    // control.
    QObject::disconnect(cancelButton);
    line->hide();
}

} // namespace

RunProgress::RunProgress(QWidget *window) : QFrame(window)
{
    setObjectName(QStringLiteral("RunProgress"));
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(6, 1, 2, 1);
    L_Progresso = new QLabel(this);
    L_Progresso->setObjectName(QStringLiteral("L_Progresso"));
    B_Cancelar = new QToolButton(this);
    B_Cancelar->setObjectName(QStringLiteral("B_Cancelar"));
    B_Cancelar->setText(QStringLiteral("Cancelar"));
    // The focus stays where it was: taking it would run a field's leave check.
    B_Cancelar->setFocusPolicy(Qt::NoFocus);
    row->addWidget(L_Progresso, 1);
    row->addWidget(B_Cancelar);
    m_hide = new QTimer(this);
    m_hide->setSingleShot(true);
    connect(m_hide, &QTimer::timeout, this, &QWidget::hide);
    // The line is in no layout, so it watches its window's resizes to stay at the foot.
    window->installEventFilter(this);
    hide();
}

void RunProgress::place()
{
    const QWidget *w = parentWidget();
    // A strip over the full width: in a window of 800 by 600 it starts at y = 574.
    setGeometry(0, w->height() - LineHeight, w->width(), LineHeight);
    raise();
}

void RunProgress::showRun(const QString &activity, const RunControl &control)
{
    // A timer left from showDone() would otherwise hide the line in the middle of this run.
    m_hide->stop();
    L_Progresso->setText(activity + QStringLiteral(": ") + control.progressText());
    B_Cancelar->setVisible(true);
    B_Cancelar->setEnabled(!control.cancelled());
    // Placed only when it comes back into view; while it is visible, eventFilter() follows the
    // size.
    if (isHidden()) {
        place();
        show();
    }
}

void RunProgress::showDone(const QString &text)
{
    L_Progresso->setText(text);
    B_Cancelar->setVisible(false);
    place();
    show();
    m_hide->start(DoneShownMs);
}

bool RunProgress::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible())
        place();
    return false;
}

RunProgress *runProgress(QWidget *window)
{
    // Only direct children count, so a line belonging to a nested widget is not taken for this
    // window's own.
    if (auto *line = window->findChild<RunProgress *>(QStringLiteral("RunProgress"), Qt::FindDirectChildrenOnly))
        return line;
    return new RunProgress(window);
}

void runInBackground(QWidget *window, RunControl &control, const std::function<void()> &work,
                     const QString &activity, const QList<QWidget *> &freeze)
{
    // Written by the worker and read here without a lock: spin() waits for the thread before it
    // returns.
    std::exception_ptr failure;
    std::unique_ptr<QThread> thread(QThread::create([&] {
        try {
            control.throwIfCancelled();
            work();
        } catch (...) {
            // An exception must not leave the thread's function, which would end the program, so
            // it is carried over to the caller's thread.
            failure = std::current_exception();
        }
    }));
    // The condition is never true, so only the end of the thread ends the loop. A cancel that
    // arrives after the work has finished, but before the check below, still counts as a cancel.
    spin(window, control, activity, freeze, thread.get(), [] { return false; });
    // Whatever a cancelled run ended with (the server's "canceling
    // statement" among them) is the cancel.
    if (control.cancelled())
        throw RunCancelled();
    if (failure)
        std::rethrow_exception(failure);
}

void waitInBackground(QWidget *window, RunControl &control, const std::function<bool()> &done,
                      const QString &activity)
{
    spin(window, control, activity, {}, nullptr, done);
    if (control.cancelled())
        throw RunCancelled();
}

int printInBackground(QWidget *window, reportengine::Report &report, RunControl &control,
                      const QList<QWidget *> &freeze)
{
    reportengine::PrinterProvider *provider = reportengine::Report::printerProvider();
    if (!provider)
        throw std::runtime_error("no printer provider is installed");
    QPrinter *printer = provider->printerFor(report, window);
    if (!printer)
        return 0;
    // The caller's hook is kept, called first for each page, and put back on both ways out, since
    // its replacement refers to locals of this function. The replacement runs on the worker, where
    // printTo() runs.
    const auto pageDone = report.pageDone;
    report.pageDone = [&](int pages) {
        if (pageDone)
            pageDone(pages);
        control.pageDone();
        if (control.cancelled()) {
            // Nothing of a cancelled print goes to the printer.
            printer->abort();
            throw RunCancelled();
        }
    };
    try {
        runInBackground(window, control, [&] { report.printTo(*printer); }, QStringLiteral("Imprimindo"), freeze);
    } catch (...) {
        report.pageDone = pageDone;
        // Empty when the output does not go to a file, and then there is nothing to remove.
        const QString file = printer->outputFileName();
        if (control.cancelled() && !file.isEmpty())
            QFile::remove(file);
        throw;
    }
    report.pageDone = pageDone;
    // The control's whole tally: one that had already counted pages would add them here, so a
    // later print needs a fresh control, as again() gives.
    const int pages = control.pages();
    runProgress(window)->showDone(pages == 1 ? QStringLiteral("Impressão concluída: 1 página.")
                                             : QStringLiteral("Impressão concluída: %1 páginas.").arg(pages));
    return pages;
}

} // namespace ardel
