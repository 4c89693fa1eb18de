#pragma once

#include <QDialog>

class QFrame;
class QWidget;
class QHBoxLayout;

namespace ardel {

// The white tool-bar strip at the top of the module's ordinary windows (the
// house strip of forms/toolbar_kit.h). Descendants put their buttons into
// ToolBar1 with insertToolBarWidget().
class TF_Global_Form5 : public QDialog
{
    Q_OBJECT
public:
    explicit TF_Global_Form5(QWidget *parent = nullptr);

    QFrame *Panel_ToolBar = nullptr;
    QFrame *Panel_TopToolBar = nullptr;
    QWidget *ToolBar1 = nullptr;
    QFrame *Bevel_Panel = nullptr;
    QFrame *Panel_Separator_1 = nullptr;

    // Area below the tool bar where descendants lay out their controls.
    QWidget *clientArea() const { return m_client; }

protected:
    // Inserts a tool-bar item at a position (counted among the items already
    // there); -1 appends. The separator panel stays last.
    void insertToolBarWidget(int index, QWidget *w);

private:
    QHBoxLayout *m_toolLayout = nullptr;
    QWidget *m_client = nullptr;
};

} // namespace ardel
