#pragma once

#include "printing/engine/report.h"

#include <QString>

class QWidget;

namespace ardel {

// The printed list of accounting inconsistencies: `Relatorio` over the
// pipeline `Q_Relatorio` of the form's `Q_Inconsistencia` (A4 portrait).
class InconsistencyReport
{
public:
    // The columns the layout reads: those of the inconsistency table plus
    // `descricao` (the grid's short text); the memo prints `descricao_erro`.
    static QString querySql();

    explicit InconsistencyReport(reportengine::Pipeline &Q_Relatorio);

    reportengine::Report Relatorio;
    reportengine::Label *pplbEmpresa = nullptr;
    reportengine::Label *pplbPeriodo = nullptr;
    reportengine::DBMemo *ppDescricao = nullptr;

    // Header texts, shown by RelatorioBeforePrint.
    QString sEmpresaContabil;
    QString sPeriodoContabil;

    void RelatorioBeforePrint();

    // Output device "Printer": the printer that the installed printer
    // provider gives (the print dialog in the module); false when cancelled.
    bool printToPrinter(QWidget *parent = nullptr);
};

} // namespace ardel
