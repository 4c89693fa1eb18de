#pragma once

#include <functional>

class QFocusEvent;
class QWidget;

namespace ardel {

// A leave check that fails calls abortLeave on its field: the field takes the
// focus back and an action that forced the leave (the print form's guard,
// which clears the focus first) stops. A field that only takes the focus back
// does not stop the action.
void abortLeave(QWidget *field);
bool leaveAborted(const QWidget *field);
void resetLeaveAborted(QWidget *field);

// The leave rules of the form's edit controls. The control calls focusIn and
// focusOut from its focus events.
//
// The exit handler runs when the control is really left, not when another
// window or a popup takes the focus. When it throws, the exception goes to
// the module's hook (the silent abort shows nothing) and the leave is
// aborted: the control takes the focus back and an action that forced the
// leave (the print form's guard) stops. The handler itself may abort the
// leave (abortLeave) or only take the focus back (setFocus), which does not
// stop the action.
class LeaveTracker
{
public:
    explicit LeaveTracker(QWidget *field) : m_field(field) {}

    void setOnExit(std::function<void()> handler) { m_onExit = std::move(handler); }

    // From focusInEvent, before or after the base class (it reads only the
    // focus state). True when the control is entered anew (not given the
    // focus back after a failed leave, not coming back from another window).
    bool focusIn(const QFocusEvent *event);
    // A focus-in now is the control taking the focus back (a failed leave,
    // or the exit handler refocusing it), not an entry.
    bool takingFocusBack() const { return m_refocusing || m_leaving; }
    // From focusOutEvent, after the base class. True when a leave completed
    // (the exit handler ran and did not take the focus back).
    bool focusOut(const QFocusEvent *event);

private:
    QWidget *m_field;
    std::function<void()> m_onExit;
    bool m_entered = false;    // entered, leave pending
    bool m_refocusing = false; // focus taken back after a failed exit handler
    bool m_leaving = false;    // the exit handler is running
};

} // namespace ardel
