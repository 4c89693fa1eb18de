#pragma once

// The seven layouts of the statement, loaded from their layout files (under
// layouts/, compiled in) over the form's queries, with the band handlers of
// the analytic and summary-only layouts installed.
//
// The layouts' pipelines and the queries behind them:
//   ppBDEPipeline1 Q_Relatorio          ppBDEPipeline3 Q_Devolucoes
//   ppBDEPipeline2 Q_RelatorioSintetico ppBDEPipeline4 Q_DevolucaoSintetico
//   ppBDEPipeline5 Q_RelatorioSinteticoCliente
//   ppBDEPipeline6 Q_DevolucaoSinteticoCliente
//   ppRelatorioSomenteResumo Q_RelatorioSomenteResumo
//   ppBDETotal Q_Total                  ppResumoFaturamento Q_ResumoFaturamento
// A layout is checked against the columns of its statements when it loads.

#include "reports/sales_result/layout_contract.h"

#include <QDate>
#include <QString>

#include <map>
#include <memory>

namespace reportengine {
class Pipeline;
class Report;
} // namespace reportengine

namespace ardel::sales_result {

class SalesLayouts : public LayoutSet
{
public:
    // Throws reportengine::LayoutError when a layout file does not load, and
    // std::logic_error when a handler's component is missing.
    explicit SalesLayouts(RunContext &context);
    ~SalesLayouts() override;

    reportengine::Report *report(const QString &name) override;

    // Per-run state of the handlers; both are reset when a run starts.
    // The billing date the returns were last restricted to (invalid: none):
    // filtered out of the period's Q_Devolucoes, or, when the run streams
    // Q_Relatorio, opened for that day alone.
    QDate DataDevolucao() const { return m_dataDevolucao; }
    // The period's returns and net totals have been opened in this run.
    bool AbriuResumos() const { return m_abriuResumos; }

private:
    void installAnalytic(reportengine::Report &r);
    void installSummaryOnly(reportengine::Report &r);
    // The three returns-only layouts (returns_layouts.cpp).
    void installReturnsOnly();

    RunContext &m_ctx;
    std::map<QString, std::unique_ptr<reportengine::Pipeline>> m_pipelines;
    std::map<QString, std::unique_ptr<reportengine::Report>> m_reports;
    QDate m_dataDevolucao;
    bool m_abriuResumos = false;
};

// The query behind a layout pipeline; empty for an unknown pipeline.
QString pipelineQuery(const QString &pipeline);

// The text of a layout file or fragment compiled in ("PPR_ResultadoVenda",
// "frame_header"); empty when there is none.
QString layoutSource(const QString &name);

} // namespace ardel::sales_result
