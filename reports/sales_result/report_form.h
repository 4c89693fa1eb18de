#pragma once

#include "printing/print_form5.h"
#include "reports/sales_result/form_state.h"
#include "reports/sales_result/layout_contract.h"

#include <QString>

#include <memory>

class QCheckBox;
class QFrame;
class QLabel;
class QToolButton;

namespace reportengine {
class Report;
} // namespace reportengine

namespace ardel::sales_result {
class ChartPage;
class FormUi;
struct Leave;
struct RunResult;
struct Search;
class SalesResultRun;
} // namespace ardel::sales_result

namespace ardel {

class RunControl;
class TDateEdit;
class TMemo;
class TNumEdit;
class TRadioGroup;

// The sales result statement window: the filter panel (Panel_1), the
// currency panels (panel_2, panel_2B shown only when converting), the sale
// category (Panel_3) and the report variant (Panel_4) under the print base
// form's tool bar. The panel's defaults and checks, the lookups' statements
// and the run live in plain code (panel_model.h, lookups.h, run.h); this
// class binds them to the controls.
//
// B_Visualiza previews and B_Imprime prints, both through
// B_VisualizaClick under the base form's guard. Failures of the handlers go
// to the module's exception hook.
class TF_RDemonstrativoResultadoVendaFaturamento : public TF_Print_Form5
{
    Q_OBJECT
public:
    explicit TF_RDemonstrativoResultadoVendaFaturamento(QWidget *parent = nullptr);
    ~TF_RDemonstrativoResultadoVendaFaturamento() override;

    // Client height with every panel shown; panel_2B's height comes off
    // while it is hidden.
    static constexpr int FormWidth = 682;
    static constexpr int FormHeight = 648;

    QFrame *Panel_1, *panel_2, *panel_2B, *Panel_3, *Panel_4;

    TMemo *dbeEmpresa;
    QLabel *lblEmpresa;
    QToolButton *B_Empresa;
    TNumEdit *dbeAgente;
    QLabel *lblAgente;
    QToolButton *B_Agente;
    TNumEdit *edtMatriz;
    QLabel *txtMatriz;
    QToolButton *btnMatriz;
    TNumEdit *dbeCliente;
    QLabel *lblCliente;
    QToolButton *B_Cliente;
    TNumEdit *dbePedido;
    QLabel *Label13;
    QToolButton *B_Pedido;
    TMemo *dbeMemoLinhaProdutos;
    QLabel *lblLinha;
    QToolButton *B_Linha;
    TNumEdit *dbeProduto;
    QLabel *lblProduto;
    QToolButton *B_Produto;
    TNumEdit *dbeAlmoxarifado;
    QLabel *lblAlmoxarifado;
    QToolButton *B_Almoxarifado;
    TNumEdit *edtRegiaoVendas;
    QLabel *lblRegiaoVendas;
    QToolButton *B_RegiaoVendas;
    TNumEdit *edtCategoriaPedido;
    QLabel *lblCategoriaPedido;
    QToolButton *b_CategoriaPedido;
    TNumEdit *edtTipoCliente;
    QLabel *lblTipoCliente;
    QToolButton *b_TipoPedido;
    TDateEdit *cxDataInicial;
    TDateEdit *cxDataFinal;
    TMemo *dbeTabelaPreco;
    QLabel *Lbl_TabelaPreco;
    QToolButton *Btn_TabelaPreco;
    QCheckBox *ckbQuebraMotivoDevolucao;
    QCheckBox *CkBExibiTabelaPreco;
    // Appends the chart page to what Visualiza and Imprime send; cleared at
    // first.
    QCheckBox *ckbGraficos;

    TRadioGroup *rgMoeda;
    TNumEdit *edtFiltrarMoeda;
    QToolButton *btnFiltrarMoeda;
    QLabel *txtFiltrarMoeda;
    TNumEdit *edtConverterPara;
    QToolButton *btnConverterPara;
    QLabel *txtConverterPara;

    TRadioGroup *rgConverterPara;
    TDateEdit *edtDataCotacao;
    TNumEdit *edtValorCotacao;

    TRadioGroup *rdjVendas;
    TRadioGroup *rdgTipoRel;

