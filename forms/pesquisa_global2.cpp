/*
 * Offers a single-selection lookup that wraps the caller's statement in a frame of lines,
 * m_linhas, and reruns it as the user searches or sorts. Open builds the frame and opens the rows
 * before showing the dialog, so a bad statement raises without a window. A search edits the WHERE
 * line and a title click the ORDER BY line of that same frame, then abreLinhas runs the result.
 * The chosen value is read before the query closes.
 */
#include "forms/pesquisa_global2.h"

#include "session/guard.h"
#include "forms/pesquisa_modelo.h"
#include "forms/toolbar_kit.h"
#include "session/db/query.h"

#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace ardel {

using namespace pesquisa;

// The order of operadores2 matters to callers, since DefaultOperator in Open is a position in that
// list.
TF_PesquisaGlobal2::TF_PesquisaGlobal2(QWidget *parent)
    : PesquisaQuadro(parent, operadores2())
{
    setObjectName(QStringLiteral("F_PesquisaGlobal2"));
    resize(705, 440);
    m_grade->setObjectName(QStringLiteral("DBGrid1"));
    Pesquisar1->setText(QStringLiteral("&Pesquisar"));
    Localizar1->setText(QStringLiteral("&Localizar"));
    QFont negrito = ComboBox2->font();
    negrito.setBold(true);
    ComboBox2->setFont(negrito);

    auto *raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    raiz->setSpacing(0);
    const toolbar::Strip strip = toolbar::makeStrip(this, QStringLiteral("ToolBar1"));
    toolbar::addToStrip(strip, B_OK);
    toolbar::addToStrip(strip, B_Cancela);
    toolbar::addToStrip(strip, toolbar::makeDivider(strip.bar, QStringLiteral("ToolButton1")));
    raiz->addWidget(strip.panel);

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    B_Pesquisa = new QToolButton(Panel1);
    B_Pesquisa->setObjectName(QStringLiteral("B_Pesquisa"));
    B_Pesquisa->setText(QStringLiteral("&Pesquisar"));
    B_Pesquisa->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    B_Pesquisa->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    B_Pesquisa->setAutoRaise(true);
    auto *grade1 = new QGridLayout(Panel1);
    grade1->setContentsMargins(4, 4, 4, 4);
    grade1->addWidget(ComboBox1, 0, 0);
    grade1->addWidget(ComboBox2, 0, 1);
    grade1->addWidget(Word_Search, 0, 2);
    grade1->addWidget(B_Pesquisa, 0, 3);
    auto *radios = new QHBoxLayout;
    radios->addWidget(RadioMaiuscula);
    radios->addWidget(RadioMinuscula);
    radios->addWidget(RadioIdentico);
    radios->addStretch();
    grade1->addLayout(radios, 1, 0, 1, 4);
    grade1->setColumnStretch(2, 1);
    raiz->addWidget(Panel1);
    raiz->addWidget(m_grade, 1);

    // The grid handles its own key presses, so Enter can only be caught by filtering its events.
    m_grade->installEventFilter(this);
    connect(B_Pesquisa, &QToolButton::clicked, this, [this] { guarded(this, [&] { B_PesquisaClick(); }); });
    connect(Pesquisar1, &QAction::triggered, this, [this] { guarded(this, [&] { B_PesquisaClick(); }); });
    connect(Localizar1, &QAction::triggered, this, [this] { guarded(this, [&] { Localizar1Click(); }); });
    connect(m_grade->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int c) { guarded(this, [&] { DBGrid1TitleClick(c); }); });
}

// Can be called repeatedly on one object: the value, the frame and the list of columns are set
// anew, so an earlier filter or order does not carry over.
QVariant TF_PesquisaGlobal2::Open(const QString &SQL, int ResultField, int DefaultField,
                                  int DefaultOperator, pgStyle Style)
{
    fechaConsulta();
    m_valor.clear();
    m_linhas = quadro(SQL);
    abreLinhas();
    // Widths follow the content, so this has to come after the rows are open.
    m_grade->resizeColumnsToContents();

    const bool busca = Style == pgWordSearch;
    Panel1->setVisible(busca);
    Pesquisar1->setEnabled(busca);
    if (busca) {
        preencheColunas();
        // Both defaults count from 1: DefaultField 1 selects index 0, and 0 gives index -1, which
        // leaves the combo box without a selection.
        ComboBox1->setCurrentIndex(DefaultField - 1);
        ComboBox2->setCurrentIndex(DefaultOperator - 1);
    }

    QVariant resultado;
    // ResultField 3 reads output column 2; the query must still be open here.
    if (exec() == QDialog::Accepted)
        resultado = valorCampo(ResultField - 1);
    fechaConsulta();
    return resultado;
}

void TF_PesquisaGlobal2::showEvent(QShowEvent *e)
{
    PesquisaQuadro::showEvent(e);
    guarded(this, [&] { FormShow(); });
}

// Without the search panel the focus is left where Qt puts it.
void TF_PesquisaGlobal2::FormShow()
{
    if (Panel1->isVisible() && Word_Search->isEnabled())
        Word_Search->setFocus();
}

bool TF_PesquisaGlobal2::eventFilter(QObject *obj, QEvent *ev)
{
    // Enter in the grid confirms (DBGrid1KeyDown).
    if (obj == m_grade && ev->type() == QEvent::KeyPress) {
        const auto *k = static_cast<QKeyEvent *>(ev);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            // Returning true consumes the key, so neither the grid nor the dialog's default button
            // acts on it a second time.
            guarded(this, [&] { B_OKClick(); });
            return true;
        }
    }
    return PesquisaQuadro::eventFilter(obj, ev);
}

void TF_PesquisaGlobal2::Word_SearchKeyDown()
{
    guarded(this, [&] { Localizar1Click(); });
}

// The text is checked before montaWhere, so a refused one leaves the frame as it was. The rows
// stay listed whatever their number; confirming is left to the user.
void TF_PesquisaGlobal2::B_PesquisaClick()
{
    recusaNulo(Word_Search->text());
    CursorEspera espera;
    montaWhere();
    abreLinhas();
}

// Focus moves to the grid so that the next Enter confirms the current row through eventFilter. If
// the search throws, the focus stays put.
void TF_PesquisaGlobal2::Localizar1Click()
{
    B_PesquisaClick();
    m_grade->setFocus();
}

// The title shown in the header is the output column's name, and that name is what the frame is
// ordered by.
void TF_PesquisaGlobal2::DBGrid1TitleClick(int coluna)
{
    const QString nome = m_modelo->headerData(coluna, Qt::Horizontal, Qt::DisplayRole).toString();
    CursorEspera espera;
    ordenaPor(nome);
    abreLinhas();
}

} // namespace ardel
