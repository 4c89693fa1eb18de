/*
 * Ties each report variant to its layouts, statements and named components, and prepares them for
 * a run. The tables are the single place for these names, and the functions that write captions
 * and price columns raise an error when a name is not found instead of passing over it.
 * openVariantQueries() then opens the variant's statements and decides from their rows which
 * layout is used.
 */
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

// Variants 0 to 2 have a sales and a returns-only layout, variant 3 only the former.
// openVariantQueries() and chartVariant() depend on that flag, and each pair of variant and flag
// must stay unique because the lookups stop at the first match.
const std::array<LayoutStatement, 7> layoutStatements{{
    {PPR_ResultadoVenda, 0, false, "Q_Relatorio"},
    {ppReportDevAnalitico, 0, true, "Q_Devolucoes"},
    {PPR_ResultadoVendaSintetico, 1, false, "Q_RelatorioSintetico"},
    {ppReportDevSintetico, 1, true, "Q_DevolucaoSintetico"},
    {PPR_ResultadoVendaSinteticoCliente, 2, false, "Q_RelatorioSinteticoCliente"},
    {ppReportDevSinteticoCliente, 2, true, "Q_DevolucaoSinteticoCliente"},
    {PPR_ResultadoVendaResumo, 3, false, "Q_RelatorioSomenteResumo"},
}};

// Ignores case, and gives an empty string for an unknown layout.
QString layoutQuery(const QString &layout)
{
    for (const auto &l : layoutStatements)
        if (layout.compare(QLatin1String(l.layout), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(l.query);
    return {};
}

// An empty result means the variant has no such layout, as for variant 3 with returnsOnly. Callers
// test for it.
QString variantLayout(int variant, bool returnsOnly)
{
    for (const auto &l : layoutStatements)
        if (l.variant == variant && l.returnsOnly == returnsOnly)
            return QString::fromLatin1(l.layout);
    return {};
}

// Names every layout once, as do the two tables below. A layout left out would keep its old
// caption without any error.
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

// The error names both the component and the report, since the same call serves all the layouts.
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

// Writes to all seven layouts, whichever one is printed later. A missing label throws midway, with
// the earlier captions already changed.
void applyHeaderTexts(LayoutSet &layouts, const QString &empresas, const QString &linhas,
                      const QString &tabelas)
{
    caption(layouts, empresaLabels, empresas);
    caption(layouts, linhaLabels, linhas);
    caption(layouts, tabelaPrecoLabels, tabelas);
}

void applyPriceColumn(LayoutSet &layouts, bool exibeTabelaPreco)
{
    // Both states are written in full, so a run without price tables undoes what a run with them
    // set. Components listed under a sub-report are also looked up from the layout, so the search
    // has to reach them from there.
    for (const auto &c : priceColumns) {
        auto &r = layout(layouts, c.layout);
        component<reportengine::Label>(r, c.tabelaLabel).visible = exibeTabelaPreco;
        component<reportengine::Label>(r, c.captionLabel).caption =
            exibeTabelaPreco ? QStringLiteral("Preço") : QStringLiteral("Moeda");
        component<reportengine::DBText>(r, c.field).setField(
            exibeTabelaPreco ? QStringLiteral("NUMERO_TABELA") : QStringLiteral("CIFRA_CONVERSAO"));
    }
}

// Looks only at the row the query stands on. A statement can thus have rows and still no sales,
// which is why isEmpty() is not enough for the analytic variant.
bool isPlaceholderRow(const db::Query &relatorio)
{
    return relatorio.fieldByName(QStringLiteral("OPERACAO_CATEGORIA")).isNull();
}

namespace {

bool hasSales(db::Query &relatorio)
{
    bool found = false;
    for (relatorio.first(); !found && !relatorio.eof(); relatorio.next())
        found = !isPlaceholderRow(relatorio);
    // The loop steps once more after finding a sale, so the cursor is already past it. Without the
    // rewind the reader would miss the first rows.
    relatorio.first();
    return found;
}

} // namespace

// Returns the layout to use, with its statement open, or an empty string when there is nothing to
// show. For variant 0 with only placeholder rows but some returns, hasSales() is false,
// Q_Devolucoes has rows, and the result is ppReportDevAnalitico.
QString openVariantQueries(RunContext &ctx)
{
    const FormState &s = ctx.state();
    const Opening how = ctx.opening();
    const int variant = s.rdgTipoRel;
    const QString own = variantLayout(variant);
    // Checked before any query is touched, so an unknown variant changes nothing.
    if (own.isEmpty())
        throw std::invalid_argument("unknown report variant " + std::to_string(variant));
    // Empty for the summary-only variant, hence the checks before each use outside the analytic
    // branches.
    const QString standIn = variantLayout(variant, true);
    auto open = [&](const QString &name) -> db::Query & {
        return ctx.AbrirConsulta(ctx.query(name), s.cxDataInicial, s.cxDataFinal);
    };
    const bool print = how.scope == Opening::Print;

    if (variant == 0) {
        // The analytic layout filters the returns by day while printing: a
        // filter left from the last run would hide the other days.
        db::Query &dev = ctx.query(layoutQuery(standIn));
        // Closed first, so the filter is cleared on a closed query and the next opening starts
        // without it.
        dev.close();
        dev.setFilter(QString());
        dev.setFiltered(false);
    }
    // Every run says how it reads: one after a streamed run reads whole again.
    ctx.query(layoutQuery(own)).setForwardOnly(how.streams(), how.blockRows);
    // Both statements get their reading mode before either is opened below.
    if (!standIn.isEmpty())
        ctx.query(layoutQuery(standIn)).setForwardOnly(how.streams(true), how.blockRows);

    if (variant == 0) {
        const QString returns = layoutQuery(standIn);
        db::Query &relatorio = open(layoutQuery(own));
        const bool vendas = hasSales(relatorio);
        // Streamed sales leave the returns to the date footer, a day at a
        // time; a file writes the sales alone.
        if (vendas && (!print || how.streams()))
            return own;
        // Opened even when there are sales, because the analytic layout prints the returns beside
        // them and needs the rows at hand.
        const bool devolucoes = !open(returns).isEmpty();
        return vendas ? own : devolucoes ? standIn : QString();
    }

    // Here any row counts as a sale; the placeholder test belongs to the analytic statement alone.
    const bool vendas = !open(layoutQuery(own)).isEmpty();
    // The synthetic layout prints the billing summary beside its sales.
    if (variant == 1 && print)
        open(QStringLiteral("Q_ResumoFaturamento"));
    // The returns statement is not opened by this function in this case, only when the sales are
    // empty.
    if (vendas)
        return own;
    if (standIn.isEmpty())
        return {};
    return open(layoutQuery(standIn)).isEmpty() ? QString() : standIn;
}

} // namespace ardel::sales_result
