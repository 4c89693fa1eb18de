#pragma once

#include <QDialog>

namespace ardel {

// The sales result statement window as the exports show it until the report
// form proper replaces this class: its caption and nothing else.
class TF_RDemonstrativoResultadoVendaFaturamento : public QDialog
{
    Q_OBJECT
public:
    explicit TF_RDemonstrativoResultadoVendaFaturamento(QWidget *parent = nullptr);
};

} // namespace ardel
