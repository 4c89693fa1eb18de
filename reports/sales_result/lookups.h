#pragma once

// The statements of the report form's lookup buttons, without a window:
// what each search dialog lists, with the values it needs bound, never
// written into the statement text.

#include "reports/sales_result/report_params.h"

#include <QString>
#include <vector>

namespace ardel::sales_result {

// A single-selection search (TF_PesquisaGlobal5::Open): statement, bound
// values, returned column, preselected search column and comparison
// (1 "Iniciado", 2 "Finalizado", 3 "Contendo"), all 1-based.
struct Search
{
    QString sql;
    std::vector<ReportParams::Binding> params;
    int resultField = 1;
    int defaultField = 1;
    int defaultOperator = 1;
};

Search empresaSearch();
Search agenteSearch();
// nomenclatura captions the tax-id column (its double quotes doubled).
Search matrizSearch(const QString &nomenclatura);
// With a head office chosen (matriz not 0), only its branches.
Search clienteSearch(const QString &nomenclatura, double matriz, const QString &cnpjMatriz);
// Orders of the agent and of the client; 0 leaves either open.
Search pedidoSearch(double agente, double cliente);
// Product lines not yet listed in the memo (IN-list key 5, text values;
// see excludeListed).
Search linhaSearch();
// Products ordered in the order (any order for 0), of the listed product
// lines when vLinhaProdutos is neither empty nor "0".
Search produtoSearch(double pedido, const QString &vLinhaProdutos);
Search regiaoVendasSearch();
Search categoriaPedidoSearch();
Search tipoClienteSearch();
// Price tables not cancelled and not yet listed in the memo (IN-list key 3).
Search tabelaPrecoSearch();
// Currencies, for both the filter and the target currency.
Search moedaSearch();

// The warehouse search of TF_PesquisaGlobal5Report (with the active flag
// column its filter needs).
QString almoxarifadoSql();

// Before the product-line and price-table searches: stores the codes the
// memo already lists under chave (5 or 3) as text values, for the search to
// leave out. A memo holding only "0" is cleared first; returns the memo's
// text as it then is.
QString excludeListed(int chave, const QString &memo);

} // namespace ardel::sales_result
