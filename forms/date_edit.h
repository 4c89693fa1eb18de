#pragma once

#include "forms/leave_tracker.h"

#include <QDate>
#include <QLineEdit>

#include <functional>

class QAction;

namespace ardel {

// Date edit over the input mask "99/99/9999": it holds whatever the user
// left in it, the empty mask "  /  /    " and texts that are no date
// ("31/02/2026", "12/  /2026") included; checking them is the caller's
// business. Dates are day/month/year. Optional buttons inside the edit
// clear it and put today's date in. Leaving it runs the exit handler under
// the numeric edit's rules (forms/leave_tracker.h).
class TDateEdit : public QLineEdit
{
    Q_OBJECT
public:
    static const QString EmptyText; // "  /  /    "

    explicit TDateEdit(QWidget *parent = nullptr);

    // The text as shown (displayText); EmptyText when nothing was typed.
    QString editText() const { return displayText(); }
    bool isEmpty() const { return displayText() == EmptyText; }
    // The date shown; invalid when the text is empty or no date.
    QDate date() const;
    // An invalid date empties the edit.
    void setDate(const QDate &date);
    // The edit's own validation: true for a date or an empty edit.
    bool validateEdit() const;

    // The clear and today buttons; off by default.
    void setButtons(bool clear, bool today);
    QAction *clearAction() const { return m_clear; }
    QAction *todayAction() const { return m_today; }
    // What the today button puts in (the local date unless given).
    void setTodaySource(std::function<QDate()> source) { m_todaySource = std::move(source); }

    void setOnExit(std::function<void()> handler) { m_leave.setOnExit(std::move(handler)); }

signals:
    void entered();
    void exited();

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    LeaveTracker m_leave{this};
    QAction *m_clear = nullptr;
    QAction *m_today = nullptr;
    std::function<QDate()> m_todaySource;
};

} // namespace ardel
