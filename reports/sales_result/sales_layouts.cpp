#include "reports/sales_result/sales_layouts.h"

#include "printing/engine/layoutfile.h"
#include "printing/query_pipeline.h"
#include "printing/engine/report.h"
#include "reports/sales_result/form_state.h"
#include "reports/sales_result/header_captions.h"
#include "reports/sales_result/query_catalog.h"
#include "reports/sales_result/report_params.h"
#include "reports/sales_result/synthetic_layouts.h"
#include "reports/sales_result/layout_parts_p.h"
#include "session/db/query.h"
#include "session/lang_dispatcher.h"

#include <QFile>

#include <algorithm>

#include <stdexcept>

static void initLayoutResources()
{
    // The layout files live in a static library's resources.
    Q_INIT_RESOURCE(sales_result_layouts);
}

namespace ardel::sales_result {

namespace re = reportengine;
using layout_parts::band;
using layout_parts::component;

namespace {

const std::pair<const char *, const char *> kPipelines[] = {
    {"ppBDEPipeline1", "Q_Relatorio"},
    {"ppBDEPipeline2", "Q_RelatorioSintetico"},
    {"ppBDEPipeline3", "Q_Devolucoes"},
    {"ppBDEPipeline4", "Q_DevolucaoSintetico"},
    {"ppBDEPipeline5", "Q_RelatorioSinteticoCliente"},
    {"ppBDEPipeline6", "Q_DevolucaoSinteticoCliente"},
    {"ppRelatorioSomenteResumo", "Q_RelatorioSomenteResumo"},
    {"ppBDETotal", "Q_Total"},
    {"ppResumoFaturamento", "Q_ResumoFaturamento"},
};

} // namespace

QString pipelineQuery(const QString &pipeline)
{
    for (const auto &[p, q] : kPipelines)
        if (pipeline.compare(QLatin1String(p), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(q);
    return {};
}

QString layoutSource(const QString &name)
{
    static const bool loaded = (initLayoutResources(), true);
    Q_UNUSED(loaded);
    QFile f(QStringLiteral(":/sales_result/layouts/%1.layout").arg(name));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

SalesLayouts::SalesLayouts(RunContext &context) : m_ctx(context)
{
    re::LayoutResolver resolver;
    resolver.pipeline = [this](const QString &name) -> std::optional<re::PipelineRef> {
        const QString query = pipelineQuery(name);
        if (query.isEmpty())
            return std::nullopt;
        auto it = m_pipelines.find(query);
        if (it == m_pipelines.end())
            it = m_pipelines.emplace(query, std::make_unique<ardel::QueryPipeline>(m_ctx.query(query))).first;
        return re::PipelineRef{it->second.get(), queryColumns(query)};
    };
    resolver.fragment = [](const QString &name) -> std::optional<QString> {
        const QString text = layoutSource(name);
        if (text.isEmpty())
            return std::nullopt;
        return text;
    };
    for (const QString &name : layoutNames()) {
        const QString text = layoutSource(name);
        if (text.isEmpty())
            throw std::logic_error("layout file missing: " + name.toStdString());
        m_reports[name] = re::loadLayout(name + QStringLiteral(".layout"), text, resolver);
    }
    installAnalytic(*m_reports.at(QString::fromLatin1(PPR_ResultadoVenda)));
    installSummaryOnly(*m_reports.at(QString::fromLatin1(PPR_ResultadoVendaResumo)));
    installSynthetic(*m_reports.at(QString::fromLatin1(PPR_ResultadoVendaSintetico)), m_ctx, m_abriuResumos);
    installSyntheticByClient(*m_reports.at(QString::fromLatin1(PPR_ResultadoVendaSinteticoCliente)), m_ctx,
                             m_abriuResumos);
    installReturnsOnly();
    // Every run prints in the conventions of the language the run was asked
    // in: the form's preview and print, the batch program and the tools alike.
    for (auto &[name, report] : m_reports) {
        re::Report *r = report.get();
        r->beforePrint = [this, r, start = std::move(r->beforePrint)] {
            r->locale = LangDispatcher::locale(m_ctx.state().language);
            if (start)
                start();
        };
    }
}

SalesLayouts::~SalesLayouts() = default;

re::Report *SalesLayouts::report(const QString &name)
{
    for (auto &[n, r] : m_reports)
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            return r.get();
    return nullptr;
}

void SalesLayouts::installAnalytic(re::Report &r)
{
    auto &logo = component<re::Image>(r, "ppImage1");
    auto &matriz = component<re::Label>(r, "ppLblMatrizResultadoVenda");
    auto &moedaCaption = component<re::Label>(r, "ppLblMoedaResultadoVenda");
    auto &moeda = component<re::Label>(r, "ppTxtMoedaResultadoVenda");
    auto &vendas = component<re::CheckBox>(r, "myCheckBoxVendas");
    auto &transferencia = component<re::CheckBox>(r, "myCheckBoxTransferencia");
    auto &motivoHeader = band(r, "ppGroupHeaderBand12");
    auto &motivoFooter = band(r, "ppGroupFooterBand12");
    auto &totalTipo = component<re::Label>(r, "ppLabel91");

    // PPR_ResultadoVendaBeforePrint: every run starts over, a reprint from
    // the preview included.
    r.beforePrint = [this, &logo, &matriz, &moedaCaption, &moeda, &motivoHeader, &motivoFooter] {
        m_abriuResumos = false;
        loadLogo(logo);
        m_dataDevolucao = QDate();
        const FormState &s = m_ctx.state();
        motivoHeader.visible = s.ckbQuebraMotivoDevolucao;
        motivoFooter.visible = s.ckbQuebraMotivoDevolucao;
        setHeadOfficeCaption(matriz, s);
        setCurrencyCaptions(moedaCaption, moeda, s);
    };

    // ppHeaderBand1BeforePrint
    band(r, "ppHeaderBand1").beforePrint = [this, &vendas, &transferencia] {
        markSaleTypes(vendas, transferencia, m_ctx.state());
    };

    // A day with only returns or bonuses prints its placeholder row as its
    // description alone, whatever figures the row carries, under the column
    // headings without the agent bar (they take its place), and without an
    // agent total: the day's totals and net line stand under their
    // headings as on any other day.
    auto placeholder = [this] { return isPlaceholderRow(m_ctx.query(QStringLiteral("Q_Relatorio"))); };
    auto &detail = band(r, "ppDetailBand1");
    auto &descricao = component<re::DBText>(r, "ppDBText404");
    detail.beforePrint = [placeholder, &detail, &descricao] {
        const bool only = placeholder();
        for (const auto &c : detail.components())
            c->visible = !only || c.get() == &descricao;
    };
    auto &agentHeader = band(r, "ppGroupHeaderBand2");
    auto &headings = component<re::Region>(r, "ppCabecalhoVendas");
    double barTop = headings.top;
    for (const auto &c : agentHeader.components())
        if (c.get() != &headings)
            barTop = std::min(barTop, c->top);
    const double headingsTop = headings.top, headerHeight = agentHeader.height, lift = headings.top - barTop;
    agentHeader.beforePrint = [=, &agentHeader, &headings] {
        const bool only = placeholder();
        for (const auto &c : agentHeader.components())
            c->visible = !only || c.get() == &headings;
        headings.top = only ? headingsTop - lift : headingsTop;
        agentHeader.height = only ? headerHeight - lift : headerHeight;
    };
    auto &agentFooter = band(r, "ppGroupFooterBand1");
    agentFooter.beforePrint = [placeholder, &agentFooter] { agentFooter.visible = !placeholder(); };

    // ppGroupFooterBand2BeforePrint: the returns of the footer's date, and
    // the date's sales net of them.
    struct Net
    {
        re::Variable *variable;
        const char *sales;
        const char *returns;
    };
    const std::vector<Net> nets = {
        {&component<re::Variable>(r, "vQtdeLiquida"), "QUANTIDADE_GERAL_DATA", "QUANTIDADE_GERAL"},
        {&component<re::Variable>(r, "vPesoLiquido"), "PESO_GERAL_DATA", "PESO_GERAL"},
        {&component<re::Variable>(r, "vVendaBrutaLiq"), "VENDA_BRUTA_GERAL_DATA", "VENDA_BRUTA_GERAL"},
        {&component<re::Variable>(r, "vComissaoLiquida"), "COMISSAO_GERAL_DATA", "COMISSAO_GERAL"},
        {&component<re::Variable>(r, "vIcmsLiquido"), "ICMS_GERAL_DATA", "ICMS_GERAL"},
        {&component<re::Variable>(r, "vPisCofinsLiq"), "PIS_COFINS_GERAL_DATA", "PIS_COFINS_GERAL"},
        {&component<re::Variable>(r, "vSTIPILiq"), "STIPI_GERAL_DATA", "STIPI_GERAL"},
        {&component<re::Variable>(r, "vVendaLiquida"), "TOTAL_VENDA_LIQUIDA_DATA",
         "TOTAL_VENDA_LIQUIDA_GERAL"},
        {&component<re::Variable>(r, "vCustoTotalLiq"), "CUSTO_TOTAL_GERAL_DATA", "CUSTO_TOTAL_GERAL"},
        {&component<re::Variable>(r, "vDespesasAcessorias"), "DESP_ACESSORIAS_GERAL_DATA",
         "DESPESAS_ACESSORIAS_GERAL"},
    };
    auto &qtde = component<re::Variable>(r, "vQtdeLiquida");
    auto &peso = component<re::Variable>(r, "vPesoLiquido");
    auto &pesoMedio = component<re::Variable>(r, "vPesoMedioLiq");
    // The day's sales totals: blank on a day without sales, like its
    // placeholder line (its returns and net line print as on any day).
    auto &dateFooter = band(r, "ppGroupFooterBand2");
    std::vector<re::Component *> dayTotals;
    for (const auto &c : dateFooter.components())
        if (dynamic_cast<re::DBText *>(c.get()))
            dayTotals.push_back(c.get());
    dateFooter.beforePrint = [this, nets, placeholder, dayTotals, &qtde, &peso, &pesoMedio] {
        db::Query &relatorio = m_ctx.query(QStringLiteral("Q_Relatorio"));
        db::Query &devolucoes = m_ctx.query(QStringLiteral("Q_Devolucoes"));
        const bool withoutSales = placeholder();
        for (re::Component *c : dayTotals)
            c->visible = !withoutSales;
        const QDate data = relatorio.fieldByName(QStringLiteral("data_faturamento")).asDate();
        // Printed again for the same date: the values are in place.
        if (data == m_dataDevolucao)
            return;
        if (m_ctx.opening().streams()) {
            // Streamed sales: only the day's returns are held at a time.
            m_ctx.AbrirConsulta(devolucoes, data, data);
        } else {
            devolucoes.setFiltered(false);
            devolucoes.setFilter(
                QStringLiteral("data_faturamento = '%1'").arg(data.toString(QStringLiteral("dd/MM/yyyy"))));
            devolucoes.setFiltered(true);
        }
        // The day's running totals are complete on its last row; an empty
        // set reads as 0.
        devolucoes.last();
        m_dataDevolucao = data;
        // Exact decimals all the way: a difference taken in floating point
        // lands beside a rounding tie (2.799,905 as 2.799,9049...) and
        // prints the lower neighbour.
        for (const Net &n : nets)
            n.variable->setValue(decimalOf(relatorio, QString::fromLatin1(n.sales)) -
                                 decimalOf(devolucoes, QString::fromLatin1(n.returns)));
        // Over the quantity as the variable rounded it.
        const re::Decimal q = qtde.value();
        pesoMedio.setValue(q.isZero() ? re::Decimal() : peso.value().divided(q));
        // The filter stays: the sub-report prints this date's returns.
        devolucoes.first();
    };

    // ppGroupFooterBand3BeforePrint
    band(r, "ppGroupFooterBand3").beforePrint = [this, &totalTipo] {
        const db::Query &devolucoes = m_ctx.query(QStringLiteral("Q_Devolucoes"));
        totalTipo.caption = QStringLiteral("Total ") +
                            devolucoes.fieldByName(QStringLiteral("descricao_tipo")).asString() +
                            QStringLiteral(":");
    };

    // ppSummaryBand1BeforePrint: the period's returns and net totals, once
    // a run.
    band(r, "ppSummaryBand1").beforePrint = [this] {
        if (m_abriuResumos)
            return;
        db::Query &relatorio = m_ctx.query(QStringLiteral("Q_Relatorio"));
        if (relatorio.isActive() && !relatorio.isEmpty()) {
            db::Query &total = m_ctx.query(QStringLiteral("Q_Total"));
            const FormState &s = m_ctx.state();
            total.close();
            s.params().bind(total, s.cxDataInicial.startOfDay(), s.cxDataFinal.startOfDay());
            SalesTotals::fromQuery(relatorio).bind(total);
            total.open();
        }
        m_abriuResumos = true;
    };
}

void SalesLayouts::installSummaryOnly(re::Report &r)
{
    auto &logo = component<re::Image>(r, "ppImage7");
    auto &matriz = component<re::Label>(r, "ppTxtEmpresaMatrizResumo");
    auto &moedaCaption = component<re::Label>(r, "ppLblMoedaResumo");
    auto &moeda = component<re::Label>(r, "ppTxtMoedaResumo");
    auto &vendas = component<re::CheckBox>(r, "ppCkbVendasResumo");
    auto &transferencia = component<re::CheckBox>(r, "ppCkbTransferenciaResumo");

    // PPR_ResultadoVendaResumoBeforePrint
    r.beforePrint = [this, &logo, &matriz, &moedaCaption, &moeda] {
        m_abriuResumos = false;
        loadLogo(logo);
        const FormState &s = m_ctx.state();
        setHeadOfficeCaption(matriz, s);
        setCurrencyCaptions(moedaCaption, moeda, s);
    };
    // ppHeaderBand7BeforePrint
    band(r, "ppHeaderBand7").beforePrint = [this, &vendas, &transferencia] {
        markSaleTypes(vendas, transferencia, m_ctx.state());
    };
}

} // namespace ardel::sales_result
