#pragma once

#include "reports/sales_result/report_params.h"

#include <QDate>
#include <QString>
#include <QStringList>

namespace ardel::sales_result {

// Dates as the panel shows and takes them.
inline const QString DateFormat = QStringLiteral("dd/MM/yyyy");
// The text of a date edit left empty (its mask).
inline const QString EmptyDate = QStringLiteral("  /  /    ");

// The variants (rdgTipoRel) by the names the command-line tools take.
inline const QStringList VariantNames{QStringLiteral("analitico"), QStringLiteral("sintetico"),
                                      QStringLiteral("cliente"), QStringLiteral("resumo")};

// What a run rebuilds from the panel's company, product-line and price-table
// memos: whether each list is in force and the header text naming it. The
// form keeps them until the next run.
struct ListFilters
{
    int Empresa = 0;
    int vFiltraLinhaProduto = 0;
    int TabelaPreco = 0;
    QString EmpresasCabecalho;
    QString LinhaProdutoCabecalho;
    QString TabelaPrecoCabecalho;
    // The codes the three filters select, as the statements take them
    // (bound, so a read-only server can run them).
    QStringList empresasSelecionadas;
    QStringList linhasSelecionadas;
    QStringList tabelasSelecionadas;
};

// A plain copy of what the report form shows and keeps, taken when a run
// starts. The run reads it, the layouts' band handlers read it while
// printing, and tests build it without a window. Names follow the form's
// controls; numeric edits give their value (0 when empty), memos and date
// edits their text as shown.
struct FormState
{
    QString caption = QStringLiteral("Demonstrativo de Resultado de Vendas");
    // The module's interface language (LangDispatcher: 1 Portuguese, 2
    // Spanish, 3 English): the layouts print numbers and dates in its
    // conventions, whatever the process's locale.
    int language = 1;

    // Filters (Panel_1)
    QString dbeEmpresa;                // one code per line
    double dbeAgente = 0;
    double edtMatriz = 0;
    QString edtMatrizText;             // as displayed, for the head-office caption
    QString txtMatriz = QStringLiteral("<Todos>");
    QString cnpjMatriz;                // tax id of the chosen head office
    double dbeCliente = 0;
    double dbePedido = 0;
    QString dbeMemoLinhaProdutos = QStringLiteral("0");
    QString vLinhaProdutos;            // non-blank trimmed lines joined with ", "
    double dbeProduto = 0;
    double dbeAlmoxarifado = 0;
    double edtRegiaoVendas = 0;
    double edtCategoriaPedido = 0;
    double edtTipoCliente = 0;
    double vSequencialTipoCliente = 0; // what the statements filter by
    QString cxDataInicialText;         // EmptyDate when left empty
    QString cxDataFinalText;
    QDate cxDataInicial;               // invalid when its text is not a date
    QDate cxDataFinal;
    QString dbeTabelaPreco = QStringLiteral("0");
    bool ckbQuebraMotivoDevolucao = true;
    bool CkBExibiTabelaPreco = false;

    // Currency (panel_2, panel_2B)
    int rgMoeda = 0;                   // 0 "Filtrar Moeda", 1 "Converter Para"
    double edtFiltrarMoeda = 0;
    QString txtFiltrarMoeda;
    double edtConverterPara = 0;
    QString txtConverterPara;
    int rgConverterPara = 0;           // 0 "Cotação do dia", 1 "Utilizar Cotação no valor"
    QString edtDataCotacaoText;
    QDate edtDataCotacao;
    double edtValorCotacao = 0;

    int rdjVendas = 0;                 // 0 sales, 1 transfers, 2 both
    int rdgTipoRel = 1;                // 0 analytic, 1 synthetic, 2 by client, 3 summary only

    // Written by the run, kept by the form until the next run.
    ListFilters lists;

    // The parameter set every report statement takes, from this state.
    // Assumes a currency choice that the run has already validated.
    ReportParams params() const;
};

} // namespace ardel::sales_result
