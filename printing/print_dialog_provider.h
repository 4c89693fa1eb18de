#pragma once

#include "printing/engine/report.h"

#include <memory>

class QPrinter;

namespace ardel {

// The module's printer provider: Qt's print dialog, parented to the window
// the print was asked from, over a new high-resolution printer per print. It
// starts on the report's printer (the default one when unnamed) and paper,
// offers printing to a file when the report allows it and a page range.
// Cancelling the dialog cancels the print.
class PrintDialogProvider final : public reportengine::PrinterProvider
{
public:
    PrintDialogProvider();
    ~PrintDialogProvider() override;
    QPrinter *printerFor(reportengine::Report &report, QWidget *parent) override;

private:
    std::unique_ptr<QPrinter> m_printer;
};

// Sends every print of the engine through the print dialog, from the
// module's load to its unload; uninstall puts back no provider at all.
void installPrintDialog();
void uninstallPrintDialog();

} // namespace ardel
