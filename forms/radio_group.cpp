/*
 * Keeps one choice among radio buttons set out in a grid and reports the changes made to it by a
 * click or by code. A click comes through the button group to chosen(), while code goes through
 * setItemIndex(); both store the index, move the tab stop and end in change(). m_index is the
 * answer callers see, so it is updated before the handler runs.
 */
#include "forms/radio_group.h"

#include "session/guard.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QRadioButton>

namespace ardel {

TRadioGroup::TRadioGroup(QWidget *parent) : QFrame(parent)
{
    m_grid = new QGridLayout(this);
    m_grid->setContentsMargins(4, 2, 4, 2);
    m_grid->setHorizontalSpacing(8);
    m_grid->setVerticalSpacing(2);
    m_group = new QButtonGroup(this);
    m_group->setExclusive(true);
    connect(m_group, &QButtonGroup::idToggled, this, [this](int id, bool on) {
        if (on)
            chosen(id);
    });
}

// Replaces the whole list and drops the choice without running the change handler. Button ids
// equal positions in m_buttons, which is what lets chosen() treat an id as an index.
void TRadioGroup::setItems(const QStringList &items)
{
    for (QRadioButton *b : std::as_const(m_buttons)) {
        m_group->removeButton(b);
        delete b;
    }
    m_buttons.clear();
    m_index = -1;
    for (int i = 0; i < items.size(); ++i) {
        auto *b = new QRadioButton(items.at(i), this);
        b->setObjectName(objectName() + QStringLiteral("_%1").arg(i));
        m_group->addButton(b, i);
        m_buttons << b;
    }
    layoutButtons();
    tabStops();
}

QStringList TRadioGroup::items() const
{
    QStringList out;
    for (const QRadioButton *b : m_buttons)
        out << b->text();
    return out;
}

void TRadioGroup::setColumns(int columns)
{
    m_columns = std::max(1, columns);
    layoutButtons();
}

void TRadioGroup::tabStops()
{
    // Tab reaches the group once, at its chosen item; the arrows move
    // between the items.
    for (int i = 0; i < m_buttons.size(); ++i) {
        const bool stop = i == m_index || (m_index < 0 && i == 0);
        m_buttons.at(i)->setFocusPolicy(stop ? Qt::StrongFocus : Qt::ClickFocus);
    }
}

void TRadioGroup::layoutButtons()
{
    for (QRadioButton *b : std::as_const(m_buttons))
        m_grid->removeWidget(b);
    const int n = int(m_buttons.size());
    // Rounds up, so the last column may stay short: 5 items in 2 columns give (5 + 2 - 1) / 2 = 3
    // rows, and item 3 lands in row 0, column 1.
    const int rows = (n + m_columns - 1) / m_columns;
    for (int i = 0; i < n; ++i)
        m_grid->addWidget(m_buttons.at(i), rows ? i % rows : 0, rows ? i / rows : 0);
}

int TRadioGroup::itemIndex() const
{
    return m_index;
}

QRadioButton *TRadioGroup::button(int index) const
{
    return m_buttons.value(index);
}

void TRadioGroup::setItemIndex(int index)
{
    if (index == m_index)
        return;
    if (index < 0 || index >= m_buttons.size()) {
        // An exclusive group refuses to uncheck its checked button, so exclusivity is lifted for
        // the moment.
        m_group->setExclusive(false);
        if (QAbstractButton *b = m_group->checkedButton())
            b->setChecked(false);
        m_group->setExclusive(true);
        m_index = -1;
        tabStops();
        change();
        return;
    }
    // Set from code: the handler's exceptions reach the caller.
    m_settingIndex = true;
    // Checking the button fires idToggled at once; the flag makes chosen() ignore it, so change()
    // runs once, unguarded, below.
    m_buttons.at(index)->setChecked(true);
    m_settingIndex = false;
    m_index = index;
    tabStops();
    change();
}

void TRadioGroup::chosen(int index)
{
    if (m_settingIndex || index == m_index)
        return;
    m_index = index;
    tabStops();
    guarded(this, [&] { change(); });
}

void TRadioGroup::change()
{
    emit changed();
    if (m_onChange)
        m_onChange();
}

} // namespace ardel
