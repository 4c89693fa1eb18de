#pragma once

// The checks that run when the user leaves a field of the report form's
// filter and currency panels, without a window: given the field and what it
// holds, what its description label shows, which box comes up, whether the
// focus returns to the field and whether the leave is aborted (which stops a
// guarded click of the tool bar), and what the form keeps beside its
// controls. Lookups run on "Data_Base"; database errors propagate.

#include "reports/sales_result/form_ui.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace ardel::sales_result {

inline const QString FormCaption = QStringLiteral("Demonstrativo de Resultado de Vendas");

struct Leave
{
    QString label;             // the description label's caption
    std::optional<Dialog> box; // shown first
    bool keepFocus = false;    // the focus returns to the field
    bool abort = false;        // and the leave is aborted
    std::optional<QString> text; // the field's new text

    // Values the form keeps, when the check sets them.
    std::optional<double> vSequencialTipoCliente;
    std::optional<QString> cnpjMatriz;
    std::optional<QString> vLinhaProdutos;
    std::optional<double> edtValorCotacao; // quotation of the target currency today
};

// Numeric fields: dbeAgente, edtMatriz, dbeCliente, dbePedido, dbeProduto,
// dbeAlmoxarifado, edtRegiaoVendas, edtCategoriaPedido, edtTipoCliente,
// edtFiltrarMoeda, edtConverterPara. nomenclatura is the caption of the
// client tax id (used by edtMatriz). Throws std::invalid_argument for
// another name.
Leave leaveNumeric(const QString &control, double value, const QString &nomenclatura = QStringLiteral("CNPJ"));

// Memo fields: dbeEmpresa, dbeMemoLinhaProdutos, dbeTabelaPreco. Throws
// std::invalid_argument for another name.
Leave leaveMemo(const QString &control, const QString &text);

// The non-blank trimmed lines of a memo's text joined with ", ".
QString joinedLines(const QString &text);

// The text of a whole-number code as lookups bind it ("1234567", never an
// exponent).
QString codeText(double value);

} // namespace ardel::sales_result
