#pragma once

#include "forms/leave_tracker.h"

#include <QPlainTextEdit>
#include <QStringList>

#include <functional>

class QKeyEvent;

namespace ardel {

// Multi-line edit that holds one code per line. Tab leaves it (Enter starts
// a new line). Leaving it runs the exit handler under the numeric edit's
// rules (forms/leave_tracker.h). keyDown() runs before the edit handles a
// key; a handler that accepts the event consumes it.
class TMemo : public QPlainTextEdit
{
    Q_OBJECT
public:
    explicit TMemo(QWidget *parent = nullptr);

    // The lines as a list: none for an empty memo; a final line break adds
    // no empty line.
    QStringList lines() const;
    void setLines(const QStringList &lines);
    // Adds a line after the last one.
    void addLine(const QString &line);

    void setOnExit(std::function<void()> handler) { m_leave.setOnExit(std::move(handler)); }

signals:
    void entered();
    void exited();
    void keyDown(QKeyEvent *event);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    LeaveTracker m_leave{this};
};

} // namespace ardel
