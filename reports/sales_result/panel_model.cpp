/*
 * Ties each checked field to its members of FormState through one table, and uses it to run a
 * field's check and write the outcome back. shownPanel gives the starting state; leaveAll walks
 * the names from checkedFields and hands each to leaveField, which picks the memo or the numeric
 * check. The state belongs to the caller and is changed in place, so what earlier fields wrote
 * stays there when a later one shows a box.
 */
#include "reports/sales_result/panel_model.h"

#include "session/routines.h"

#include <stdexcept>

namespace ardel::sales_result {

namespace {

// A checked field and where the panel's state holds it: a numeric field's
// value or a memo's text, and the description the state keeps for it (the
// layouts print the head office's and the currencies').
struct PanelField
{
    // Compared with case. Each row sets exactly one of value and memo, and leaveField relies on
    // it: with memo null it goes straight to value.
    const char *control;
    double FormState::*value;
    QString FormState::*memo;
    // Null where the state keeps no description; the window can still take it from the returned
    // Leave.
    QString FormState::*label;
};

// In tab order; the two currency fields last.
const PanelField panelFields[] = {
    {"dbeEmpresa", nullptr, &FormState::dbeEmpresa, nullptr},
    {"dbeAgente", &FormState::dbeAgente, nullptr, nullptr},
    {"edtMatriz", &FormState::edtMatriz, nullptr, &FormState::txtMatriz},
    {"dbeCliente", &FormState::dbeCliente, nullptr, nullptr},
    {"dbePedido", &FormState::dbePedido, nullptr, nullptr},
    {"dbeMemoLinhaProdutos", nullptr, &FormState::dbeMemoLinhaProdutos, nullptr},
    {"dbeProduto", &FormState::dbeProduto, nullptr, nullptr},
    {"dbeAlmoxarifado", &FormState::dbeAlmoxarifado, nullptr, nullptr},
    {"edtRegiaoVendas", &FormState::edtRegiaoVendas, nullptr, nullptr},
    {"edtCategoriaPedido", &FormState::edtCategoriaPedido, nullptr, nullptr},
    {"edtTipoCliente", &FormState::edtTipoCliente, nullptr, nullptr},
    {"dbeTabelaPreco", nullptr, &FormState::dbeTabelaPreco, nullptr},
    {"edtFiltrarMoeda", &FormState::edtFiltrarMoeda, nullptr, &FormState::txtFiltrarMoeda},
    {"edtConverterPara", &FormState::edtConverterPara, nullptr, &FormState::txtConverterPara},
};

const PanelField &panelField(const QString &control)
{
    for (const PanelField &f : panelFields)
        if (control == QLatin1String(f.control))
            return f;
    throw std::invalid_argument("no leave check for " + control.toStdString());
}

// Tells the currency fields by the label they write, so a further currency row needs its label
// added here, or checkedFields would list it in both modes.
bool currencyField(const PanelField &f)
{
    return f.label == &FormState::txtFiltrarMoeda || f.label == &FormState::txtConverterPara;
}

} // namespace

QString nomenclaturaRegistroExterior()
{
    const Variant v = ValorConfiguracao(QStringLiteral("NOMENCLATURA_REGISTRO_EXTERIOR"));
    // An empty setting counts as not configured, just like a clear one.
    const QString text = v.isClear() ? QString() : v.toString();
    return text.isEmpty() ? QStringLiteral("CNPJ") : text;
}

double moedaNacional()
{
    const Variant v = ValorConfiguracao(QStringLiteral("MOEDA_NACIONAL"));
    return v.isClear() ? 0 : v.toDouble();
}

FormState shownPanel()
{
    FormState s;
    s.dbeEmpresa = EmpresaAtual().toString();
    // The server's day, not the machine's.
    const QDate hoje = DataHoraServidor().date();
    // One reading serves both ends, so the period cannot straddle midnight.
    s.cxDataInicial = s.cxDataFinal = hoje;
    s.cxDataInicialText = s.cxDataFinalText = hoje.toString(DateFormat);
    s.rgMoeda = 0;
    s.edtFiltrarMoeda = moedaNacional();
    s.dbeMemoLinhaProdutos = QStringLiteral("0");
    s.dbeTabelaPreco = QStringLiteral("0");
    return s;
}

QStringList checkedFields(const FormState &state)
{
    QStringList out;
    for (const PanelField &f : panelFields)
        if (!currencyField(f))
            out << QString::fromLatin1(f.control);
    // The twelve filters plus one currency field make thirteen names; a mode other than 1 checks
    // edtFiltrarMoeda.
    out << (state.rgMoeda == 1 ? QStringLiteral("edtConverterPara") : QStringLiteral("edtFiltrarMoeda"));
    return out;
}

Leave leaveField(FormState &s, const QString &control, const QString &nomenclatura)
{
    const PanelField &f = panelField(control);
    // The check finishes before the state is touched, so a database error leaves the state as it
    // was.
    const Leave r = f.memo ? leaveMemo(control, s.*f.memo) : leaveNumeric(control, s.*f.value, nomenclatura);
    if (r.text) {
        if (f.memo)
            s.*f.memo = *r.text;
        else
            s.*f.value = r.text->toDouble(); // "0" or emptied: 0 either way
        if (f.value == &FormState::edtMatriz)
            s.edtMatrizText = *r.text;
    }
    // Written even when empty, so the description of a former code does not linger; the optional
    // values below keep their old content unless the check set them.
    if (f.label)
        s.*f.label = r.label;
    if (r.vSequencialTipoCliente)
        s.vSequencialTipoCliente = *r.vSequencialTipoCliente;
    if (r.cnpjMatriz)
        s.cnpjMatriz = *r.cnpjMatriz;
    if (r.vLinhaProdutos)
        s.vLinhaProdutos = *r.vLinhaProdutos;
    if (r.edtValorCotacao)
        s.edtValorCotacao = *r.edtValorCotacao;
    return r;
}

std::optional<Dialog> leaveAll(FormState &state, const QString &nomenclatura)
{
    for (const QString &control : checkedFields(state)) {
        const Leave r = leaveField(state, control, nomenclatura);
        // The outcome of the field with the box is already in the state; the fields after it stay
        // unchecked.
        if (r.box)
            return r.box;
    }
    return std::nullopt;
}

} // namespace ardel::sales_result
