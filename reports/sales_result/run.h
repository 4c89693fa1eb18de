#pragma once

// The run of the sales result statement (the report form's
// B_VisualizaClick after the print base form's hook), without a window: it
// reads a snapshot of the form, checks it, fills the keyed IN-lists, writes
// the header texts and the price column into the layouts, opens the chosen
// variant's statements and hands the chosen layout to the output.

#include "reports/sales_result/form_state.h"
#include "reports/sales_result/form_ui.h"
#include "reports/sales_result/layout_contract.h"
#include "reports/sales_result/query_set.h"

#include <QString>

#include <map>
#include <memory>

namespace ardel::db {
class Query;
} // namespace ardel::db

namespace ardel::sales_result {

// Owns one query per statement of the report, on the form's connection, and
// serves the layouts' band handlers while a layout prints.
class SalesResultRun final : public QuerySet
{
public:
    explicit SalesResultRun(const QString &databaseName = QStringLiteral("Data_Base"));
    ~SalesResultRun() override;
    SalesResultRun(const SalesResultRun &) = delete;
    SalesResultRun &operator=(const SalesResultRun &) = delete;

    // One run over state; print sends the layout to the printer, otherwise
    // to the preview. A failed check shows its box through ui (focusing the
    // field it names) and throws SilentAbort; database errors propagate as
    // DbError, a layout that lacks a component the run writes as
    // std::logic_error. In every case state gets the run's values (Empresa,
    // vFiltraLinhaProduto, TabelaPreco and the three header texts) as far
    // as the run got. Queries opened stay open until the next run.
    void execute(FormState &state, bool print, FormUi &ui, LayoutSet &layouts, ReportOutput &output);

    // What the next runs open beside the variant's main statement (Print
    // unless set: a file export wants only the statement it writes).
    void setOpening(Opening opening) { m_opening = opening; }

    // The layout the last run handed to the output; empty before the first
    // run and after a run that stopped.
    QString chosenLayout() const { return m_layout; }

    // state() is the state of the last run, its run values included;
    // query() and AbrirConsulta come from QuerySet.

private:
    void checkPanel(FormUi &ui);
    void fillCompanies(FormUi &ui);
    void fillProductLines(FormUi &ui);
    void fillPriceTables(FormUi &ui);
    QString openVariant(FormUi &ui);

    FormState &m_state = QuerySet::state();
    QString m_layout;
    Opening m_opening = Opening::Print;
};

} // namespace ardel::sales_result
