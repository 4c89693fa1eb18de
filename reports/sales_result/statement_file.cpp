/*
 * Turns one run into a file in two steps. First runForFile executes the run with an opening chosen
 * for the format and an output that discards the layout name, which the caller takes from
 * RunResult instead. Then a writer uses the queries that run left open: the workbook reads the
 * layout's query directly, the PDF prints the layout itself.
 */
#include "reports/sales_result/statement_file.h"

#include "printing/engine/report.h"
#include "printing/export/xlsx_export.h"
#include "reports/sales_result/chart_figures.h"
#include "session/db/query.h"

#include <optional>
#include <stdexcept>

namespace ardel::sales_result {

namespace {

// The run names the layout; the file is written afterwards.
class NoOutput final : public ReportOutput
{
public:
    void preview(const QString &) override {}
    void print(const QString &) override {}
};

} // namespace

// With fetchRows 1000, a PDF of variant 0 gets {Print, 1000} and of variant 2 {Print, 0}; Xlsx
// gets {MainOnly, 1000} for both.
Opening fileOpening(FileFormat format, int variant, int fetchRows)
{
    // Only the analytic layout walks its rows once while it prints; the
    // others move about in their (much shorter) results.
    if (format == FileFormat::Pdf)
        return {Opening::Print, variant == 0 ? fetchRows : 0};
    return {Opening::MainOnly, fetchRows};
}

RunResult runForFile(SalesResultRun &run, LayoutSet &layouts, const FormState &state, FileFormat format,
                     FormUi &ui, int fetchRows)
{
    // Must precede execute, which opens the statements accordingly.
    run.setOpening(fileOpening(format, state.rdgTipoRel, fetchRows));
    NoOutput output;
    return run.execute(state, true, ui, layouts, output);
}

void writeStatementWorkbook(RunContext &run, const QString &layout, const QString &path, bool charts,
                            const std::function<void(int rows)> &rowWritten)
{
    const auto figures = charts ? workbookCharts(run, layout) : nullptr;
    writeRelatorioWorkbook(run.query(layoutQuery(layout)), path, 1, rowWritten, figures.get());
}

int writeStatementPdf(LayoutSet &layouts, const QString &layout, QIODevice &out, bool charts,
                      const std::function<void(int page)> &pageDone)
{
    reportengine::Report *report = layouts.report(layout);
    if (!report)
        throw std::logic_error("layout not found: " + layout.toStdString());
    // Declared outside the if so it lives through writePdf and pageCount.
    std::optional<ChartPage> chartPage;
    if (charts)
        chartPage.emplace(*report, chartVariant(layout));
    report->pageDone = pageDone;
    // The report outlives this call, so pageDone is cleared on success and failure alike; a later
    // print would otherwise call the caller's stale callback.
    try {
        report->writePdf(&out);
    } catch (...) {
        report->pageDone = nullptr;
        throw;
    }
    report->pageDone = nullptr;
    return report->pageCount();
}

} // namespace ardel::sales_result
