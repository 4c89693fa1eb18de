/*
 * Presents the memo's plain text as a list of lines and offers each key to keyDown() listeners
 * before editing. The LeaveTracker sees focus events after the base class and decides on entered()
 * and exited().
 */
#include "forms/memo.h"

#include <QKeyEvent>

namespace ardel {

TMemo::TMemo(QWidget *parent) : QPlainTextEdit(parent)
{
    setTabChangesFocus(true);
    setLineWrapMode(QPlainTextEdit::NoWrap);
}

QStringList TMemo::lines() const
{
    QString t = toPlainText();
    if (t.isEmpty())
        return {};
    // Just one final break is dropped: "a\n\n" gives "a" and an empty line.
    if (t.endsWith(QLatin1Char('\n')))
        t.chop(1);
    return t.split(QLatin1Char('\n'));
}

void TMemo::setLines(const QStringList &lines)
{
    setPlainText(lines.join(QLatin1Char('\n')));
}

void TMemo::addLine(const QString &line)
{
    QString t = toPlainText();
    if (!t.isEmpty() && !t.endsWith(QLatin1Char('\n')))
        t += QLatin1Char('\n');
    setPlainText(t + line);
}

void TMemo::keyPressEvent(QKeyEvent *event)
{
    // Key events arrive accepted; ignoring first makes a listener's accept() detectable.
    event->ignore();
    emit keyDown(event);
    if (event->isAccepted())
        return;
    event->accept();
    QPlainTextEdit::keyPressEvent(event);
}

void TMemo::focusInEvent(QFocusEvent *event)
{
    QPlainTextEdit::focusInEvent(event);
    if (m_leave.focusIn(event))
        emit entered();
}

void TMemo::focusOutEvent(QFocusEvent *event)
{
    QPlainTextEdit::focusOutEvent(event);
    if (m_leave.focusOut(event))
        emit exited();
}

} // namespace ardel
