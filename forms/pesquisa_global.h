#pragma once

#include "forms/pesquisa_base.h"

#include <QVector>

class QLabel;

namespace ardel {

// Lookup over a statement the caller loads into Query itself. With
// WordSearch the statement compares the named parameter :WordSearch (for
// instance with LIKE on an upper-cased column) and the search box fills it.
class TF_PesquisaGlobal : public pesquisa::PesquisaBase
{
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal(QWidget *parent = nullptr);

    int ResultField = 1;
    bool WordSearch = false;

    // Value of column ResultField (1-based) of the confirmed row, every
    // column of it kept for GetResults; null on cancel (GetResults untouched).
    QVariant Open();
    // Column index (1-based) of the row last confirmed; null out of range.
    QVariant GetResults(int indice) const;

    QWidget *Panel1 = nullptr;
    QLabel *Label1 = nullptr;
    QRadioButton *RadioButton1 = nullptr;
    QRadioButton *RadioButton2 = nullptr;
    QRadioButton *RadioButton3 = nullptr;
    QToolButton *B_Pesquisa = nullptr;
    QAction *Pesquisar2 = nullptr;

    void B_PesquisaClick();
    void Pesquisar2Click();
    // Orders by the clicked column, toggling ascending and descending.
    void OrdenaColuna(QTableView *grade, int coluna);

protected:
    void showEvent(QShowEvent *e) override;
    void Word_SearchKeyDown() override;
    void FormShow();

private:
    QString padrao() const;
    QVector<QVariant> Results;
};

} // namespace ardel
