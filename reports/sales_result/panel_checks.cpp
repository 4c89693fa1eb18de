/*
 * Decides what happens when the user leaves a filter field of the report panel. leaveNumeric picks
 * the check by control name: table-driven ones for fields that differ only in table, columns and
 * message, and separate functions for the head office and the currencies. leaveMemo handles the
 * multi-line lists without looking their codes up. Each check reports through a Leave (caption,
 * message box, replacement text, focus and abort flags, derived values) that the caller has to
 * apply.
 */
#include "reports/sales_result/panel_checks.h"

#include "session/db/query.h"
#include "session/routines.h"

#include <cmath>
#include <stdexcept>

namespace ardel::sales_result {

namespace {

using Kind = Dialog::Kind;

const QString Todos = QStringLiteral("<Todos>");
const QString Todas = QStringLiteral("<Todas>");

// The code is sent as text through codeText, so 12 is searched as "12". Callers take a clear
// result to mean that the code does not exist.
Variant lookup(const char *table, const char *column, const char *key, double value)
{
    return BuscaCampo(QString::fromLatin1(table), QString::fromLatin1(column), QString::fromLatin1(key), QString(),
                      Variant(codeText(value)));
}

// A looked-up description; numbers (the order's own number) without exponent.
QString text(const Variant &v)
{
    return v.isNumeric() ? codeText(v.toDouble()) : v.toString();
}

// Agent, client, order, product, warehouse: an unknown code is reported in a
// box with the form's caption and only takes the focus back.
struct SingleCode
{
    const char *control, *table, *column, *key, *message;
};
// The order row looks up the very column it searches by: its caption merely repeats the number and
// the lookup serves as an existence test.
const SingleCode singleCodes[] = {
    {"dbeAgente", "ardel_fin.representante", "razao_social", "codigo_representante",
     "O agente informado não foi encontrado!"},
    {"dbeCliente", "ardel_fin.cliente", "nome_fantazia", "codigo_cliente", "O cliente informado não foi encontrado!"},
    {"dbePedido", "ardel_ven.pedido", "sequencial_pedido", "sequencial_pedido",
     "O pedido informado não foi encontrado!"},
    {"dbeProduto", "ardel_ven.produto", "descricao", "codigo_produto", "O produto informado não foi encontrado!"},
    {"dbeAlmoxarifado", "ardel_mat.almoxarifado", "nome", "codigo_almoxarifado",
     "O almoxarifrado de custo informado não foi encontrado!"},
};

// Region, order category, client type: an unknown code is refused.
struct CodedField
{
    // all is the caption shown while the field holds 0; its gender follows the noun, so it is kept
    // per row.
    const char *control, *table, *column, *key, *all, *message;
};
const CodedField codedFields[] = {
    {"edtRegiaoVendas", "ARDEL_FIN.REGIAO_VENDA", "NOME", "SEQUENCIAL_REGIAO_VENDA", "<Todas>",
     "Região de Venda não Encontrada!"},
    {"edtCategoriaPedido", "ARDEL_VEN.CATEGORIA_PEDIDO", "DESCRICAO", "SEQUENCIAL_CATEGORIA_PEDIDO", "<Todas>",
     "Categoria Pedido não Encontrada!"},
    {"edtTipoCliente", "ARDEL_FIN.TIPO_CLIENTE", "DESCRICAO", "CODIGO_TIPO_CLIENTE", "<Todos>",
     "Tipo de Cliente não Encontrado!"},
};

// An unknown code leaves the typed text in place and does not set abort, unlike codedField, which
// resets the text to 0 and aborts.
Leave singleCode(const SingleCode &f, double value)
{
    Leave r;
    // The cost warehouse is the one field of this table where 0 does not mean "all": it is
    // mandatory, so 0 warns and aborts.
    const bool almoxarifado = qstrcmp(f.control, "dbeAlmoxarifado") == 0;
    if (value == 0) {
        if (!almoxarifado) {
            r.label = Todos;
            return r;
        }
        r.box = Dialog{Kind::Warning, QStringLiteral("Atenção"), QStringLiteral("Informe o Almoxarifado de Custo!")};
        r.keepFocus = true;
        r.abort = true;
        return r;
    }
    const Variant v = lookup(f.table, f.column, f.key, value);
    if (v.isClear()) {
        r.box = Dialog{Kind::Information, FormCaption, QString::fromUtf8(f.message)};
        r.keepFocus = true;
        return r;
    }
    r.label = text(v);
    return r;
}

Leave codedField(const CodedField &f, double value)
{
    Leave r;
    const bool tipoCliente = qstrcmp(f.control, "edtTipoCliente") == 0;
    // Reset before the early returns, so that both 0 and an unknown code drop the client type
    // chosen earlier. For the other controls this value is not touched.
    if (tipoCliente)
        r.vSequencialTipoCliente = 0;
    // Set ahead of the lookup because a refused code also ends up as 0, and the caption must then
    // read as unrestricted.
    r.label = QString::fromUtf8(f.all);
    if (value == 0)
        return r;
    const Variant v = lookup(f.table, f.column, f.key, value);
    if (v.isClear()) {
        r.box = standardDialog(Kind::Warning, QString::fromUtf8(f.message));
        r.text = QStringLiteral("0");
        r.keepFocus = true;
        r.abort = true;
        return r;
    }
    r.label = text(v);
    if (tipoCliente) {
        // The statements filter by sequence number, not by the typed code.
        const Variant seq = lookup(f.table, "SEQUENCIAL_TIPO_CLIENTE", f.key, value);
        r.vSequencialTipoCliente = seq.isClear() ? 0 : seq.toDouble();
    }
    return r;
}

// Accepts only a client that is its own head office; the code of a branch finds no row and is
// refused like an unknown one.
Leave matriz(double value, const QString &nomenclatura)
{
    Leave r;
    // Assigned before any return, so a field set to 0 or refused does not keep the previous head
    // office's number.
    r.cnpjMatriz = QString();
    if (value == 0) {
        r.label = Todos;
        return r;
    }
    db::Query q;
    q.setSql(QStringLiteral("SELECT C.CGC_MATRIZ \"CNPJ\", E.NOME \"Matriz\", E.ID_ENTIDADE\n"
                            "  FROM ARDEL_FIN.CLIENTE C, ARDEL_VEN.ENTIDADE E\n"
                            " WHERE C.ID_ENTIDADE = E.ID_ENTIDADE\n"
                            "   AND C.CGC = C.CGC_MATRIZ\n"
                            "   AND C.CODIGO_CLIENTE = :CODIGO_CLIENTE"));
    q.paramByName(QStringLiteral("CODIGO_CLIENTE")).setFloat(value);
    q.open();
    if (q.isEmpty()) {
        r.box = standardDialog(Kind::Warning, QStringLiteral("Este \"") + nomenclatura
                                                  + QStringLiteral("\" não pertence a uma matriz!"));
        r.text = QString();
        r.keepFocus = true;
        r.abort = true;
        return r;
    }
    // This number is what clienteSearch binds to list the branches of the chosen head office.
    r.cnpjMatriz = q.fieldByName(QStringLiteral("CNPJ")).asString();
    const Variant entidade = fieldValue(q.fieldByName(QStringLiteral("ID_ENTIDADE")));
    r.label = BuscaCampo(QStringLiteral("ARDEL_VEN.ENTIDADE"), QStringLiteral("NOME"), QStringLiteral("ID_ENTIDADE"),
                         QString(), Variant(entidade.isClear() ? QString() : codeText(entidade.toDouble())))
                  .toString();
    return r;
}

// Serves both currency fields; only the target currency (converter) also fetches a quotation. An
// unknown currency keeps the focus without aborting.
Leave currency(bool converter, double value)
{
    Leave r;
    // Zero or a negative code means no currency: caption and quotation stay as a new Leave has
    // them.
    if (value <= 0)
        return r;
    const Variant v = lookup("ARDEL_FIN.INDICE", "DESCRICAO", "CODIGO_INDICE", value);
    if (v.isClear()) {
        r.box = standardDialog(Kind::Warning, QStringLiteral("ATENÇÃO! Moeda não localizada. Por favor verifique."));
        r.keepFocus = true;
        return r;
    }
    r.label = v.toString();
    if (converter) {
        // Always today's quotation on the server, whatever quotation date
        // the panel shows.
        db::Query q;
        q.setSql(QStringLiteral("SELECT ardel_fin.valor_indice(:moeda, CAST(:data AS timestamp)) \"VALOR\" FROM DUAL"));
        q.paramByName(QStringLiteral("moeda")).setFloat(value);
        q.paramByName(QStringLiteral("data")).setDate(DataHoraServidor().date());
        q.open();
        r.edtValorCotacao = q.fieldByName(QStringLiteral("VALOR")).asFloat();
    }
    return r;
}

} // namespace

// Fixed notation keeps large codes free of an exponent: 1234567 gives "1234567". A value with a
// fraction gets six decimals, so 12.5 gives "12.500000".
QString codeText(double value)
{
    return QString::number(value, 'f', value == std::floor(value) ? 0 : 6);
}

// Turns a memo into the list form produtoSearch splits again: "10", a blank line and " 20 " become
// "10, 20". A change of separator has to be made in both places.
QString joinedLines(const QString &text)
{
    QStringList out;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        const QString t = line.trimmed();
        if (!t.isEmpty())
            out << t;
    }
    return out.join(QStringLiteral(", "));
}

