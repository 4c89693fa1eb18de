#pragma once

#include "printing/print_form5.h"

namespace ardel {

// The sales result statement window as the module shows it until the report
// form proper takes this class's place: the print base form with its
// caption, bound to the module's language.
class TF_RDemonstrativoResultadoVendaFaturamento : public TF_Print_Form5
{
    Q_OBJECT
public:
    explicit TF_RDemonstrativoResultadoVendaFaturamento(QWidget *parent = nullptr);
};

} // namespace ardel
