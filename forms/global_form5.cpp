#include "global_form5.h"

#include <QFont>
#include <QFrame>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace ardel {
namespace {

void paintWhite(QWidget *w)
{
    w->setAutoFillBackground(true);
    QPalette p = w->palette();
    p.setColor(QPalette::Window, Qt::white);
    w->setPalette(p);
}

} // namespace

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

    Panel_ToolBar = new QFrame(this);
    Panel_ToolBar->setObjectName(QStringLiteral("Panel_ToolBar"));
    Panel_ToolBar->setFixedHeight(37);
    Panel_ToolBar->setFrameShape(QFrame::NoFrame);
    paintWhite(Panel_ToolBar);
    outer->addWidget(Panel_ToolBar);

    auto *bar = new QVBoxLayout(Panel_ToolBar);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->setSpacing(0);

    Panel_TopToolBar = new QFrame(Panel_ToolBar);
    Panel_TopToolBar->setObjectName(QStringLiteral("Panel_TopToolBar"));
    Panel_TopToolBar->setFixedHeight(5);
    paintWhite(Panel_TopToolBar);
    bar->addWidget(Panel_TopToolBar);

    ToolBar1 = new QWidget(Panel_ToolBar);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setFixedHeight(29);
    paintWhite(ToolBar1);
    bar->addWidget(ToolBar1);
    m_toolLayout = new QHBoxLayout(ToolBar1);
    m_toolLayout->setContentsMargins(0, 0, 0, 0);
    m_toolLayout->setSpacing(0);

    Panel_Separator_1 = new QFrame(ToolBar1);
    Panel_Separator_1->setObjectName(QStringLiteral("Panel_Separator_1"));
    Panel_Separator_1->setFixedSize(1, 26);
    paintWhite(Panel_Separator_1);
    m_toolLayout->addWidget(Panel_Separator_1);
    m_toolLayout->addStretch(1);

    Bevel_Panel = new QFrame(Panel_ToolBar);
    Bevel_Panel->setObjectName(QStringLiteral("Bevel_Panel"));
    Bevel_Panel->setFrameShape(QFrame::HLine);
    Bevel_Panel->setFrameShadow(QFrame::Sunken);
    Bevel_Panel->setFixedHeight(3);
    bar->addWidget(Bevel_Panel);

    m_client = new QWidget(this);
    m_client->setObjectName(QStringLiteral("clientArea"));
    outer->addWidget(m_client, 1);
}

void TF_Global_Form5::insertToolBarWidget(int index, QWidget *w)
{
    w->setParent(ToolBar1);
    // Items before the separator panel and the stretch.
    const int fixedTail = 2;
    const int count = m_toolLayout->count() - fixedTail;
    if (index < 0 || index > count)
        index = count;
    m_toolLayout->insertWidget(index, w);
}

} // namespace ardel
