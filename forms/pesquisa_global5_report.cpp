/*
 * Offers a lookup that returns one value or, in multi-selection, the values of all marked rows,
 * with an optional filter on an active flag. The caller fills parametrosPesquisa and calls Open,
 * which opens the rows, maps output columns to the fixed grid columns and runs the dialog; a
 * search then starts by itself once the dialog is up. Each search rebuilds the frame from
 * parametrosPesquisa, so those settings must last until the dialog closes, and they are reset
 * afterwards. The marks are kept through the model and collected by Open after confirmation.
 */
#include "forms/pesquisa_global5_report.h"

#include "session/guard.h"
#include "forms/pesquisa_modelo.h"
#include "forms/toolbar_kit.h"
#include "session/db/query.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QRadioButton>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace ardel {

using namespace pesquisa;

TF_PesquisaGlobal5Report::TF_PesquisaGlobal5Report(QWidget *parent)
    : PesquisaQuadro(parent, operadores5())
{
    setObjectName(QStringLiteral("F_PesquisaGlobal5Report"));
    resize(526, 380);
    m_grade->setObjectName(QStringLiteral("cxGrid1"));

    auto *raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    raiz->setSpacing(0);

    const toolbar::Strip strip = toolbar::makeStrip(this, QStringLiteral("ToolBar2"));
    B_Localiza = toolbar::makeButton(this, QStringLiteral("B_Localiza"), QStringLiteral("&Localizar"),
                                     QStringLiteral("Localiza um registro"), QStyle::SP_FileDialogContentsView);
    B_Localiza->setEnabled(false);
    toolbar::addToStrip(strip, B_OK);
    toolbar::addToStrip(strip, B_Cancela);
    toolbar::addToStrip(strip, toolbar::makeDivider(strip.bar, QStringLiteral("ToolButton2")));
    toolbar::addToStrip(strip, B_Localiza);
    raiz->addWidget(strip.panel);

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto *l1 = new QHBoxLayout(Panel1);
    l1->setContentsMargins(4, 2, 4, 2);
    auto *Panel4 = new QWidget(Panel1);
    Panel4->setObjectName(QStringLiteral("Panel4"));
    auto *l4 = new QVBoxLayout(Panel4);
    l4->setContentsMargins(0, 0, 0, 0);
    auto *Panel5 = new QWidget(Panel4);
    Panel5->setObjectName(QStringLiteral("Panel5"));
    auto *l5 = new QHBoxLayout(Panel5);
    l5->setContentsMargins(0, 0, 0, 0);
    l5->addWidget(ComboBox1);
    l5->addWidget(ComboBox2);
    l5->addWidget(Word_Search, 1);
    l4->addWidget(Panel5);
    pnlAtivo = new QWidget(Panel4);
    pnlAtivo->setObjectName(QStringLiteral("pnlAtivo"));
    auto *la = new QHBoxLayout(pnlAtivo);
    la->setContentsMargins(0, 0, 0, 0);
    chkAtivos = new QCheckBox(QStringLiteral("Ativos"), pnlAtivo);
    chkAtivos->setObjectName(QStringLiteral("chkAtivos"));
    // Set before the toggled connections below exist, so it starts no search.
    chkAtivos->setChecked(true);
    chkInativos = new QCheckBox(QStringLiteral("Inativos"), pnlAtivo);
    chkInativos->setObjectName(QStringLiteral("chkInativos"));
    la->addWidget(chkAtivos);
    la->addWidget(chkInativos);
    la->addStretch();
    l4->addWidget(pnlAtivo);
    l1->addWidget(Panel4, 1);
    auto *Panel3 = new QWidget(Panel1);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    auto *l3 = new QVBoxLayout(Panel3);
    l3->setContentsMargins(0, 0, 0, 0);
    l3->setSpacing(0);
    l3->addWidget(RadioMaiuscula);
    l3->addWidget(RadioMinuscula);
    l3->addWidget(RadioIdentico);
    l1->addWidget(Panel3);
    raiz->addWidget(Panel1);

    raiz->addWidget(m_grade, 1);

    pnlMultiplasSelecao = new QWidget(this);
    pnlMultiplasSelecao->setObjectName(QStringLiteral("pnlMultiplasSelecao"));
    auto *lm = new QHBoxLayout(pnlMultiplasSelecao);
    lm->setContentsMargins(2, 0, 2, 0);
    // Adds each button to the layout as it is made, so the order of the calls is the order on
    // screen.
    auto botaoMarca = [&](const char *nome, const QString &dica, QStyle::StandardPixmap icone) {
        QToolButton *b = toolbar::makeGlyphButton(pnlMultiplasSelecao, QLatin1String(nome), dica, icone, QSize(28, 27));
        lm->addWidget(b);
        return b;
    };
    b_SelecionarTodos = botaoMarca("b_SelecionarTodos", QStringLiteral("Selecionar Todos"),
                                   QStyle::SP_DialogApplyButton);
    b_DesmarcarTodos = botaoMarca("b_DesmarcarTodos", QStringLiteral("Desmarcar Todos"),
                                  QStyle::SP_DialogDiscardButton);
    b_InverterSelecao = botaoMarca("b_InverterSelecao", QStringLiteral("Inverter Seleção"),
                                   QStyle::SP_BrowserReload);
    lm->addStretch();
    raiz->addWidget(pnlMultiplasSelecao);

    // The selected row: white on dark blue, focused or not.
    QPalette pg = m_grade->palette();
    for (auto grupo : {QPalette::Active, QPalette::Inactive}) {
        pg.setColor(grupo, QPalette::Highlight, QColor(10, 36, 106));
        pg.setColor(grupo, QPalette::HighlightedText, Qt::white);
    }
    m_grade->setPalette(pg);
    // Title clicks here sort through the view and its model; unlike the other dialogs, no ORDER BY
    // line is written.
    m_grade->setSortingEnabled(true);
    // Section -1 shows no sort arrow.
    m_grade->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    m_grade->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    m_grade->setEditTriggers(QAbstractItemView::NoEditTriggers);

    // One entry for each view column from 0 to ColunaAtivo, all -1 for unbound. The columns must
    // exist before the width and hiding calls below can apply to them; Open supplies the real map.
    std::vector<int> mapa(ColunaAtivo + 1, -1);
    m_modelo->setMapa(mapa);
    m_modelo->setColunaCheck(0);
    m_grade->setColumnWidth(0, 41);
    m_grade->setColumnHidden(ColunaAtivo, true);

    connect(B_Localiza, &QToolButton::clicked, this, [this] { guarded(this, [&] { B_LocalizaClick(); }); });
    connect(Pesquisar1, &QAction::triggered, this, [this] { guarded(this, [&] { B_LocalizaClick(); }); });
    connect(Localizar1, &QAction::triggered, this, [this] { guarded(this, [&] { Localizar1Click(); }); });
    connect(Word_Search, &QLineEdit::textChanged, this,
            [this] { guarded(this, [&] { B_Localiza->setEnabled(!Word_Search->text().isEmpty()); }); });
    // A change of either box, by the user or by code, searches again.
    connect(chkAtivos, &QCheckBox::toggled, this, [this] { guarded(this, [&] { chkAtivosClick(); }); });
    connect(chkInativos, &QCheckBox::toggled, this, [this] { guarded(this, [&] { chkInativosClick(); }); });
    connect(b_SelecionarTodos, &QToolButton::clicked, this,
            [this] { guarded(this, [&] { b_SelecionarTodosClick(); }); });
    connect(b_DesmarcarTodos, &QToolButton::clicked, this,
            [this] { guarded(this, [&] { b_DesmarcarTodosClick(); }); });
    connect(b_InverterSelecao, &QToolButton::clicked, this,
            [this] { guarded(this, [&] { b_InverterSelecaoClick(); }); });
    // The base's double click confirms; here it marks the row first.
    disconnect(m_grade, &QAbstractItemView::doubleClicked, this, nullptr);
    connect(m_grade, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex &) { guarded(this, [&] { cxGrid1DBTableView1DblClick(); }); });

    resetaParametros();
}

