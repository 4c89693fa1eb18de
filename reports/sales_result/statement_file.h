#pragma once

// The statement written to a file without a window: what the batch program
// writes and what the report form's export writes, so that one panel gives
// one file whichever of them wrote it.
//
// A file comes from a run of its own (runForFile), opened for the file:
// a PDF prints the whole layout, a workbook or CSV only reads the
// variant's own rows, once, in blocks. The caller then writes the chosen
// layout with the writers below and maps their failures to its messages.

#include "reports/sales_result/form_ui.h"
#include "reports/sales_result/layout_contract.h"
#include "reports/sales_result/run.h"

#include <QString>

#include <functional>

class QIODevice;

namespace ardel::sales_result {

enum class FileFormat { Pdf, Xlsx, Csv };

// How a run for a file opens its statements (fetchRows: rows per block).
Opening fileOpening(FileFormat format, int variant, int fetchRows);

// One run of state for a file: the form's checks (their boxes through ui),
// the statements opened as fileOpening says, nothing shown. Database
// errors propagate; see SalesResultRun::execute.
RunResult runForFile(SalesResultRun &run, LayoutSet &layouts, const FormState &state, FileFormat format,
                     FormUi &ui, int fetchRows = 1000);

// The chosen layout's statement rows to a workbook at path
// (writeRelatorioWorkbook: "Relatório" and one empty sheet), with the sheet
// "Gráficos" after it when charts is set and the layout has charts.
// rowWritten is told the rows written so far. Throws std::runtime_error
// when the workbook cannot be written, db::DbError from the statement.
void writeStatementWorkbook(RunContext &run, const QString &layout, const QString &path, bool charts,
                            const std::function<void(int rows)> &rowWritten = {});

// The chosen layout's pages as a PDF to out, and the chart page after the
// last one when charts is set and the layout has charts. pageDone is told
// each page as it is written. Returns the pages written. Throws
// std::runtime_error when the PDF cannot be written, db::DbError from a
// statement the bands read.
int writeStatementPdf(LayoutSet &layouts, const QString &layout, QIODevice &out, bool charts,
                      const std::function<void(int page)> &pageDone = {});

} // namespace ardel::sales_result
