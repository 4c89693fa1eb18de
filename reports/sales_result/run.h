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

#include <functional>
#include <map>
#include <memory>

namespace ardel::db {
class Query;
} // namespace ardel::db

namespace ardel::sales_result {

// How a run ended, and what it rebuilt on the way.
struct RunResult
{
    enum class Outcome {
        Sent,    // the layout went to the output
        NoData,  // nothing to print: the caller tells the user (noDataDialog)
        Refused, // a check refused the panel; its box has been shown
    };
    Outcome outcome = Outcome::Refused;
    QString layout;    // the layout sent to the output; empty otherwise
    ListFilters lists; // as far as the run got: a refused run may leave them partly rebuilt
};

// The box the form shows for a run with nothing to print.
inline Dialog noDataDialog()
{
    return standardDialog(Dialog::Kind::Information, NoDataText);
}

// Owns one query per statement of the report, on the form's connection, and
// serves the layouts' band handlers while a layout prints.
class SalesResultRun final : public QuerySet
{
public:
    // The statements run on the named connection; by default where the data
    // module sends report statements ("Data_Base", or the report server's).
    explicit SalesResultRun(const QString &databaseName = {});
    ~SalesResultRun() override;
    SalesResultRun(const SalesResultRun &) = delete;
    SalesResultRun &operator=(const SalesResultRun &) = delete;

    // One run over state, opening and reading as opening() asks; print
    // sends the layout to the printer, otherwise to the preview. A failed
    // check shows its box through ui (focusing the field it names) and ends
    // the run Refused; a box that ui does not return from ends it too.
    // Database errors propagate as DbError, a layout that lacks a component
    // the run writes as std::logic_error. Queries opened stay open until
    // the next run.
    RunResult execute(const FormState &state, bool print, FormUi &ui, LayoutSet &layouts, ReportOutput &output);

    // The last run's result, as far as it got (set before the output is
    // called: a preview may ask for it); Refused before the first run.
    const RunResult &result() const { return m_result; }
    // The layout the last run handed to the output; empty before the first
    // run and after a run that stopped.
    QString chosenLayout() const { return m_result.layout; }

    // Where the variant's statements run: the form hands them to another
    // thread and keeps its window live meanwhile. Empty: right here.
    using Background = std::function<void(const std::function<void()> &work)>;
    void setBackground(Background background) { m_background = std::move(background); }

    // state() is the state of the last run, its run values included;
    // query(), AbrirConsulta and setOpening come from QuerySet.

private:
    void checkPanel(FormUi &ui);
    void fillCompanies(FormUi &ui);
    void fillProductLines(FormUi &ui);
    void fillPriceTables(FormUi &ui);

    FormState &m_state = QuerySet::state();
    RunResult m_result;
    Background m_background;
};

} // namespace ardel::sales_result
