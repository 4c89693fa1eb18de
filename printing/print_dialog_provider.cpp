/*
 * Supplies the engine's printers through Qt's print dialog, using one module-wide provider that
 * installPrintDialog registers and uninstallPrintDialog removes.
 */
#include "printing/print_dialog_provider.h"

#include <QDialog>
#include <QPageLayout>
#include <QPrintDialog>
#include <QPrinter>

namespace ardel {

PrintDialogProvider::PrintDialogProvider() = default;
PrintDialogProvider::~PrintDialogProvider() = default;

QPrinter *PrintDialogProvider::printerFor(reportengine::Report &report, QWidget *parent)
{
    // The provider keeps ownership: the returned pointer stays valid until the next call replaces
    // the printer.
    m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    if (!report.printerName.isEmpty())
        m_printer->setPrinterName(report.printerName);
    // Set before the dialog so that it shows the report's paper and orientation.
    m_printer->setPageLayout(report.pageLayout());
    QPrintDialog dlg(m_printer.get(), parent);
    dlg.setOption(QAbstractPrintDialog::PrintToFile, report.allowPrintToFile);
    dlg.setOption(QAbstractPrintDialog::PrintPageRange, true);
    if (dlg.exec() != QDialog::Accepted)
        return nullptr;
    return m_printer.get();
}

namespace {
// Created on first use, so both functions below compare and set the same object.
PrintDialogProvider &moduleProvider()
{
    static PrintDialogProvider provider;
    return provider;
}
} // namespace

void installPrintDialog()
{
    reportengine::Report::setPrinterProvider(&moduleProvider());
}

void uninstallPrintDialog()
{
    // A provider set by other code since then is left in place.
    if (reportengine::Report::printerProvider() == &moduleProvider())
        reportengine::Report::setPrinterProvider(nullptr);
}

} // namespace ardel