// Statement, bindings, result column and defaults all go back to their initial values, so the
// caller has to fill them again before the next Open.
void TF_PesquisaGlobal5Report::resetaParametros()
{
    parametrosPesquisa = TParametrosPesquisa{};
}

// Starts from the caller's statement each time, which discards the previous WHERE and flag lines
// along with the old value. It needs Sql and Parametros still in place.
void TF_PesquisaGlobal5Report::montaQuadro()
{
    m_valor.clear();
    m_vinculos = parametrosPesquisa.Parametros;
    m_linhas = quadroReport(parametrosPesquisa.Sql);
}

// A null pointer means that the dialog was cancelled. A confirmed multi-selection without marks
// gives an empty list instead, except when there is a single row.
std::unique_ptr<QStringList> TF_PesquisaGlobal5Report::Open()
{
    std::unique_ptr<QStringList> lista;
    try {
        const bool multipla = parametrosPesquisa.utilizaMultiplasSelecao;
        pnlMultiplasSelecao->setVisible(multipla);
        m_grade->setColumnHidden(0, !multipla);

        // May stay empty, in which case there is no flag to filter by. The name found is only a
        // candidate until the open statement shows that it returns such a column.
        parametrosPesquisa.nomeCampoAtivo = nomeCampoAtivo(parametrosPesquisa.nomeCampoAtivo, parametrosPesquisa.Sql);
        // Cleared before opening, so a failure there leaves no flag column of an earlier use
        // behind.
        m_comAtivo = false;
        m_colunaAtivo.clear();

        fechaConsulta();
        montaQuadro();
        abreLinhas();

        B_Localiza->setVisible(true);
        Panel1->setVisible(true);
        Pesquisar1->setEnabled(true);
        // The column names come from the open query, so the mapping cannot be worked out any
        // earlier.
        const QStringList colunas = Query->fieldNames();
        // In single selection output column 0 sits in view column 1, because view column 0 is the
        // check column. In multi-selection SEL is output column 0, so both numberings line up.
        const MapaGrade m = mapaGrade(colunas, multipla, parametrosPesquisa.nomeCampoAtivo);
        // A flag the statement does not return cannot filter: no panel.
        m_comAtivo = m.campoAtivo >= 0;
        pnlAtivo->setVisible(m_comAtivo);
        if (m_comAtivo)
            m_colunaAtivo = colunas.at(m.campoAtivo);
        m_campoSel = m.campoSel;
        m_modelo->setMapa(m.mapa);
        m_modelo->setCampoAtivo(m.campoAtivo);
        m_grade->setColumnHidden(0, !multipla);
        m_grade->setColumnHidden(ColunaAtivo, true);
        // Columns hidden by an earlier use with fewer columns come back.
        for (int c = 1; c <= ColunasDados; ++c)
            m_grade->setColumnHidden(c, c >= m.visiveis);

        QHeaderView *h = m_grade->horizontalHeader();
        if (m.ajustaConteudo) {
            h->setSectionResizeMode(QHeaderView::Interactive);
            m_grade->resizeColumnsToContents();
            // resizeColumnsToContents has just changed the check column too, so its fixed width is
            // set again.
            if (multipla)
                m_grade->setColumnWidth(0, 41);
        } else {
            h->setSectionResizeMode(QHeaderView::Stretch);
            if (multipla) {
                // A stretched section ignores an explicit width; Fixed lets the check column keep
                // its 41 pixels while the others share the rest.
                h->setSectionResizeMode(0, QHeaderView::Fixed);
                m_grade->setColumnWidth(0, 41);
            }
        }
        if (m_grade->columnWidth(1) < 50)
            m_grade->setColumnWidth(1, 50);

        ComboBox1->clear();
        ComboBox1->addItems(m.busca);
        // DefaultField counts within this list, which leaves out SEL and the flag: for SEL, ID,
        // NOME the entries are ID and NOME, and 2 selects NOME. A value that is not a number
        // converts to 0 and gives index -1, no selection.
        ComboBox1->setCurrentIndex(parametrosPesquisa.DefaultField.toInt() - 1);
        ComboBox2->setCurrentIndex(parametrosPesquisa.DefaultOperator.toInt() - 1);
        Tag = 1;

        if (exec() == QDialog::Accepted) {
            lista = std::make_unique<QStringList>();
            // The same ResultField needs a different offset in each mode. In multi-selection SEL
            // takes column 0, so for SEL, ID, NOME the value 1 is already the index of ID. In
            // single selection ID is column 0, hence the minus 1 further down.
            const int resultado = parametrosPesquisa.ResultField.toInt();
            if (multipla) {
                // A lone row counts as chosen even without a mark; a search that finds one row
                // confirms without marking it.
                if (Query->recordCount() == 1) {
                    lista->append(m_modelo->texto(0, resultado));
                } else {
                    for (int r = 0; r < Query->recordCount(); ++r)
                        if (m_modelo->marcado(r))
                            lista->append(m_modelo->texto(r, resultado));
                }
            } else {
                lista->append(m_modelo->texto(linhaAtual(), resultado - 1));
            }
            // Only now, since ResultField was still needed above. The cancel path resets in done.
            resetaParametros();
        }
        fechaConsulta();
    } catch (...) {
        // Not reported: the caller sees a cancelled search.
        resetaParametros();
        // Closing may fail as well, and an exception from inside this handler would reach the
        // caller.
        try {
            fechaConsulta();
        } catch (...) {
        }
    }
    return lista;
}

