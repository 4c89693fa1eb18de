/*
 * Builds the window as the print base form with its object name and caption, passing the current
 * library data module's language dispatcher, or null while no module exists.
 */
#include "report_form_shell.h"

#include "session/datamodule.h"

namespace ardel {

TF_RDemonstrativoResultadoVendaFaturamento::TF_RDemonstrativoResultadoVendaFaturamento(QWidget *parent)
    : TF_Print_Form5(parent, TDataModule_Library::current() ? TDataModule_Library::current()->siLangDispatcher_Main
                                                            : nullptr)
{
    setObjectName(QStringLiteral("F_RDemonstrativoResultadoVendaFaturamento"));
    setWindowTitle(QStringLiteral("Demonstrativo de Resultado de Vendas"));
}

} // namespace ardel
