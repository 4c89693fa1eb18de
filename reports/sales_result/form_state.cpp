/*
 * Translates the copied form into the parameter set of the report statements, mostly field by
 * field, with the sale kind and the currency mode derived from the radio choices.
 */
#include "reports/sales_result/form_state.h"

namespace ardel::sales_result {

ReportParams FormState::params() const
{
    ReportParams p;
    p.codigoRepresentante = dbeAgente;
    p.codigoCliente = dbeCliente;
    p.sequencialPedido = dbePedido;
    p.codigoProduto = dbeProduto;
    p.cnpjMatriz = cnpjMatriz;
    p.utilizaQuebraMotivo = ckbQuebraMotivoDevolucao;
    p.filtraLinhaProduto = lists.vFiltraLinhaProduto;
    p.codigoAlmoxarifado = dbeAlmoxarifado;
    p.sequencialRegiaoVenda = edtRegiaoVendas;
    p.categoriaSaida = edtCategoriaPedido;
    p.sequencialTipoCliente = vSequencialTipoCliente;
    // Any value but 1 and 2 means sales only.
    switch (rdjVendas) {
    case 1: p.saleKinds = ReportParams::SaleKinds::TransfersOnly; break;
    case 2: p.saleKinds = ReportParams::SaleKinds::SalesAndTransfers; break;
    default: p.saleKinds = ReportParams::SaleKinds::SalesOnly; break;
    }
    p.empresa = lists.Empresa;
    p.tabelaPreco = lists.TabelaPreco;
    p.empresas = lists.empresasSelecionadas;
    p.linhasProduto = lists.linhasSelecionadas;
    p.tabelasPreco = lists.tabelasSelecionadas;
    p.exibeTabelaPreco = CkBExibiTabelaPreco;
    // Exactly one currency mode is set. rgConverterPara counts only when rgMoeda is not 0: 1 with
    // 0 converts at the quotation date, 1 with 1 at the typed rate.
    if (rgMoeda == 0)
        p.filtrarMoeda(edtFiltrarMoeda);
    else if (rgConverterPara == 0)
        p.converterNaData(edtConverterPara, edtDataCotacao);
    else
        p.converterNoValor(edtConverterPara, edtValorCotacao);
    return p;
}

} // namespace ardel::sales_result
