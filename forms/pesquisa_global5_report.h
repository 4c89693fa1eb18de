#pragma once

#include "forms/pesquisa_base.h"

#include <QStringList>
#include <QVariant>

#include <memory>

class QCheckBox;

namespace ardel {

// What a caller hands to TF_PesquisaGlobal5Report before each Open. Reset to
// these defaults after every use, so a caller that sets only Sql gets them.
struct TParametrosPesquisa
{
    QString Sql;
    QVariant ResultField = 1;     // 1-based, among the data columns
    QVariant DefaultField = 2;    // 1-based, in the search-column list
    QVariant DefaultOperator = 3; // "Contendo"
    // Upper-case name of the active-flag column; found in the statement when
    // empty and the statement mentions ATIVO.
    QString nomeCampoAtivo;
    pgStyle Style = pgWordSearch; // the search panel is always shown
    bool utilizaMultiplasSelecao = false;
    // Values of the statement's own named parameters (":nome"), bound again
    // at every search of the use (see pesquisa::vincula).
    pesquisa::Vinculos Parametros;
};

// Lookup that can return several codes (multi-selection with a SEL column
// of check marks) and filters on an active flag.
class TF_PesquisaGlobal5Report : public pesquisa::PesquisaQuadro
{
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal5Report(QWidget *parent = nullptr);

    TParametrosPesquisa parametrosPesquisa;

    // The confirmed values (text of the ResultField column), one per line;
    // null when cancelled or when the dialog failed before the confirmation.
    std::unique_ptr<QStringList> Open();

    QToolButton *B_Localiza = nullptr;
    QWidget *Panel1 = nullptr;
    QWidget *pnlAtivo = nullptr;
    QWidget *pnlMultiplasSelecao = nullptr;
    QCheckBox *chkAtivos = nullptr;
    QCheckBox *chkInativos = nullptr;
    QToolButton *b_SelecionarTodos = nullptr;
    QToolButton *b_DesmarcarTodos = nullptr;
    QToolButton *b_InverterSelecao = nullptr;

    // View columns: 0 the check column, 1 to 9 data, 10 the flag.
    static constexpr int ColunaAtivo = pesquisa::ColunaAtivoGrade;

    void B_LocalizaClick();
    void Localizar1Click();
    void chkAtivosClick();
    void chkInativosClick();
    void cxGrid1DBTableView1DblClick();
    void b_SelecionarTodosClick();
    void b_DesmarcarTodosClick();
    void b_InverterSelecaoClick();

    // Whether the flag panel takes part in this use.
    bool comAtivo() const { return m_comAtivo; }

protected:
    void showEvent(QShowEvent *e) override;
    void Word_SearchKeyDown() override;
    void FormShow();
    void FormCloseQuery();
    void done(int r) override;

private:
    void resetaParametros();
    void montaQuadro();
    enum class Marca { Todos, Nenhum, Inverte };
    void marcaTodos(Marca m);

    bool m_comAtivo = false;
    QString m_colunaAtivo; // the flag column's name as the statement spells it
    int m_campoSel = -1;
};

} // namespace ardel
