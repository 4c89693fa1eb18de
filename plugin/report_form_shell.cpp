/*
 * Names, captions and sizes the sales result window; the constructor is all the behaviour this
 * dialog adds.
 */
#include "report_form_shell.h"

namespace ardel {

TF_RDemonstrativoResultadoVendaFaturamento::TF_RDemonstrativoResultadoVendaFaturamento(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("F_RDemonstrativoResultadoVendaFaturamento"));
    setWindowTitle(QStringLiteral("Demonstrativo de Resultado de Vendas"));
    resize(481, 199);
}

} // namespace ardel