void TF_PesquisaGlobal5Report::showEvent(QShowEvent *e)
{
    PesquisaQuadro::showEvent(e);
    Word_Search->setFocus();
    // The first search may confirm at once: it runs inside the dialog's loop.
    QTimer::singleShot(0, this, [this] { guarded(this, [&] { FormShow(); }); });
}

// Runs from a timer, so the dialog may have closed in the meantime; the first test covers that.
void TF_PesquisaGlobal5Report::FormShow()
{
    if (!isVisible())
        return;
    Word_Search->setFocus();
    Word_Search->selectAll();
    // When a box still holds another state from the last use, changing it emits toggled and
    // already starts a search.
    chkInativos->setChecked(false);
    chkAtivos->setChecked(true);
    // A search started by the boxes above may have confirmed a single match and closed the dialog;
    // a further one must not run then.
    if (isVisible() && result() != QDialog::Accepted)
        B_LocalizaClick();
}

// Accepting, cancelling and closing the window all end here in QDialog. The settings are dropped
// only when the result is not Accepted, because Open still reads ResultField after exec returns.
void TF_PesquisaGlobal5Report::done(int r)
{
    if (r != QDialog::Accepted)
        FormCloseQuery();
    PesquisaQuadro::done(r);
}

void TF_PesquisaGlobal5Report::FormCloseQuery()
{
    resetaParametros();
}

