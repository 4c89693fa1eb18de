// The report form's export: "E&xportar" on the form and in its preview open
// the export dialog, and its "&Salvar" runs the panel for the file, as the
// batch program does, on queries of its own. The preview's pages and
// queries are left alone (a preview may still be filling them), and the
// file holds exactly what the batch program writes for the same panel.

#include "reports/sales_result/report_form.h"

#include "printing/export/safe_output.h"
#include "printing/relatorio_exportar.h"
#include "printing/silang.h"
#include "reports/sales_result/chart_figures.h"
#include "reports/sales_result/run.h"
#include "reports/sales_result/sales_layouts.h"
#include "reports/sales_result/statement_file.h"
#include "session/db/dberror.h"
#include "session/guard.h"

#include <QApplication>
#include <QCheckBox>

#include <memory>

namespace ardel {

using namespace sales_result;
using Form = TF_RDemonstrativoResultadoVendaFaturamento;

namespace {

struct WaitCursor
{
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

// A run of its own for one file: the form's run keeps its queries for the
// preview that may be showing them.
struct FileRun
{
    SalesResultRun run;
    SalesLayouts layouts{run};
};

} // namespace

void Form::B_ExportarClick()
{
    auto dialog = std::make_unique<TF_RelatorioExportar>(this);
    F_RelatorioExportar = dialog.get();
    dialog->setChartsOffered(true);
    dialog->excelWriter = [this](const QString &path, bool charts) { exportWorkbook(path, charts); };
    dialog->pdfWriter = [this](const QString &path, bool charts) { exportPdf(path, charts); };
    dialog->exec();
}

bool Form::exportRunSent(const RunResult &r)
{
    if (r.outcome == RunResult::Outcome::NoData)
        formUi().show(noDataDialog());
    return r.outcome == RunResult::Outcome::Sent;
}

void Form::exportWorkbook(const QString &path, bool charts)
{
    FileRun file;
    QString written;
    {
        WaitCursor wait;
        const RunResult r = runForFile(file.run, file.layouts, snapshot(), FileFormat::Xlsx, formUi());
        if (!exportRunSent(r))
            return;
        try {
            SafeOutput out(path);
            writeStatementWorkbook(file.run, r.layout, out.tempPath(), charts);
            out.commit();
            written = out.target();
        } catch (const db::DbError &) {
            throw;
        } catch (const std::exception &) {
            // The previous file, if any, is left as it was.
        }
    }
    if (written.isEmpty())
        erroAoGerarArquivo();
    else
        planilhaConcluida(written);
}

void Form::exportPdf(const QString &path, bool charts)
{
    if (sobrescritaRecusada(path))
        return;
    FileRun file;
    {
        WaitCursor wait;
        const RunResult r = runForFile(file.run, file.layouts, snapshot(), FileFormat::Pdf, formUi());
        if (!exportRunSent(r))
            return;
        SafeOutput out(path);
        writeStatementPdf(file.layouts, r.layout, out.device(), charts);
        out.commit();
    }
    exportadoComSucesso();
}

std::unique_ptr<ChartPage> Form::chartPageFor(reportengine::Report &layout, const QString &name) const
{
    if (!ckbGraficos->isChecked() || chartVariant(name) < 0)
        return nullptr;
    return std::make_unique<ChartPage>(layout, chartVariant(name));
}

} // namespace ardel