    // Caption of the client tax id, read when the form is shown.
    QString nomenclaturaRegistroExterior;

    // What the form keeps beside its controls: the values its fields' leave
    // checks set (cnpjMatriz, vSequencialTipoCliente, vLinhaProdutos) and
    // the last run's lists; its control fields are not kept up to date.
    const sales_result::FormState &kept() const { return m_kept; }

    // The form as a run sees it.
    sales_result::FormState snapshot() const;
    // The report's queries and the last run.
    sales_result::SalesResultRun &run() { return *m_run; }
    // The report layouts the runs write into and print (loaded on first use).
    sales_result::LayoutSet &layouts();
    // Where runs send their layout; nullptr (the default): this form's
    // preview window and the printer. Not owned.
    void setReportOutput(sales_result::ReportOutput *output);

    // Handlers.
    void FormShow() override;
    void B_VisualizaClick(QObject *Sender) override;
    void B_ImprimeClick(QObject *Sender) override;
    // The export dialog; its files come from a run of the panel of their
    // own, the one the batch program makes (report_form_export.cpp).
    void B_ExportarClick();

    void B_EmpresaClick();
    void B_AgenteClick();
    void btnMatrizClick();
    void B_ClienteClick();
    void B_PedidoClick();
    void B_LinhaClick();
    void B_ProdutoClick();
    void B_AlmoxarifadoClick();
    void B_RegiaoVendasClick();
    void b_CategoriaPedidoClick();
    void b_TipoPedidoClick();
    void Btn_TabelaPrecoClick();
    void btnFiltrarMoedaClick();
    void btnConverterParaClick();

    void dbeEmpresaExit();
    void NumEdit3Exit(); // dbeAgente
    void edtMatrizExit();
    void NumEdit4Exit(); // dbeCliente
    void dbePedidoExit();
    void dbeMemoLinhaProdutosExit();
    void NumEdit8Exit(); // dbeProduto
    void dbeAlmoxarifadoExit();
    void edtRegiaoVendasExit();
    void edtCategoriaPedidoExit();
    void edtTipoClienteExit();
    void dbeTabelaPrecoExit();
    void edtFiltrarMoedaExit();
    void edtConverterParaExit();

    void rgMoedaPropertiesChange();

private:
    class Ui;
    class Output;

    void createPanel1();
    void createCurrencyPanels();
    void createVariantPanels();
    void setTabOrder();
    void bindKeys();
    void adjustHeight();
    // The filter panels: no input while a run's statements or fill use the
    // connection their leave checks would use.
    QList<QWidget *> frozenDuringRun() const;
    // After a run, however it ended: its rows, cursors and pages go.
    void endRun();

    // The form's boxes, for the parts of the form outside its own file.
    sales_result::FormUi &formUi();
    void exportWorkbook(const QString &path, bool charts);
    void exportPdf(const QString &path, bool charts);
    // Whether a run for a file has something to write; tells the user when
    // it has no data.
    bool exportRunSent(const sales_result::RunResult &r);
    // The chart page for a print of a layout, when ckbGraficos asks for it.
    std::unique_ptr<sales_result::ChartPage> chartPageFor(reportengine::Report &layout, const QString &name) const;

    // The field's leave check through the panel model, its outcome shown
    // in the field, its label and the quotation value.
    void leave(QWidget *field, QLabel *label);
    // A chosen code goes into its field, which takes the focus and runs its
    // leave check: typed and chosen codes pass one check.
    void chosen(TNumEdit *field, const QVariant &value, void (TF_RDemonstrativoResultadoVendaFaturamento::*exit)());
    void chosenLine(TMemo *field, const QVariant &value, void (TF_RDemonstrativoResultadoVendaFaturamento::*exit)());

    sales_result::FormState m_kept;
    std::unique_ptr<sales_result::SalesResultRun> m_run;
    std::unique_ptr<sales_result::LayoutSet> m_layouts;
    std::unique_ptr<Ui> m_ui;
    std::unique_ptr<Output> m_output;
    sales_result::ReportOutput *m_outputOverride = nullptr;
    std::unique_ptr<RunControl> m_control; // of the run in progress
};

} // namespace ardel