void TF_PesquisaGlobal5Report::Word_SearchKeyDown()
{
    guarded(this, [&] { Localizar1Click(); });
}

// As SilentAbort leaves B_LocalizaClick when two or more rows are found, the focus moves to the
// grid only after a search that returns normally.
void TF_PesquisaGlobal5Report::Localizar1Click()
{
    B_LocalizaClick();
    m_grade->setFocus();
}

void TF_PesquisaGlobal5Report::chkAtivosClick()
{
    B_LocalizaClick();
}

void TF_PesquisaGlobal5Report::chkInativosClick()
{
    B_LocalizaClick();
}

// Rebuilds the statement from the search controls and reopens it. No rows: the dialog waits for
// another search. One row: it is confirmed. Two or more: the first becomes current and SilentAbort
// ends the action.
void TF_PesquisaGlobal5Report::B_LocalizaClick()
{
    // The check boxes can also change by code while the dialog is hidden, and no search may start
    // then.
    if (!isVisible())
        return;
    // With neither box checked there is no condition to write, since linhaAtivo knows only "= 1",
    // "= 0" or, for both, no restriction. The listed rows stay as they are.
    if (m_comAtivo && !chkAtivos->isChecked() && !chkInativos->isChecked()) {
        QMessageBox::information(this, windowTitle(),
                                 QStringLiteral("Informe uma das situações, \"Ativo\" ou \"Inativo\" !"));
        return;
    }
    recusaNulo(Word_Search->text());
    {
        CursorEspera espera;
        // A fresh frame: earlier WHERE lines and check marks go.
        montaQuadro();
        montaWhere();
        if (m_comAtivo) {
            // The last marker is the frame's own, as the caller's statement comes before it. With
            // the marker at index 3, the WHERE line is at 4 and the flag condition goes in at 5,
            // right after it. This needs montaWhere to have run first. With both boxes checked the
            // inserted line is empty.
            const int w = ultimaLinha(m_linhas, QLatin1String(MarcadorWhere));
            m_linhas.insert(w + 2, linhaAtivo(m_colunaAtivo, chkAtivos->isChecked(), chkInativos->isChecked()));
        }
        // The reopened rows are a new result, so the arrow of an earlier title click is removed.
        m_grade->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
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

// Marks the row rather than toggling it, so a double click on a marked row keeps it. Rows marked
// earlier are returned along with it.
void TF_PesquisaGlobal5Report::cxGrid1DBTableView1DblClick()
{
    if (!Query->isActive() || Query->isEmpty())
        return;
    if (parametrosPesquisa.utilizaMultiplasSelecao)
        m_modelo->marca(linhaAtual(), true);
    B_OKClick();
}

// Applies one action to every row of the open result and then returns to the row the user was on,
// since the inverse case moves the query's record.
void TF_PesquisaGlobal5Report::marcaTodos(Marca m)
{
    if (!Query->isActive() || Query->isEmpty())
        return;
    const int atual = linhaAtual();
    for (int r = 0; r < Query->recordCount(); ++r) {
        switch (m) {
        case Marca::Todos:
            m_modelo->marca(r, true);
            break;
        case Marca::Nenhum:
            m_modelo->marca(r, false);
            break;
        case Marca::Inverte: {
            // Anything non-zero counts as marked.
            Query->setRecNo(r + 1);
            // Without a SEL column each row counts as unmarked, so inverting marks them all. A
            // stored 2 counts as marked and is turned off.
            const bool ligado = m_campoSel >= 0 && Query->field(m_campoSel).asInteger() != 0;
            m_modelo->marca(r, !ligado);
            break;
        }
        }
    }
    // Called once after the loop instead of once for each row.
    m_modelo->marcasMudaram();
    if (atual >= 0)
        vaiPara(atual);
}

void TF_PesquisaGlobal5Report::b_SelecionarTodosClick()
{
    marcaTodos(Marca::Todos);
}

void TF_PesquisaGlobal5Report::b_DesmarcarTodosClick()
{
    marcaTodos(Marca::Nenhum);
}

void TF_PesquisaGlobal5Report::b_InverterSelecaoClick()
{
    marcaTodos(Marca::Inverte);
}

} // namespace ardel
