/*
 * Offers a single-selection lookup over a framed statement, with optional bound parameters and
 * automatic confirmation when a search finds exactly one row. Open fills the shared state
 * (m_vinculos, m_linhas, Tag), opens the rows and only then shows the dialog, where FormShow reads
 * Tag to place the focus. Searches and title clicks edit lines of the same frame and reopen it. A
 * column called ROWID is hidden from the user but still counts in the caller's column numbers.
 */
#include "forms/pesquisa_global5.h"

#include "session/guard.h"
#include "forms/pesquisa_modelo.h"
#include "forms/toolbar_kit.h"
#include "session/db/query.h"

#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace ardel {

using namespace pesquisa;

TF_PesquisaGlobal5::TF_PesquisaGlobal5(QWidget *parent)
    : PesquisaQuadro(parent, operadores5())
{
    setObjectName(QStringLiteral("F_PesquisaGlobal5"));
    resize(540, 438);
    m_grade->setObjectName(QStringLiteral("DBGrid1"));

    auto *raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    raiz->setSpacing(0);

    const toolbar::Strip strip = toolbar::makeStrip(this, QStringLiteral("ToolBar2"));
    Panel_ToolBar = strip.panel;
    B_Localiza = toolbar::makeButton(this, QStringLiteral("B_Localiza"), QStringLiteral("&Localizar"),
                                     QStringLiteral("Localiza um registro"), QStyle::SP_FileDialogContentsView);
    // Enabled by Word_SearchChange once the box holds text.
    B_Localiza->setEnabled(false);
    toolbar::addToStrip(strip, B_OK);
    toolbar::addToStrip(strip, B_Cancela);
    toolbar::addToStrip(strip, toolbar::makeDivider(strip.bar, QStringLiteral("ToolButton2")));
    auto *Panel2 = new QWidget(strip.bar);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setFixedWidth(8);
    toolbar::addToStrip(strip, Panel2);
    toolbar::addToStrip(strip, B_Localiza);
    raiz->addWidget(Panel_ToolBar);

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto *grade1 = new QGridLayout(Panel1);
    grade1->setContentsMargins(4, 4, 4, 4);
    grade1->addWidget(ComboBox1, 0, 0);
    grade1->addWidget(ComboBox2, 0, 1);
    grade1->addWidget(Word_Search, 0, 2);
    auto *radios = new QHBoxLayout;
    radios->addWidget(RadioMaiuscula);
    radios->addWidget(RadioMinuscula);
    radios->addWidget(RadioIdentico);
    radios->addStretch();
    grade1->addLayout(radios, 1, 0, 1, 3);
    grade1->setColumnStretch(2, 1);
    raiz->addWidget(Panel1);
    raiz->addWidget(m_grade, 1);

    // Focus given to the dialog itself lands in the search box.
    setFocusProxy(Word_Search);

    connect(B_Localiza, &QToolButton::clicked, this, [this] { guarded(this, [&] { B_LocalizaClick(); }); });
    connect(Pesquisar1, &QAction::triggered, this, [this] { guarded(this, [&] { Pesquisar1Click(); }); });
    connect(Localizar1, &QAction::triggered, this, [this] { guarded(this, [&] { Localizar1Click(); }); });
    connect(Word_Search, &QLineEdit::textChanged, this, [this] { guarded(this, [&] { Word_SearchChange(); }); });
    connect(m_grade->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int c) { guarded(this, [&] { DBGrid1TitleClick(c); }); });
}

// The empty list also replaces any bindings left in m_vinculos by an earlier use.
QVariant TF_PesquisaGlobal5::Open(const QString &SQL, int ResultField, int DefaultField,
                                  int DefaultOperator, pgStyle Style, const QString &OrderField)
{
    return Open(SQL, {}, ResultField, DefaultField, DefaultOperator, Style, OrderField);
}

