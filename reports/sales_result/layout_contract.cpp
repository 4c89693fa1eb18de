#include "reports/sales_result/layout_contract.h"

#include "printing/engine/report.h"
#include "reports/sales_result/form_state.h"
#include "session/db/query.h"

#include <stdexcept>

namespace ardel::sales_result {

QStringList layoutNames()
{
    return {PPR_ResultadoVenda,   PPR_ResultadoVendaSintetico, PPR_ResultadoVendaSinteticoCliente,
            PPR_ResultadoVendaResumo, ppReportDevAnalitico, ppReportDevSintetico,
            ppReportDevSinteticoCliente};
}

const std::array<NamedComponent, 7> empresaLabels{{
    {PPR_ResultadoVenda, "ppLabel127"},
    {PPR_ResultadoVendaSintetico, "ppLabel130"},
    {PPR_ResultadoVendaSinteticoCliente, "ppLabel197"},
    {ppReportDevAnalitico, "ppLabel540"},
    {ppReportDevSintetico, "ppLabel607"},
    {ppReportDevSinteticoCliente, "ppLabel685"},
    {PPR_ResultadoVendaResumo, "ppTxtEmpresaResumo"},
}};

const std::array<NamedComponent, 7> linhaLabels{{
    {ppReportDevAnalitico, "ppLabel905"},
    {PPR_ResultadoVenda, "ppLabel906"},
    {ppReportDevSintetico, "ppLabel907"},
    {PPR_ResultadoVendaSintetico, "ppLabel908"},
    {ppReportDevSinteticoCliente, "ppLabel909"},
    {PPR_ResultadoVendaSinteticoCliente, "ppLabel910"},
    {PPR_ResultadoVendaResumo, "ppLabel911"},
}};

const std::array<NamedComponent, 7> tabelaPrecoLabels{{
    {ppReportDevAnalitico, "ppTabelaPrecoDevAnalitico"},
    {PPR_ResultadoVenda, "ppTabelaPrecoResultadoVenda"},
    {ppReportDevSintetico, "ppTabelaPrecoDevSintetico"},
    {PPR_ResultadoVendaSintetico, "ppTabelaPrecoResultVendaSintetico"},
    {ppReportDevSinteticoCliente, "ppTabelaPrecoDevSinteticoCliente"},
    {PPR_ResultadoVendaSinteticoCliente, "ppTabelaPrecoVendaSinteticoCliente"},
    {PPR_ResultadoVendaResumo, "ppTxtTabelaPrecoResumo"},
}};

// The run lists the nine triples in one order; which layout holds which is
// ours to choose: the sales grids first, then their returns sub-reports,
// then the returns-only layouts, each in variant order.
const std::array<PriceColumn, 9> priceColumns{{
    {PPR_ResultadoVenda, "", "ppLabel864", "ppLabel800", "ppDBText422"},
    {PPR_ResultadoVendaSintetico, "", "ppLabel865", "ppLabel798", "ppDBText423"},
    {PPR_ResultadoVendaSinteticoCliente, "", "ppLabel866", "ppLabel799", "ppDBText424"},
    {PPR_ResultadoVenda, "ppSubReportDevolucao", "ppLabel867", "ppLabel804", "ppDBText427"},
    {PPR_ResultadoVendaSintetico, "ppSubReport3", "ppLabel868", "ppLabel801", "ppDBText428"},
    {PPR_ResultadoVendaSinteticoCliente, "ppSubReport1", "ppLabel869", "ppLabel802", "ppDBText432"},
    {ppReportDevAnalitico, "", "ppLabel870", "ppLabel807", "ppDBText434"},
    {ppReportDevSintetico, "", "ppLabel871", "ppLabel805", "ppDBText435"},
    {ppReportDevSinteticoCliente, "", "ppLabel872", "ppLabel806", "ppDBText436"},
}};

namespace {

reportengine::Report &layout(LayoutSet &layouts, const char *name)
{
    if (auto *r = layouts.report(QString::fromLatin1(name)))
        return *r;
    throw std::logic_error(std::string("layout not found: ") + name);
}

template<class T>
T &component(reportengine::Report &r, const char *name)
{
    if (auto *c = r.findAs<T>(QString::fromLatin1(name)))
        return *c;
    throw std::logic_error("component " + std::string(name) + " not found in " + r.name.toStdString());
}

void caption(LayoutSet &layouts, const std::array<NamedComponent, 7> &labels, const QString &text)
{
    for (const auto &l : labels)
        component<reportengine::Label>(layout(layouts, l.layout), l.component).caption = text;
}

} // namespace

void applyHeaderTexts(LayoutSet &layouts, const QString &empresas, const QString &linhas,
                      const QString &tabelas)
{
    caption(layouts, empresaLabels, empresas);
    caption(layouts, linhaLabels, linhas);
    caption(layouts, tabelaPrecoLabels, tabelas);
}

void applyPriceColumn(LayoutSet &layouts, bool exibeTabelaPreco)
{
    for (const auto &c : priceColumns) {
        auto &r = layout(layouts, c.layout);
        component<reportengine::Label>(r, c.tabelaLabel).visible = exibeTabelaPreco;
        component<reportengine::Label>(r, c.captionLabel).caption =
            exibeTabelaPreco ? QStringLiteral("Preço") : QStringLiteral("Moeda");
        component<reportengine::DBText>(r, c.field).setField(
            exibeTabelaPreco ? QStringLiteral("NUMERO_TABELA") : QStringLiteral("CIFRA_CONVERSAO"));
    }
}

namespace {

// A billing day with only returns or bonuses comes out of the analytic
// statement as a placeholder row ("Não há vendas nesta data") without an
// operation category: such rows are no sales.
bool hasSales(db::Query &relatorio)
{
    bool found = false;
    for (relatorio.first(); !found && !relatorio.eof(); relatorio.next())
        found = !relatorio.fieldByName(QStringLiteral("OPERACAO_CATEGORIA")).isNull();
    relatorio.first();
    return found;
}

} // namespace

QString openVariantQueries(RunContext &ctx)
{
    const FormState &s = ctx.state();
    auto open = [&](const char *name) -> db::Query & {
        return ctx.AbrirConsulta(ctx.query(QString::fromLatin1(name)), s.cxDataInicial, s.cxDataFinal);
    };
    switch (s.rdgTipoRel) {
    case 0: {
        // The analytic layout filters the returns by day while printing: a
        // filter left from the last run would hide the other days.
        db::Query &dev = ctx.query(QStringLiteral("Q_Devolucoes"));
        dev.close();
        dev.setFilter(QString());
        dev.setFiltered(false);
        const bool vendas = hasSales(open("Q_Relatorio"));
        const bool devolucoes = !open("Q_Devolucoes").isEmpty();
        if (vendas)
            return QString::fromLatin1(PPR_ResultadoVenda);
        return devolucoes ? QString::fromLatin1(ppReportDevAnalitico) : QString();
    }
    case 1: {
        const bool vendas = !open("Q_RelatorioSintetico").isEmpty();
        open("Q_ResumoFaturamento");
        if (vendas)
            return QString::fromLatin1(PPR_ResultadoVendaSintetico);
        return open("Q_DevolucaoSintetico").isEmpty() ? QString() : QString::fromLatin1(ppReportDevSintetico);
    }
    case 2:
        if (!open("Q_RelatorioSinteticoCliente").isEmpty())
            return QString::fromLatin1(PPR_ResultadoVendaSinteticoCliente);
        return open("Q_DevolucaoSinteticoCliente").isEmpty() ? QString()
                                                              : QString::fromLatin1(ppReportDevSinteticoCliente);
    case 3:
        return open("Q_RelatorioSomenteResumo").isEmpty() ? QString() : QString::fromLatin1(PPR_ResultadoVendaResumo);
    }
    throw std::invalid_argument("unknown report variant " + std::to_string(s.rdgTipoRel));
}

} // namespace ardel::sales_result
