#pragma once

#include <QLineEdit>

#include <functional>

class QKeyEvent;

namespace ardel {

// Single-line edit for a number. Focused, it shows the plain number and
// filters the keys typed; unfocused, it paints the number itself with a fixed
// count of decimals and, optionally, thousands separators. The decimal
// separator is the one of the process's default QLocale.
//
// Events: entered() is OnEnter. The leave check is the exit handler given to
// setOnExit (OnExit): when it throws, the exception goes to the module's hook
// (the silent abort shows nothing) and the leave is aborted (abortLeave below),
// as it is when the range check fails. exited() follows a completed leave. keyDown() runs before the key filter; a handler that
// accepts the event consumes the key.
// A leave check that fails calls abortLeave on its field: the field takes the
// focus back and an action that forced the leave (the print form's guard,
// which clears the focus first) stops. A field that only takes the focus back
// does not stop the action.
void abortLeave(QWidget *field);
bool leaveAborted(const QWidget *field);
void resetLeaveAborted(QWidget *field);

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
    void takeFocusBack();

    std::function<void()> m_onExit;
    int m_decimals = 2;
    bool m_showSeparator = true;
    double m_min = 0;
    double m_max = 0;
    bool m_entered = false;       // entering step done, leave step pending
    bool m_refocusing = false;    // focus taken back after a failed leave
    bool m_leaving = false;       // the exit handler is running
    bool m_selectOnClick = false; // focus came from a click
};

} // namespace ardel
