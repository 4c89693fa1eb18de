#pragma once

#include "forms/leave_tracker.h"

#include <QLineEdit>

#include <functional>

class QKeyEvent;

namespace ardel {

// Single-line edit for a number. Focused, it shows the plain number and
// filters the keys typed; unfocused, it paints the number itself with a fixed
// count of decimals and, optionally, thousands separators. The decimal
// separator is the one of the process's default QLocale.
//
// Events: entered() is OnEnter. The leave check is the range check, then the
// exit handler given to setOnExit (OnExit), under the leave rules of
// forms/leave_tracker.h: a failed check aborts the leave (abortLeave).
// exited() follows a completed leave. keyDown() runs before the key filter; a
// handler that accepts the event consumes the key.
class TNumEdit : public QLineEdit
{
    Q_OBJECT
    Q_PROPERTY(double Value READ value WRITE setValue)
    Q_PROPERTY(int Decimals READ decimals WRITE setDecimals)
    Q_PROPERTY(bool ShowSeparator READ showSeparator WRITE setShowSeparator)
    Q_PROPERTY(double MinValue READ minValue WRITE setMinValue)
    Q_PROPERTY(double MaxValue READ maxValue WRITE setMaxValue)

public:
    explicit TNumEdit(QWidget *parent = nullptr);

    double value() const;
    void setValue(double v);

    int decimals() const { return m_decimals; }
    void setDecimals(int d);

    Qt::Alignment alignment() const { return QLineEdit::alignment(); }
    void setAlignment(Qt::Alignment a);

    bool showSeparator() const { return m_showSeparator; }
    void setShowSeparator(bool on);

    double minValue() const { return m_min; }
    void setMinValue(double v) { m_min = v; }
    double maxValue() const { return m_max; }
    void setMaxValue(double v) { m_max = v; }

    // The value in plain fixed-point notation (what the control shows while
    // it is being edited) and as painted without the focus.
    QString editText() const;
    QString paintedText() const;

    static QString decimalSeparator();

    void setOnExit(std::function<void()> handler) { m_onExit = std::move(handler); }

signals:
    void entered();
    void exited();
    // Raised instead of the beep when the leave check finds the value out of
    // [MinValue, MaxValue].
    void outOfRange();
    void keyDown(QKeyEvent *event);

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;

    // A refused key. Virtual so that a test can hear it.
    virtual void beep();

private:
    QString formatted(bool separators) const;
    bool wholeTextSelected() const;
    bool insertTyped(const QString &s);
    void filterCharacter(QChar key, QKeyEvent *event);
    void checkLeave();

    std::function<void()> m_onExit;
    LeaveTracker m_leave{this};
    int m_decimals = 2;
    bool m_showSeparator = true;
    double m_min = 0;
    double m_max = 0;
    bool m_outOfRange = false;    // the range check refused the leave
    bool m_selectOnClick = false; // focus came from a click
};

} // namespace ardel
