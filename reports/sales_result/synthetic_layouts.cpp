/*
 * Wires the print handlers of two report layouts that share one behaviour and differ only in the
 * names of their statements, bands and components. A table holds those names, and one shared
 * installer resolves them and hangs handlers on the report, its page header, a group footer and
 * the summary band. In a run, the report handler clears the returns flag and sets the captions,
 * and the summary handler opens the returns statement if the flag is clear and then fills the net
 * line. The handlers keep references to the run context and the flag, so both must outlive them.
 */
#include "reports/sales_result/synthetic_layouts.h"

#include "printing/engine/decimal.h"
#include "printing/engine/report.h"
#include "printing/query_pipeline.h"
#include "reports/sales_result/form_state.h"
#include "reports/sales_result/header_captions.h"
#include "reports/sales_result/layout_contract.h"
#include "reports/sales_result/layout_parts_p.h"
#include "session/db/query.h"

#include <stdexcept>
#include <string>

namespace ardel::sales_result {

namespace re = reportengine;
using layout_parts::band;
using layout_parts::component;

namespace {

// The names that tell the two layouts apart.
struct Names
{
    const char *vendas, *devolucoes; // the statements
    const char *image, *matriz, *moedaCaption, *moeda, *checkVendas, *checkTransferencia;
    const char *pageHeader, *summary, *motivoHeader, *motivoFooter, *tipoFooter, *tipoLabel;
    // The net line, column by column.
    const char *qtde, *peso, *pesoMedio, *vendaBruta, *comissao, *icms, *pisCofins, *stipi, *desconto,
        *despesas, *vendaLiquida, *custo, *margem, *percentual;
    // The sales statements name their accessory-expenses total apart.
    const char *despesasVendas;
};

// Filled by position: the strings follow the field order of Names, and as they all have the same
// type, a swapped pair still compiles. vPrecoMedioSint stands in the pesoMedio place, so it
// receives weight divided by quantity.
const Names kSintetico{
    "Q_RelatorioSintetico", "Q_DevolucaoSintetico",
    "ppImage2", "ppLblMatrizResultadoVendaSintetico", "ppLblMoedaResultadoVendaSintetico",
    "ppTxtMoedaResultadoVendaSintetico", "myCheckBoxVendasSintetico", "myCheckBoxTransferenciaSintetico",
    "ppHeaderBand2", "ppSummaryBand3", "ppGroupHeaderBand13", "ppGroupFooterBand13", "ppGroupFooterBand6",
    "ppLabel195",
    "vQtdeSint", "vPesoSint", "vPrecoMedioSint", "vVendaBrutaSint", "vComissaoSint", "vIcmsSint",
    "vPisCofinsSint", "vSTIPISint", "vBonificacaoSint", "vDespesasAcessoriasSint", "vVendaLiqSint",
    "vCustoSint", "vMargemContribSint", "ppVariable1",
    "DESP_ACESSORIAS_GERAL",
};

// The last entry is not the one in kSintetico: here the sales statement spells the expenses total
// DESPESAS_ACESSORIAS_GERAL, the same as the returns column.
const Names kSinteticoCliente{
    "Q_RelatorioSinteticoCliente", "Q_DevolucaoSinteticoCliente",
    "ppImage3", "ppLblMatrizResultadoVendaSinteticoCliente", "ppLblMoedaResultadoVendaSinteticoCliente",
    "ppTxtMoedaResultadoVendaSinteticoCliente", "myCheckBoxVendasSinteticoCli",
    "myCheckBoxTransferenciaSinteticoCli",
    "ppHeaderBand3", "ppSummaryBand4", "ppGroupHeaderBand14", "ppGroupFooterBand14", "ppGroupFooterBand4",
    "ppLabel228",
    "vQtdeSintCli", "vPesoSintCli", "vPesoMedioSintCli", "vVendaBrutaSintCli", "vComissaoSintCli",
    "vIcmsSintCli", "vPisCofinsSintCli", "vSTIPISintCli", "vBonificacaoSintCli", "vDespAcessoriasSintCli",
    "vVendaLiqSintCli", "vCustoSintCli", "vMargemContribSintCli", "ppVariable2",
    "DESPESAS_ACESSORIAS_GERAL",
};

// A total of the statement's current row, exactly; null (or no row at all,
// as in an empty returns statement) reads as 0.
re::Decimal total(const db::Query &q, const char *column)
{
    return decimalOf(q, QString::fromLatin1(column));
}

// Looks up the components and bands now, so a missing one throws here and not in the middle of
// printing. The handlers copy the name pointers out of n, not n itself; these point to string
// literals, which last for the whole program.
void install(re::Report &r, RunContext &ctx, bool &abriuResumos, const Names &n)
{
    auto &logo = component<re::Image>(r, n.image);
    auto &matriz = component<re::Label>(r, n.matriz);
    auto &moedaCaption = component<re::Label>(r, n.moedaCaption);
    auto &moeda = component<re::Label>(r, n.moeda);
    auto &vendas = component<re::CheckBox>(r, n.checkVendas);
    auto &transferencia = component<re::CheckBox>(r, n.checkTransferencia);
    auto &motivoHeader = band(r, n.motivoHeader);
    auto &motivoFooter = band(r, n.motivoFooter);
    auto &tipoLabel = component<re::Label>(r, n.tipoLabel);

    // Start of a run: a reprint from the preview opens the returns again.
    r.beforePrint = [&ctx, &abriuResumos, &logo, &matriz, &moedaCaption, &moeda, &motivoHeader, &motivoFooter] {
        // Without this reset, a reprint would find the flag still set, skip AbrirConsulta in the
        // summary and subtract whatever the returns statement held from the run before.
        abriuResumos = false;
        loadLogo(logo);
        const FormState &s = ctx.state();
        // Header and footer of the group follow the same option, read again at each run, so they
        // show or hide together.
        motivoHeader.visible = s.ckbQuebraMotivoDevolucao;
        motivoFooter.visible = s.ckbQuebraMotivoDevolucao;
        setHeadOfficeCaption(matriz, s);
        setCurrencyCaptions(moedaCaption, moeda, s);
    };

    // Every page header.
    band(r, n.pageHeader).beforePrint = [&ctx, &vendas, &transferencia] {
        markSaleTypes(vendas, transferencia, ctx.state());
    };

    band(r, n.tipoFooter).beforePrint = [&ctx, &tipoLabel, q = n.devolucoes] {
        // The summary handler opens this statement, so the caption depends on that handler having
        // run first.
        const db::Query &dev = ctx.query(QString::fromLatin1(q));
        tipoLabel.caption = QStringLiteral("Total ") + dev.fieldByName(QStringLiteral("descricao_tipo")).asString() +
                            QStringLiteral(":");
    };

    // The net line: the period's sales less its returns, per column.
    struct Net
    {
        re::Variable *variable;
        const char *sales;
        const char *returns; // nullptr: nothing subtracted
    };
    // The summary handler keeps its own copy of this table; the pointers in it lead to the
    // report's own variables. Ratios and the margin are not listed, because they are worked out
    // from the net values afterwards.
    const std::vector<Net> nets = {
        {&component<re::Variable>(r, n.qtde), "QUANTIDADE_GERAL", "QUANTIDADE_GERAL"},
        {&component<re::Variable>(r, n.peso), "PESO_GERAL", "PESO_GERAL"},
        {&component<re::Variable>(r, n.vendaBruta), "VENDA_BRUTA_GERAL", "VENDA_BRUTA_GERAL"},
        {&component<re::Variable>(r, n.comissao), "COMISSAO_GERAL", "COMISSAO_GERAL"},
        {&component<re::Variable>(r, n.icms), "ICMS_GERAL", "ICMS_GERAL"},
        {&component<re::Variable>(r, n.pisCofins), "PIS_COFINS_GERAL", "PIS_COFINS_GERAL"},
        {&component<re::Variable>(r, n.stipi), "STIPI_GERAL", "STIPI_GERAL"},
        {&component<re::Variable>(r, n.vendaLiquida), "TOTAL_VENDA_LIQUIDA_GERAL", "TOTAL_VENDA_LIQUIDA_GERAL"},
        {&component<re::Variable>(r, n.custo), "CUSTO_TOTAL_GERAL", "CUSTO_TOTAL_GERAL"},
        // The sales discount as it is: the returns carry none to set against it.
        {&component<re::Variable>(r, n.desconto), "DESCONTO_GERAL", nullptr},
        {&component<re::Variable>(r, n.despesas), n.despesasVendas, "DESPESAS_ACESSORIAS_GERAL"},
    };
    auto &qtde = component<re::Variable>(r, n.qtde);
    auto &peso = component<re::Variable>(r, n.peso);
    auto &pesoMedio = component<re::Variable>(r, n.pesoMedio);
    auto &vendaBruta = component<re::Variable>(r, n.vendaBruta);
    auto &vendaLiquida = component<re::Variable>(r, n.vendaLiquida);
    auto &custo = component<re::Variable>(r, n.custo);
    auto &margem = component<re::Variable>(r, n.margem);
    auto &percentual = component<re::Variable>(r, n.percentual);

    band(r, n.summary).beforePrint = [&ctx, &abriuResumos, nets, &qtde, &peso, &pesoMedio, &vendaBruta,
                                      &vendaLiquida, &custo, &margem, &percentual, vq = n.vendas,
                                      dq = n.devolucoes] {
        db::Query &dev = ctx.query(QString::fromLatin1(dq));
        // The returns block of this band prints from it.
        if (!abriuResumos) {
            // The flag is set only after AbrirConsulta returns: if that throws, the flag stays
            // false and the next call tries again. Once set, further calls in the same run reuse
            // the open statement.
            const FormState &s = ctx.state();
            ctx.AbrirConsulta(dev, s.cxDataInicial, s.cxDataFinal);
            abriuResumos = true;
        }
        const db::Query &sales = ctx.query(QString::fromLatin1(vq));
        for (const Net &x : nets) {
            // Sales of 120 with returns of 20 give 100; with an empty returns statement the second
            // total is 0 and the sales figure stands.
            re::Decimal v = total(sales, x.sales);
            if (x.returns)
                v = v - total(dev, x.returns);
            x.variable->setValue(v);
        }
        // Weight per unit, over the quantity as the variable rounded it.
        const re::Decimal q = qtde.value(), w = peso.value();
        // Must follow the loop, which sets both variables. A weight of 250 over 100 units gives
        // 2.5; a zero on either side gives 0 and avoids the division.
        pesoMedio.setValue(q.isZero() || w.isZero() ? re::Decimal() : w.divided(q));
        // Taken from the variables, not from the statements, so the margin agrees with the two net
        // figures printed beside it.
        const re::Decimal m = vendaLiquida.value() - custo.value();
        margem.setValue(m);
        const re::Decimal vb = vendaBruta.value();
        // Raising the scale by 2 divides the gross by 100, so the quotient is already a
        // percentage: a gross of 200.00 becomes 2.0000, and a margin of 50 gives 25. A negative
        // margin gives a negative percentage; a zero gross gives 0.
        percentual.setValue(m.isZero() || vb.isZero()
                                ? re::Decimal()
                                : m.divided(re::Decimal::fromParts(vb.coefficient(), vb.scale() + 2)));
    };
}

} // namespace

void installSynthetic(re::Report &r, RunContext &ctx, bool &abriuResumos)
{
    install(r, ctx, abriuResumos, kSintetico);
}

void installSyntheticByClient(re::Report &r, RunContext &ctx, bool &abriuResumos)
{
    install(r, ctx, abriuResumos, kSinteticoCliente);
}

} // namespace ardel::sales_result
