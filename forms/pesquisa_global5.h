#pragma once

#include "forms/pesquisa_base.h"

class QFrame;
class QWidget;

namespace ardel {

// Single-selection lookup over the caller's statement, searchable by any of
// its columns and orderable by a title click.
class TF_PesquisaGlobal5 : public pesquisa::PesquisaQuadro
{
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal5(QWidget *parent = nullptr);

    // The value of column ResultField (1-based, over every output column) of
    // the confirmed row; null when the user cancels. A failing statement
    // raises and the dialog is not shown.
    QVariant Open(const QString &SQL, int ResultField, int DefaultField, int DefaultOperator,
                  pgStyle Style, const QString &OrderField = {});
    // The same for a statement with named parameters of its own (":nome"):
    // Parametros binds them, and they stay bound through every search and
    // title click of this use. A name the statement lacks, the name
    // valor_pesquisa or a text holding NUL raise before the dialog shows
    // (see pesquisa::vincula).
    QVariant Open(const QString &SQL, const pesquisa::Vinculos &Parametros, int ResultField, int DefaultField,
                  int DefaultOperator, pgStyle Style, const QString &OrderField = {});

    QToolButton *B_Localiza = nullptr;
    QWidget *Panel1 = nullptr;
    QWidget *Panel_ToolBar = nullptr;

    void B_LocalizaClick();
    void Localizar1Click();
    void Pesquisar1Click();
    void DBGrid1TitleClick(int coluna);
    void Word_SearchChange();

protected:
    void showEvent(QShowEvent *e) override;
    void QueryAfterOpen() override;
    void Word_SearchKeyDown() override;
    void FormShow();
};

} // namespace ardel
