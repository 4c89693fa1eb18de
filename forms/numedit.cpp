#include "forms/numedit.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOptionFrame>

#include <algorithm>
#include <cmath>

namespace ardel {
namespace {

// QLineEdit keeps this much space between its contents rectangle and the text.
constexpr int kLineEditHMargin = 2;

constexpr QChar kBackspace(0x08);
constexpr QChar kCtrlC(0x03);
constexpr QChar kCtrlV(0x16);
constexpr QChar kCtrlX(0x18);
constexpr QChar kCtrlBackspace(0x7f);

bool isAsciiDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// The character a key press types, as a Windows edit would receive it; null
// for keys that type nothing (navigation, Delete, function keys, Enter, Tab,
// Esc), which the plain edit handles or passes on.
QChar typedCharacter(const QKeyEvent *e)
{
    const auto mods = e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (e->key() == Qt::Key_Backspace) {
        if (mods == Qt::NoModifier)
            return kBackspace;
        return mods == Qt::ControlModifier ? kCtrlBackspace : QChar();
    }
    if (mods == Qt::ControlModifier) {
        if (e->key() >= Qt::Key_A && e->key() <= Qt::Key_Z)
            return QChar(char16_t(e->key() - Qt::Key_A + 1));
        return {};
    }
    if (mods != Qt::NoModifier)
        return {};
    const QString t = e->text();
    if (t.size() == 1 && t.at(0).isPrint())
        return t.at(0);
    return {};
}

} // namespace

TNumEdit::TNumEdit(QWidget *parent) : QLineEdit(parent)
{
    QLineEdit::setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Composed input would bypass the key filter.
    setAttribute(Qt::WA_InputMethodEnabled, false);
    m_leave.setOnExit([this] { checkLeave(); });
}

QString TNumEdit::decimalSeparator() { return QLocale().decimalPoint(); }

double TNumEdit::value() const
{
    const QString t = text();
    // A control dropped on a form carries its own name as text.
    if (!objectName().isEmpty() && t == objectName())
        return 0;
    const QString sep = decimalSeparator();
    QString digits = QStringLiteral("0");
    bool sepSeen = false;
    for (qsizetype i = 0; i < t.size();) {
        if (isAsciiDigit(t.at(i))) {
            digits += t.at(i);
            ++i;
        } else if (!sepSeen && !sep.isEmpty() && QStringView(t).mid(i).startsWith(sep)) {
            digits += QLatin1Char('.');
            sepSeen = true;
            i += sep.size();
        } else {
            ++i;
        }
    }
    if (digits.endsWith(QLatin1Char('.')))
        digits += QLatin1Char('0');
    double v = digits.toDouble();
    if (digits != QLatin1String("0") && t.startsWith(QLatin1Char('-')))
        v = -v;
    return v == 0 ? 0.0 : v; // never a negative zero
}

QString TNumEdit::formatted(bool separators) const
{
    double v = value();
    QString plain = QString::number(std::fabs(v), 'f', m_decimals);
    if (plain.startsWith(QLatin1String("inf")) || plain.startsWith(QLatin1String("nan")))
        plain = QStringLiteral("0");
    QString intPart = plain;
    QString fracPart;
    const qsizetype dot = plain.indexOf(QLatin1Char('.'));
    if (dot >= 0) {
        intPart = plain.left(dot);
        fracPart = plain.mid(dot + 1);
    }
    if (separators) {
        const QString group = QLocale().groupSeparator();
        for (qsizetype i = intPart.size() - 3; i > 0; i -= 3)
            intPart.insert(i, group);
    }
    // Rounding may turn a tiny negative into zero: no "-0,00".
    const bool negative = v < 0 && plain.contains(QRegularExpression(QStringLiteral("[1-9]")));
    QString out = negative ? QStringLiteral("-") : QString();
    out += intPart;
    if (!fracPart.isEmpty())
        out += decimalSeparator() + fracPart;
    return out;
}

QString TNumEdit::editText() const { return formatted(false); }
QString TNumEdit::paintedText() const { return formatted(m_showSeparator); }

void TNumEdit::setValue(double v)
{
    QString plain = QString::number(std::fabs(v), 'f', m_decimals);
    const qsizetype dot = plain.indexOf(QLatin1Char('.'));
    if (dot >= 0)
        plain.replace(dot, 1, decimalSeparator());
    if (v < 0 && plain.contains(QRegularExpression(QStringLiteral("[1-9]"))))
        plain.prepend(QLatin1Char('-'));
    setText(plain);
    if (hasFocus())
        selectAll();
    update();
}

void TNumEdit::setDecimals(int d)
{
    const double v = value();
    m_decimals = std::clamp(d, 0, 255);
    setValue(v);
}

void TNumEdit::setAlignment(Qt::Alignment a)
{
    if (a == QLineEdit::alignment())
        return;
    QLineEdit::setAlignment(a);
    if (hasFocus())
        selectAll();
    update();
}

void TNumEdit::setShowSeparator(bool on)
{
    if (on == m_showSeparator)
        return;
    m_showSeparator = on;
    update();
}

bool TNumEdit::wholeTextSelected() const { return selectedText().size() == text().size(); }

void TNumEdit::beep() { QApplication::beep(); }

// Types s at the caret (over the selection) unless the result would run past
// the visible width: the edit does not scroll sideways.
bool TNumEdit::insertTyped(const QString &s)
{
    QString t = text();
    if (hasSelectedText())
        t.replace(selectionStart(), selectedText().size(), s);
    else
        t.insert(cursorPosition(), s);
    QStyleOptionFrame opt;
    initStyleOption(&opt);
    const QRect r = style()->subElementRect(QStyle::SE_LineEditContents, &opt, this).marginsRemoved(textMargins());
    const int room = r.width() - 2 * kLineEditHMargin - 1;
    if (fontMetrics().horizontalAdvance(t) > room) {
        beep();
        return false;
    }
    insert(s);
    return true;
}

bool TNumEdit::event(QEvent *event)
{
    // Control characters that the filter refuses anyway (Ctrl+Z, Ctrl+A...)
    // are left to the window's shortcuts instead of the edit's own.
    if (event->type() == QEvent::ShortcutOverride) {
        const QChar ch = typedCharacter(static_cast<QKeyEvent *>(event));
        if (!ch.isNull() && ch.unicode() < 0x20 && ch != kBackspace && ch != kCtrlC && ch != kCtrlV && ch != kCtrlX) {
            event->ignore();
            return true;
        }
    }
    return QLineEdit::event(event);
}

void TNumEdit::keyPressEvent(QKeyEvent *event)
{
    event->ignore();
    emit keyDown(event);
    if (event->isAccepted())
        return;
    event->accept();
    const QChar ch = typedCharacter(event);
    if (ch.isNull() || isReadOnly()) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    filterCharacter(ch, event);
}

void TNumEdit::filterCharacter(QChar ch, QKeyEvent *event)
{
    const QString sep = decimalSeparator();
    const bool isDigit = isAsciiDigit(ch);
    const bool isSep = ch == QLatin1Char(',') || ch == QLatin1Char('.') || QString(ch) == sep;
    const bool isMinus = ch == QLatin1Char('-');
    const bool isBack = ch == kBackspace;
    const bool isClip = ch == kCtrlC || ch == kCtrlV || ch == kCtrlX;
    if (!(isDigit || isSep || isMinus || isBack || isClip)) {
        beep();
        return;
    }
    // Nothing goes in front of the sign.
    if (!isMinus && !hasSelectedText() && cursorPosition() == 0 && value() < 0)
        return;
    if (isSep && m_decimals == 0) {
        beep();
        return;
    }
    const bool whole = wholeTextSelected();

    if (isMinus && !whole) {
        const double v = value();
        QString t = text();
        const int caret = hasSelectedText() ? selectionStart() : cursorPosition();
        const int fromEnd = int(t.size()) - caret;
        if (v > 0)
            t.prepend(QLatin1Char('-'));
        else if (v < 0)
            t.remove(0, 1);
        else
            return;
        setText(t);
        setCursorPosition(std::max(0, int(t.size()) - fromEnd));
        return;
    }

    if (isSep && !whole) {
        const qsizetype at = text().indexOf(sep);
        if (at >= 0) {
            setCursorPosition(int(at + sep.size()));
            return;
        }
        if (hasSelectedText())
            del();
        QString t = text();
        const int caret = cursorPosition();
        if (t.size() - caret > m_decimals) {
            t.truncate(caret + m_decimals);
            setText(t);
            setCursorPosition(caret);
        }
        insertTyped(sep);
        return;
    }

    if (isSep || isMinus) { // the whole text is selected: the key replaces it
        insertTyped(isSep ? sep : QStringLiteral("-"));
        return;
    }

    // A digit typed into a full decimal part pushes the last decimal out; at
    // the end of the text it is refused. Backspace and the clipboard keys
    // neither push out nor are refused: they must not lose a decimal.
    if (isDigit && !hasSelectedText()) {
        QString t = text();
        const qsizetype at = t.indexOf(sep);
        const int caret = cursorPosition();
        if (at >= 0 && caret >= at + sep.size() && t.size() - (at + sep.size()) >= m_decimals) {
            if (caret >= t.size()) {
                beep();
                return;
            }
            t.chop(1);
            setText(t);
            setCursorPosition(caret);
        }
    }

    if (isDigit) {
        insertTyped(QString(ch));
    } else if (isBack) {
        QLineEdit::keyPressEvent(event);
    } else if (ch == kCtrlC) {
        copy();
    } else if (ch == kCtrlX) {
        cut();
    } else if (ch == kCtrlV) {
        paste();
    }
}

void TNumEdit::focusInEvent(QFocusEvent *event)
{
    // Asked before the base class so that the plain number is in place when
    // the edit starts.
    const bool takenBack = m_leave.takingFocusBack();
    const bool entering = m_leave.focusIn(event);
    if (entering)
        setText(editText());
    QLineEdit::focusInEvent(event);
    if (entering) {
        emit entered();
        if (hasFocus()) {
            selectAll();
            m_selectOnClick = event->reason() == Qt::MouseFocusReason;
        }
    } else if (takenBack && hasFocus()) {
        selectAll();
    }
}

// The range first, then the caller's exit handler.
void TNumEdit::checkLeave()
{
    const double v = value();
    if (!(m_min == 0 && m_max == 0) && (v < m_min || v > m_max)) {
        // Focus first, so that a message shown by the handler returns to it.
        m_outOfRange = true;
        abortLeave(this);
        return;
    }
    if (m_onExit)
        m_onExit();
}

void TNumEdit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    m_selectOnClick = false;
    update();
    m_outOfRange = false;
    const bool left = m_leave.focusOut(event);
    if (m_outOfRange) {
        m_outOfRange = false;
        if (isSignalConnected(QMetaMethod::fromSignal(&TNumEdit::outOfRange)))
            emit outOfRange();
        else
            beep();
        return;
    }
    if (left)
        emit exited();
}

void TNumEdit::mousePressEvent(QMouseEvent *event)
{
    QLineEdit::mousePressEvent(event);
    if (m_selectOnClick && event->button() == Qt::LeftButton)
        selectAll();
    m_selectOnClick = false;
}

void TNumEdit::inputMethodEvent(QInputMethodEvent *event) { event->ignore(); }

void TNumEdit::paintEvent(QPaintEvent *event)
{
    if (hasFocus()) {
        QLineEdit::paintEvent(event);
        return;
    }
    QPainter p(this);
    QStyleOptionFrame opt;
    initStyleOption(&opt);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &opt, &p, this);
    QRect r = style()->subElementRect(QStyle::SE_LineEditContents, &opt, this).marginsRemoved(textMargins());
    r.adjust(kLineEditHMargin, 0, -kLineEditHMargin, 0);
    p.setClipRect(r);
    p.setFont(font());
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
    const Qt::Alignment h = QLineEdit::alignment() & Qt::AlignHorizontal_Mask;
    p.drawText(r, int(h | Qt::AlignVCenter), paintedText());
}

} // namespace ardel
