#pragma once

// Band handlers of the two synthetic layouts, PPR_ResultadoVendaSintetico
// and PPR_ResultadoVendaSinteticoCliente: the captions and check boxes of
// their page header, the return-type totals of their returns block, and
// the net line of their summary, worked out once a run from the period
// totals of the sales statement and of the returns statement. The returns
// statement is opened here, through ctx.AbrirConsulta, when the summary
// starts: a run with sales leaves it closed.
//
// abriuResumos is the layouts' flag "the returns of this run are open": each
// run starts it over, so a reprint reopens them. It must outlive the report.
// Both throw std::logic_error when a component or band they use is missing.

namespace reportengine {
class Report;
} // namespace reportengine

namespace ardel::sales_result {

class RunContext;

void installSynthetic(reportengine::Report &r, RunContext &ctx, bool &abriuResumos);
void installSyntheticByClient(reportengine::Report &r, RunContext &ctx, bool &abriuResumos);

} // namespace ardel::sales_result
