/*
 * Builds a dialog from two stacked parts: a tool-bar strip and, below it, a client area that takes
 * the remaining height. The constructor keeps the strip's row layout, and insertToolBarWidget()
 * later inserts into that same row, relying on the separator added here.
 */
#include "forms/global_form5.h"

#include "forms/toolbar_kit.h"

#include <QFont>
#include <QFrame>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace ardel {

TF_Global_Form5::TF_Global_Form5(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("F_Global_Form5"));
    setWindowTitle(QStringLiteral("<Inserir um Título>"));
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
    resize(398, 210);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    const toolbar::Strip strip = toolbar::makeStrip(this, QStringLiteral("ToolBar1"));
    Panel_ToolBar = strip.panel;
    Panel_TopToolBar = strip.topMargin;
    ToolBar1 = strip.bar;
    m_toolLayout = strip.row;
    Bevel_Panel = strip.bevel;
    outer->addWidget(Panel_ToolBar);

    Panel_Separator_1 = new QFrame(ToolBar1);
    Panel_Separator_1->setObjectName(QStringLiteral("Panel_Separator_1"));
    Panel_Separator_1->setFixedWidth(1);
    toolbar::paintWhite(Panel_Separator_1);
    toolbar::addToStrip(strip, Panel_Separator_1);

    m_client = new QWidget(this);
    m_client->setObjectName(QStringLiteral("clientArea"));
    outer->addWidget(m_client, 1);
}

// Out-of-range positions become an append. With five items in the row the limit is 3, so -1 and 7
// both insert at 3, just left of the separator.
void TF_Global_Form5::insertToolBarWidget(int index, QWidget *w)
{
    w->setParent(ToolBar1);
    // Items before the separator panel and the closing stretch.
    const int fixedTail = 2;
    const int count = m_toolLayout->count() - fixedTail;
    if (index < 0 || index > count)
        index = count;
    m_toolLayout->insertWidget(index, w);
}

} // namespace ardel
