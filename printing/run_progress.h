#pragma once

// A run's work on a thread of its own while its window stays live: a busy
// pointer and a progress line with "Cancelar" at the foot of the window
// from the first moment; Esc and closing the window cancel the run instead
// of closing it.

#include <QFrame>
#include <QList>
#include <QString>

#include <functional>

class QLabel;
class QPrinter;
class QTimer;
class QToolButton;

namespace reportengine {
class Report;
} // namespace reportengine

namespace ardel {

class RunControl;

// The progress line: laid over the foot of its window, above the controls.
class RunProgress final : public QFrame
{
    Q_OBJECT
public:
    explicit RunProgress(QWidget *window);

    QLabel *L_Progresso;
    QToolButton *B_Cancelar;

    // While a run goes on: what it does and how far it got.
    void showRun(const QString &activity, const RunControl &control);
    // After it: a line that says so, gone after a few seconds.
    void showDone(const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place();
    QTimer *m_hide;
};

// The window's progress line, made on first use.
RunProgress *runProgress(QWidget *window);

// Runs work on another thread and returns when it has ended, the window
// answering meanwhile; rethrows what the work threw. When the run was
// cancelled, whatever it ended with, throws RunCancelled. The widgets in
// freeze take no input meanwhile (their handlers would use the connection
// the work uses) and come back as they were.
void runInBackground(QWidget *window, RunControl &control, const std::function<void()> &work,
                     const QString &activity, const QList<QWidget *> &freeze = {});

// Prints the report on the printer the installed provider gives (asked on
// this thread), filling and painting on another, with progress by page;
// cancel stops between pages and leaves no half-written file. Tells when
// it has finished. Returns the pages printed, 0 when the provider gave no
// printer; throws RunCancelled when cancelled.
int printInBackground(QWidget *window, reportengine::Report &report, RunControl &control,
                      const QList<QWidget *> &freeze = {});

// Waits, the window answering, until done() is true; cancelling (Esc, the
// button, closing) cancels the control and ends the wait with RunCancelled.
void waitInBackground(QWidget *window, RunControl &control, const std::function<bool()> &done,
                      const QString &activity);

} // namespace ardel