// nomenclatura is used only in the head-office message. A control without a check throws, so a new
// numeric field needs a table row or a branch here.
Leave leaveNumeric(const QString &control, double value, const QString &nomenclatura)
{
    for (const SingleCode &f : singleCodes)
        if (control == QLatin1String(f.control))
            return singleCode(f, value);
    for (const CodedField &f : codedFields)
        if (control == QLatin1String(f.control))
            return codedField(f, value);
    if (control == QLatin1String("edtMatriz"))
        return matriz(value, nomenclatura);
    if (control == QLatin1String("edtFiltrarMoeda"))
        return currency(false, value);
    if (control == QLatin1String("edtConverterPara"))
        return currency(true, value);
    throw std::invalid_argument("no leave check for " + control.toStdString());
}

// Codes in the memos are not verified. A blank memo is rewritten to "0" and captioned "<Todas>";
// one already holding "0" gets the caption alone; a real list has its caption cleared.
Leave leaveMemo(const QString &control, const QString &text)
{
    Leave r;
    if (control == QLatin1String("dbeEmpresa")) {
        // The companies are named in the report header instead.
        r.label = text.isEmpty() ? Todos : QString();
        return r;
    }
    const bool linhas = control == QLatin1String("dbeMemoLinhaProdutos");
    if (!linhas && control != QLatin1String("dbeTabelaPreco"))
        throw std::invalid_argument("no leave check for " + control.toStdString());
    // kept follows the rewritten text, so a blank product-line memo yields "0" in vLinhaProdutos,
    // which produtoSearch reads as no line filter.
    QString kept = text;
    const QString trimmed = text.trimmed();
    if (!trimmed.isEmpty() && trimmed != QLatin1String("0")) {
        r.label = QString();
    } else {
        if (trimmed.isEmpty()) {
            kept = QStringLiteral("0");
            r.text = kept;
        }
        r.label = Todas;
    }
    if (linhas)
        r.vLinhaProdutos = joinedLines(kept);
    return r;
}

} // namespace ardel::sales_result
