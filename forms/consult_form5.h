#pragma once

#include "forms/single_form5.h"

#include <QStringList>

class QFrame;
class QPrintDialog;
class QTableView;

namespace ardel {

// Rewrites a consult statement so that it ends in an ordering by one result
// column: everything from the last "/* Clausula ORDER BY */" line on is
// replaced (a marker on the first line counts as none, and then
// "/* Clausula WHERE */" is appended first). The name is quoted as an
// identifier, so it must match the result column exactly.
void orderStatementBy(QStringList &lines, const QString &fieldName);

// A query window: locate, details, print and chart buttons, and ordering of
// a data grid by a click on a column title.
class TF_Consult_Form5 : public TF_Single_Form5
{
    Q_OBJECT
public:
    explicit TF_Consult_Form5(QWidget *parent = nullptr);

    QFrame *ToolButton1 = nullptr; // divider
    QToolButton *b_detalhe = nullptr;
    QToolButton *b_grafico = nullptr;
    QToolButton *b_imprime = nullptr;
    QPrintDialog *PrintDialog1() ;
    QToolButton *B_Localiza = nullptr;

public slots:
    // Descendants that override it call this one first.
    virtual void B_LocalizaClick();
    // Orders the grid's query by the clicked column. The grid's model must be
    // a QueryTableModel. Bind it to a grid with bindTitleClick().
    void CliqueTitulo(QTableView *grid, int column);

protected:
    void bindTitleClick(QTableView *grid);

private:
    QPrintDialog *m_printDialog = nullptr;
};

} // namespace ardel
