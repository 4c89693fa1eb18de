/*
 * Runs a modal lookup over a statement the caller has already loaded into Query. Open starts the
 * dialog's loop, showEvent leads to FormShow, which opens the rows, and the search handlers rebind
 * :WordSearch and reopen them. Title clicks rewrite the statement text itself, so the saved
 * parameters have to be put back after each rewrite. Query stays open until Open has copied the
 * confirmed row into Results, which GetResults serves afterwards.
 */
#include "forms/pesquisa_global.h"

#include "session/guard.h"
#include "forms/pesquisa_modelo.h"
#include "forms/toolbar_kit.h"
#include "session/db/query.h"

#include <QAction>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QRadioButton>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <vector>

namespace ardel {

using namespace pesquisa;

// The grid, search box, OK and cancel buttons and popup menu already exist in the base; here they
// are only named, placed and connected.
TF_PesquisaGlobal::TF_PesquisaGlobal(QWidget *parent)
    : PesquisaBase(parent)
{
    setObjectName(QStringLiteral("F_PesquisaGlobal"));
    resize(426, 336);
    m_grade->setObjectName(QStringLiteral("DBGrid1"));

    auto *raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    raiz->setSpacing(0);
    const toolbar::Strip strip = toolbar::makeStrip(this, QStringLiteral("ToolBar1"));
    toolbar::addToStrip(strip, B_OK);
    toolbar::addToStrip(strip, B_Cancela);
    raiz->addWidget(strip.panel);

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto *g = new QGridLayout(Panel1);
    g->setContentsMargins(4, 2, 4, 2);
    Label1 = new QLabel(QStringLiteral("Modo de Pesquisa:"), Panel1);
    QFont italico(QStringLiteral("Times New Roman"));
    italico.setItalic(true);
    // The three buttons share Panel1 as parent, which makes Qt treat them as mutually exclusive;
    // padrao relies on at most one being checked.
    auto radio = [&](const char *nome, const QString &texto, const QString &dica) {
        auto *r = new QRadioButton(texto, Panel1);
        r->setObjectName(QLatin1String(nome));
        r->setFont(italico);
        r->setToolTip(dica);
        return r;
    };
    RadioButton1 = radio("RadioButton1", QStringLiteral("Conteúdo"),
                         QStringLiteral("Considera o conteúdo do campo para executar a pesquisa"));
    RadioButton2 = radio("RadioButton2", QStringLiteral("Iniciado por"),
                         QStringLiteral("Considera o início do campo para executar a pesquisa"));
    RadioButton3 = radio("RadioButton3", QStringLiteral("Finalizado por"),
                         QStringLiteral("Considera o final do campo para executar a pesquisa"));
    RadioButton1->setChecked(true);
    B_Pesquisa = new QToolButton(Panel1);
    B_Pesquisa->setObjectName(QStringLiteral("B_Pesquisa"));
    B_Pesquisa->setText(QStringLiteral("&Pesquisar"));
    B_Pesquisa->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    B_Pesquisa->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    g->addWidget(Label1, 0, 0);
    g->addWidget(RadioButton1, 0, 1);
    g->addWidget(RadioButton2, 0, 2);
    g->addWidget(RadioButton3, 0, 3);
    g->addWidget(Word_Search, 1, 0, 1, 3);
    g->addWidget(B_Pesquisa, 1, 3);
    raiz->addWidget(Panel1);
    raiz->addWidget(m_grade, 1);

    Pesquisar2 = PopupMenu2->addAction(QStringLiteral("&Localizar"));
    Pesquisar2->setObjectName(QStringLiteral("Pesquisar2"));
    // WidgetShortcut limits Return to a focused widget that holds this action, so Return elsewhere
    // in the dialog keeps its usual meaning.
    Pesquisar2->setShortcut(Qt::Key_Return);
    Pesquisar2->setShortcutContext(Qt::WidgetShortcut);

    connect(B_Pesquisa, &QToolButton::clicked, this, [this] { guarded(this, [&] { B_PesquisaClick(); }); });
    connect(Pesquisar1, &QAction::triggered, this, [this] { guarded(this, [&] { B_PesquisaClick(); }); });
    connect(Pesquisar2, &QAction::triggered, this, [this] { guarded(this, [&] { Pesquisar2Click(); }); });
    connect(m_grade->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int c) { guarded(this, [&] { OrdenaColuna(m_grade, c); }); });
}

