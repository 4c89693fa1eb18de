/*
 * Decides when a focus change counts as entering or leaving a field, and runs the exit handler on
 * a real leave. m_entered spans the time from entry to leave. The abort mark is a dynamic property
 * on the widget, so code that holds just the field can read it.
 */
#include "forms/leave_tracker.h"

#include "session/guard.h"

#include <QFocusEvent>
#include <QWidget>

namespace ardel {

namespace {
constexpr char kLeaveAborted[] = "ardelLeaveAborted";
} // namespace

void abortLeave(QWidget *field)
{
    field->setProperty(kLeaveAborted, true);
    field->setFocus(Qt::OtherFocusReason);
}

bool leaveAborted(const QWidget *field) { return field->property(kLeaveAborted).toBool(); }
void resetLeaveAborted(QWidget *field) { field->setProperty(kLeaveAborted, false); }

bool LeaveTracker::focusIn(const QFocusEvent *event)
{
    // A dialog being shown announces its focus widget before the window is
    // active; the real focus follows with the activation.
    if (!m_field->hasFocus())
        return false;
    // Setting m_entered here tells focusOut(), still waiting on the handler, that the field was
    // taken back.
    if (takingFocusBack()) {
        m_entered = true;
        return false;
    }
    if (m_entered && (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason))
        return false;
    m_entered = true;
    return true;
}

bool LeaveTracker::focusOut(const QFocusEvent *event)
{
    if (!m_entered || event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason)
        return false;
    m_entered = false;
    m_leaving = true;
    if (m_onExit) {
        try {
            m_onExit();
        } catch (...) {
            // m_refocusing takes over from m_leaving, so the focus-in caused by abortLeave() is
            // not mistaken for an entry.
            m_leaving = false;
            m_refocusing = true;
            abortLeave(m_field);
            m_refocusing = false;
            handleException(m_field, std::current_exception());
            return false;
        }
    }
    m_leaving = false;
    return !m_entered;
}

} // namespace ardel
