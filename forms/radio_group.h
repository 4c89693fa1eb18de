#pragma once

#include <QFrame>
#include <QStringList>

#include <functional>

class QButtonGroup;
class QGridLayout;
class QRadioButton;

namespace ardel {

// Radio buttons laid out in columns, one of them chosen. The change handler
// runs whenever the chosen item changes, by the user or by setItemIndex; a
// form's code may also run it itself (change()), as at show. Exceptions
// from a change the user made go to the module's hook. Tab stops at the
// chosen item only.
class TRadioGroup : public QFrame
{
    Q_OBJECT
public:
    explicit TRadioGroup(QWidget *parent = nullptr);

    void setItems(const QStringList &items);
    QStringList items() const;
    // Items fill the rows of one column, then the next.
    void setColumns(int columns);
    int columns() const { return m_columns; }

    // -1 when none is chosen.
    int itemIndex() const;
    void setItemIndex(int index);
    QRadioButton *button(int index) const;

    void setOnChange(std::function<void()> handler) { m_onChange = std::move(handler); }
    // Runs the change handler; exceptions reach the caller.
    void change();

signals:
    void changed();

private:
    void layoutButtons();
    void tabStops();
    void chosen(int index);

    QGridLayout *m_grid;
    QButtonGroup *m_group;
    QList<QRadioButton *> m_buttons;
    int m_columns = 1;
    int m_index = -1;
    bool m_settingIndex = false;
    std::function<void()> m_onChange;
};

} // namespace ardel