// Values are read while the query is still open, then it is closed on every path, exceptions
// included. On cancel neither Results nor the null result is touched.
QVariant TF_PesquisaGlobal::Open()
{
    QVariant resultado;
    try {
        if (exec() == QDialog::Accepted) {
            QVector<QVariant> linha;
            // An inactive query counts as zero columns, which leaves Results empty.
            const int n = Query->isActive() ? Query->fieldCount() : 0;
            linha.reserve(n);
            for (int i = 0; i < n; ++i)
                linha.append(valorCampo(i));
            Results = linha;
            // ResultField counts from 1 and valorCampo from 0: ResultField 2 reads column 1.
            resultado = valorCampo(ResultField - 1);
        }
    } catch (...) {
        fechaConsulta();
        throw;
    }
    fechaConsulta();
    return resultado;
}

// With three columns kept, 1 to 3 read positions 0 to 2, while 0 and 4 give an invalid QVariant.
QVariant TF_PesquisaGlobal::GetResults(int indice) const
{
    if (indice < 1 || indice > Results.size())
        return {};
    return Results.at(indice - 1);
}

void TF_PesquisaGlobal::showEvent(QShowEvent *e)
{
    PesquisaBase::showEvent(e);
    guarded(this, [&] { FormShow(); });
}

// The text is upper-cased for a, b, c to z only, so the statement has to compare it with an
// upper-cased column. With "Iniciado por", " ana_ " becomes ANA\_% because the typed underscore is
// escaped before the wildcard is added. Contendo is the fallback when neither of the other two is
// checked.
QString TF_PesquisaGlobal::padrao() const
{
    const Posicao posicao = RadioButton2->isChecked()   ? Posicao::Iniciado
                          : RadioButton3->isChecked() ? Posicao::Finalizado
                                                      : Posicao::Contendo;
    return padraoLike(maiusculas(Word_Search->text()), posicao);
}

void TF_PesquisaGlobal::FormShow()
{
    Pesquisar1->setEnabled(WordSearch);
    // Clearing the box before padrao runs means the first listing is not narrowed by a value typed
    // in an earlier use.
    Word_Search->clear();
    fechaConsulta();
    if (WordSearch) {
        Panel1->setVisible(true);
        Word_Search->setFocus();
        // Bound only with WordSearch set; otherwise the statement opens with its parameters as the
        // caller left them.
        Query->paramByName(QStringLiteral("WordSearch")).setString(padrao());
    } else {
        Panel1->setVisible(false);
        m_grade->setFocus();
    }
    abreConsulta();
    m_grade->resizeColumnsToContents();
}

// Needs a statement with a :WordSearch parameter. The NUL check precedes fechaConsulta, so the
// listed rows are still open when a text is refused.
void TF_PesquisaGlobal::B_PesquisaClick()
{
    recusaNulo(Word_Search->text());
    CursorEspera espera;
    fechaConsulta();
    Query->paramByName(QStringLiteral("WordSearch")).setString(padrao());
    abreConsulta();
}

void TF_PesquisaGlobal::Pesquisar2Click()
{
    B_PesquisaClick();
    m_grade->setFocus();
}

void TF_PesquisaGlobal::Word_SearchKeyDown()
{
    guarded(this, [&] { Pesquisar2Click(); });
}

// The sort state lives in the statement text, so a second click on the same title finds the
// previous order there and reverses it. Old text and parameters are kept first, as the way back if
// the new statement fails.
void TF_PesquisaGlobal::OrdenaColuna(QTableView *grade, int coluna)
{
    CursorEspera espera;
    if (grade != m_grade)
        return;
    const QString t = Query->sqlText();
    std::vector<ardel::db::Param> parametros;
    for (int i = 0; i < Query->paramCount(); ++i)
        parametros.push_back(Query->param(i));

    const QString novo =
        ordenaSql(t, m_modelo->headerData(coluna, Qt::Horizontal, Qt::DisplayRole).toString());

    // Parameters are matched by name, not position; one that the rewritten text no longer
    // contains, for instance from a dropped ORDER BY, is skipped.
    auto devolveParametros = [&] {
        for (const ardel::db::Param &p : parametros)
            if (ardel::db::Param *novoP = Query->findParam(p.name()))
                *novoP = p;
    };
    try {
        m_modelo->inicioTroca();
        Query->setSql(novo);
        m_modelo->fimTroca();
        devolveParametros();
        abreConsulta();
    } catch (const SilentAbort &) {
        // Passed on untouched: no message and no return to the old text.
        throw;
    } catch (...) {
        // The user is told first, then the old text and values are restored and reopened so the
        // grid lists rows again. SilentAbort ends the click afterwards; if reopening fails too,
        // that error leaves instead.
        QMessageBox::critical(this, windowTitle(), QStringLiteral("Erro no filtro!"));
        m_modelo->inicioTroca();
        Query->setSql(t);
        m_modelo->fimTroca();
        devolveParametros();
        abreConsulta();
        throw SilentAbort();
    }
}

} // namespace ardel
