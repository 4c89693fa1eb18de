/*
 * Keeps the date as masked text and converts it to and from QDate on demand, so no separate date
 * is stored. Reading goes through displayText(), where untyped positions stay as blanks. Focus
 * events pass the base class first, then the LeaveTracker, whose answer decides whether entered()
 * or exited() is emitted.
 */
#include "forms/date_edit.h"

#include <QAction>
#include <QStyle>

namespace ardel {

const QString TDateEdit::EmptyText = QStringLiteral("  /  /    ");

namespace {
const QString Format = QStringLiteral("dd/MM/yyyy");
} // namespace

TDateEdit::TDateEdit(QWidget *parent) : QLineEdit(parent)
{
    // The space after the semicolon is the mask's blank character; EmptyText matches an untyped
    // edit because of it.
    setInputMask(QStringLiteral("99/99/9999; "));
    setText(QString());
}

QDate TDateEdit::date() const
{
    return QDate::fromString(displayText(), Format);
}

void TDateEdit::setDate(const QDate &date)
{
    setText(date.isValid() ? date.toString(Format) : QString());
}

bool TDateEdit::validateEdit() const
{
    return isEmpty() || date().isValid();
}

void TDateEdit::setButtons(bool clear, bool today)
{
    // Each action is created on its first request and afterwards just shown or hidden, so repeated
    // calls add no duplicates.
    if (clear && !m_clear) {
        m_clear = addAction(style()->standardIcon(QStyle::SP_LineEditClearButton), QLineEdit::TrailingPosition);
        m_clear->setObjectName(QStringLiteral("clearButton"));
        m_clear->setToolTip(QStringLiteral("Limpar"));
        connect(m_clear, &QAction::triggered, this, [this] { setText(QString()); });
    }
    if (today && !m_today) {
        m_today = addAction(style()->standardIcon(QStyle::SP_ArrowDown), QLineEdit::TrailingPosition);
        m_today->setObjectName(QStringLiteral("todayButton"));
        m_today->setToolTip(QStringLiteral("Hoje"));
        // The source is looked up at the click, so it may be set after the button exists.
        connect(m_today, &QAction::triggered, this,
                [this] { setDate(m_todaySource ? m_todaySource() : QDate::currentDate()); });
    }
    if (m_clear)
        m_clear->setVisible(clear);
    if (m_today)
        m_today->setVisible(today);
}

void TDateEdit::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    if (m_leave.focusIn(event))
        emit entered();
}

void TDateEdit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    if (m_leave.focusOut(event))
        emit exited();
}

} // namespace ardel
