#pragma once

#include "forms/pesquisa_base.h"

namespace ardel {

// Single-selection lookup like TF_PesquisaGlobal5, with its search button in
// the search panel, "Contendo" first in the comparison list and no automatic
// confirmation of a single match.
class TF_PesquisaGlobal2 : public pesquisa::PesquisaQuadro
{
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal2(QWidget *parent = nullptr);

    // The value of column ResultField (1-based) of the confirmed row; null on
    // cancel. A failing statement raises and the dialog is not shown.
    QVariant Open(const QString &SQL, int ResultField, int DefaultField, int DefaultOperator,
                  pgStyle Style);

    QToolButton *B_Pesquisa = nullptr;
    QWidget *Panel1 = nullptr;

    void B_PesquisaClick();
    void Localizar1Click();
    void DBGrid1TitleClick(int coluna);

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *obj, QEvent *ev) override;
    void Word_SearchKeyDown() override;
    void FormShow();
};

} // namespace ardel
