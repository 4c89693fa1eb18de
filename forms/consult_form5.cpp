/*
 * Base window for queries shown in a grid: it builds the toolbar and lets a click on a column
 * title sort the result. A descendant hands its grid to bindTitleClick; from then on a click
 * reaches CliqueTitulo, which has orderStatementBy rewrite the statement's ending, reopens the
 * query and refreshes the model. Two marker comments inside the SQL text let a later click find
 * and replace the previous ORDER BY.
 */
#include "forms/consult_form5.h"

#include "session/guard.h"
#include "forms/query_grid_model.h"
#include "forms/toolbar_kit.h"
#include "session/db/query.h"

#include <QApplication>
#include <QFrame>
#include <QHeaderView>
#include <QPrintDialog>
#include <QStyle>
#include <QTableView>
#include <QToolButton>

namespace ardel {

namespace {
const QString kOrderMarker = QStringLiteral("/* Clausula ORDER BY */");
const QString kWhereMarker = QStringLiteral("/* Clausula WHERE */");

// Restores the cursor however the title click ends.
struct WaitCursor
{
    // Qt keeps override cursors on a stack, so each set needs exactly one restore; tying the pair
    // to a scope ensures that.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};
} // namespace

void orderStatementBy(QStringList &lines, const QString &fieldName)
{
    // Index 0 doubles as "not found": a marker on the first line is ignored.
    int last = 0;
    for (int i = 0; i < lines.size(); ++i)
        if (lines[i].contains(kOrderMarker))
            last = i;
    if (last != 0)
        lines.erase(lines.begin() + last, lines.end());
    else
        lines.append(kWhereMarker);
    lines.append(kOrderMarker);
    QString quoted = fieldName;
    // A quote inside a quoted SQL name is written twice: a"b becomes "a""b".
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    lines.append(QStringLiteral("ORDER BY \"") + quoted + QLatin1Char('"'));
}

TF_Consult_Form5::TF_Consult_Form5(QWidget *parent)
    : TF_Single_Form5(parent)
{
    setObjectName(QStringLiteral("F_Consult_Form5"));
    setWindowFlags(Qt::Window | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    B_Sair->setToolTip(QStringLiteral("Fechar a janela"));

    ToolButton1 = toolbar::makeDivider(ToolBar1, QStringLiteral("ToolButton1"));

    b_detalhe = toolbar::makeButton(ToolBar1, QStringLiteral("b_detalhe"), QStringLiteral("&Detalhes"),
                                    QStringLiteral("Exibir detalhes do item selecionado"),
                                    QStyle::SP_FileDialogDetailedView);
    b_grafico = toolbar::makeButton(ToolBar1, QStringLiteral("b_grafico"), QStringLiteral("&Gráfico"),
                                    QStringLiteral("Exibir o gráfico da consulta"), QStyle::SP_FileDialogInfoView);
    b_grafico->setVisible(false);
    b_imprime = toolbar::makeButton(ToolBar1, QStringLiteral("b_imprime"), QStringLiteral("&Imprime"),
                                    QStringLiteral("Imprimir os dados da consulta"), QStyle::SP_DialogSaveButton);
    B_Localiza = toolbar::makeButton(ToolBar1, QStringLiteral("B_Localiza"), QStringLiteral("&Localizar"), QString(),
                                     QStyle::SP_FileDialogContentsView);
    // Its hint follows the window's setting, which is off.
    B_Localiza->setProperty("hintText", QStringLiteral("Localiza um registro"));

    // Left to right: Sair, divider, Localizar, Detalhes, Imprime, Gráfico.
    insertToolBarWidget(1, ToolButton1);
    insertToolBarWidget(2, B_Localiza);
    insertToolBarWidget(3, b_detalhe);
    insertToolBarWidget(4, b_imprime);
    insertToolBarWidget(5, b_grafico);

    // Only B_Localiza is connected here; the details, chart and print buttons get no handler in
    // this constructor.
    connect(B_Localiza, &QToolButton::clicked, this, [this] { guarded(this, [this] { B_LocalizaClick(); }); });
}

QPrintDialog *TF_Consult_Form5::PrintDialog1()
{
    // Created on first use and then reused; as a child of the form it is destroyed with it.
    if (!m_printDialog)
        m_printDialog = new QPrintDialog(this);
    return m_printDialog;
}

void TF_Consult_Form5::B_LocalizaClick()
{
    // Finishing the pending edit runs its leave handler before a descendant
    // reads the values.
    if (QWidget *w = focusWidget())
        w->clearFocus();
}

void TF_Consult_Form5::CliqueTitulo(QTableView *grid, int column)
{
    WaitCursor wait;
    auto *model = qobject_cast<QueryGridModel *>(grid->model());
    if (!model)
        return;
    db::Query &q = model->query();
    const QString field = model->fieldName(column);
    QStringList lines = q.sql();
    orderStatementBy(lines, field);
    q.setSql(lines.join(QLatin1Char('\n')));
    // The model is refreshed on failure too, so the grid reflects the query's state after the
    // failed open instead of the earlier rows. The new statement stays set, and the next click
    // replaces its clause.
    try {
        q.open();
    } catch (...) {
        model->refresh();
        throw;
    }
    model->refresh();
}

void TF_Consult_Form5::bindTitleClick(QTableView *grid)
{
    // The header reports the logical column, so the field is still right after columns are dragged
    // about. Call this once per grid: a second connection would run the query twice for each
    // click.
    connect(grid->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this, grid](int column) { guarded(this, [&] { CliqueTitulo(grid, column); }); });
}

} // namespace ardel