// The bindings are stored before abreLinhas because the first opening already needs them. A
// statement or binding error therefore leaves here, before exec.
QVariant TF_PesquisaGlobal5::Open(const QString &SQL, const Vinculos &Parametros, int ResultField,
                                  int DefaultField, int DefaultOperator, pgStyle Style, const QString &OrderField)
{
    fechaConsulta();
    m_valor.clear();
    m_vinculos = Parametros;
    m_linhas = quadro(SQL, OrderField);
    abreLinhas();
    m_grade->resizeColumnsToContents();
    // 540 is the width the constructor gives the dialog.
    cabeColunas(540);

    if (Style == pgWordSearch) {
        B_Localiza->setVisible(true);
        Panel1->setVisible(true);
        Pesquisar1->setEnabled(true);
        preencheColunas();
        // DefaultField counts all output columns, so it is applied before ROWID leaves the list.
        // With ROWID, NOME, CIDADE and DefaultField 2, index 1 selects NOME; removing item 0 then
        // keeps NOME selected, now at index 0. Removing first would have selected CIDADE.
        int rowid = -1;
        for (int i = 0; i < ComboBox1->count(); ++i)
            if (maiusculas(ComboBox1->itemText(i)) == u"ROWID")
                rowid = i;
        ComboBox1->setCurrentIndex(DefaultField - 1);
        if (rowid >= 0)
            ComboBox1->removeItem(rowid);
        ComboBox2->setCurrentIndex(DefaultOperator - 1);
        Tag = 1;
    } else {
        B_Localiza->setVisible(false);
        Panel1->setVisible(false);
        Pesquisar1->setEnabled(false);
        Tag = 0;
    }

    QVariant resultado;
    // ResultField also counts the hidden ROWID: with ROWID first, 1 returns its value.
    if (exec() == QDialog::Accepted)
        resultado = valorCampo(ResultField - 1);
    fechaConsulta();
    return resultado;
}

void TF_PesquisaGlobal5::showEvent(QShowEvent *e)
{
    PesquisaQuadro::showEvent(e);
    guarded(this, [&] { FormShow(); });
}

void TF_PesquisaGlobal5::FormShow()
{
    if (Tag == 1) {
        Word_Search->setFocus();
        Word_Search->selectAll();
    } else {
        m_grade->setFocus();
    }
}

// Sets every column's state, not just ROWID's, so a column hidden for one statement reappears when
// the next has another name there. The name is compared in any letter case.
void TF_PesquisaGlobal5::QueryAfterOpen()
{
    for (int i = 0; i < m_modelo->columnCount(); ++i)
        m_grade->setColumnHidden(i, maiusculas(m_modelo->headerData(i, Qt::Horizontal, Qt::DisplayRole)
                                                   .toString()) == u"ROWID");
}

// The text is not trimmed here, so blanks alone enable the button.
void TF_PesquisaGlobal5::Word_SearchChange()
{
    B_Localiza->setEnabled(!Word_Search->text().isEmpty());
}

void TF_PesquisaGlobal5::Word_SearchKeyDown()
{
    guarded(this, [&] { Localizar1Click(); });
}

// No rows: the dialog stays open for another try. Two or more: the first becomes current and
// SilentAbort ends the whole action. Exactly one: it is confirmed at once.
void TF_PesquisaGlobal5::B_LocalizaClick()
{
    // Checked before the frame is edited, so a refused text leaves the current statement in place.
    recusaNulo(Word_Search->text());
    {
        // The block ends the wait cursor before the row count decides whether the dialog closes.
        CursorEspera espera;
        montaWhere();
        abreLinhas();
    }
    if (Query->isEmpty())
        return;
    if (Query->recordCount() >= 2) {
        vaiPara(0);
        throw SilentAbort();
    }
    B_OKClick();
}

// The grid gets the focus only when the search returns normally; with two or more rows SilentAbort
// skips this line and the focus stays where it was.
void TF_PesquisaGlobal5::Localizar1Click()
{
    B_LocalizaClick();
    m_grade->setFocus();
}

void TF_PesquisaGlobal5::Pesquisar1Click()
{
    B_LocalizaClick();
}

// Only the ordering part of the frame changes, so a search made before the click still applies.
void TF_PesquisaGlobal5::DBGrid1TitleClick(int coluna)
{
    const QString nome = m_modelo->headerData(coluna, Qt::Horizontal, Qt::DisplayRole).toString();
    CursorEspera espera;
    ordenaPor(nome);
    abreLinhas();
}

} // namespace ardel
