#pragma once

#include "forms/global_form5.h"

class QAction;
class QMenu;
class QToolButton;

namespace ardel {

// Close button, Esc to close, Enter to move to the next field.
class TF_Single_Form5 : public TF_Global_Form5
{
    Q_OBJECT
public:
    explicit TF_Single_Form5(QWidget *parent = nullptr);
    ~TF_Single_Form5() override;

    QToolButton *B_Sair = nullptr;
    QMenu *PopupMenu3 = nullptr;
    QAction *Sair1 = nullptr;

public slots:
    void B_SairClick();
    void Sair1Click();

protected:
    // Descendants that override these call the inherited one first.
    virtual void FormCreate();
    virtual void FormShow();
    virtual void FormDestroy();
    // Enter handling; key is the typed character, set to 0 to swallow it.
    virtual void FormKeyPress(QObject *sender, QChar &key);

    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool m_destroyed = false;
};

} // namespace ardel
