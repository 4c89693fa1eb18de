#pragma once

// The report form's filter panel without a window: what it shows when the
// form opens, and each field's leave check written into the panel's state.
// The form binds it to its controls; the batch program types a request
// into it and leaves every field, so both pass the same checks and keep the
// same values. Lookups run on "Data_Base"; database errors propagate.

#include "reports/sales_result/form_state.h"
#include "reports/sales_result/panel_checks.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace ardel::sales_result {

// Caption of the client tax id in searches and messages: the configured
// one, or "CNPJ".
QString nomenclaturaRegistroExterior();

// The national currency's code; 0 when not configured.
double moedaNacional();

// The panel as the form shows it before any field is left: the session's
// current company, the server's date as both ends of the period, filtering
// by the national currency, "0" in the product-line and price-table memos.
FormState shownPanel();

// The fields with a leave check, in tab order; the currency field of the
// chosen mode (rgMoeda) last, as the currency panel follows the filters.
QStringList checkedFields(const FormState &state);

// Leaves a field: runs its check over what state holds for it and writes
// the outcome into state (the field's new value, the description state
// keeps, the values kept beside the controls). The result tells the window
// what else to do: the box, the focus, the aborted leave. Throws
// std::invalid_argument for a field without a check.
Leave leaveField(FormState &state, const QString &control, const QString &nomenclatura);

// Every checked field left in tab order, as a user tabbing through the
// panel: the first box a check shows, if any, ends it.
std::optional<Dialog> leaveAll(FormState &state, const QString &nomenclatura);

} // namespace ardel::sales_result
