/*
 * Builds the SQL behind the form's search dialogs and returns each statement with its bound values
 * and dialog presets in a Search, for the caller to run. Filter values travel as named parameters;
 * only a column caption is spliced into the text, through quotedIdentifier. The product-line and
 * price-table searches also depend on stored state: they skip the codes held in clausula_in under
 * keys 5 and 3. excludeListed refills those rows from the memo, so it has to run before either
 * search is opened.
 */
#include "reports/sales_result/lookups.h"

#include "session/routines.h"

namespace ardel::sales_result {

namespace {

// An alias cannot be a bound parameter, so the caption goes into the statement as a quoted
// identifier. Doubling inner quotes keeps a caption such as A"B from ending the identifier early:
// it becomes "A""B".
QString quotedIdentifier(const QString &name)
{
    QString t = name;
    t.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + t + QLatin1Char('"');
}

ReportParams::Binding number(const char *name, double value)
{
    return {QString::fromLatin1(name), QVariant(value)};
}

} // namespace

// Lists only companies for which permissao_empresa returns 1. The label starts with the code
// padded to two digits, so sorting by label puts company 2 before company 10.
Search empresaSearch()
{
    return {QStringLiteral("/*PRG# 8906*/ SELECT * FROM (\n"
                           "SELECT codigo_empresa AS \"Código\",\n"
                           "       to_char(codigo_empresa, '09') || ' - ' || razao_social AS \"Empresa\"\n"
                           "  FROM ardel_fis.empresa\n"
                           " WHERE ardel.permissao_empresa(codigo_empresa) = 1) E\n"
                           "ORDER BY \"Empresa\""),
            {}, 1, 1, 1};
}

Search agenteSearch()
{
    return {QStringLiteral("/*PRG # 8906*/ SELECT * FROM (\n"
                           "SELECT DISTINCT codigo_representante AS \"Código\", razao_social AS \"Agente\", uf\n"
                           "  FROM ardel_fin.representante) R\n"
                           "ORDER BY \"Agente\""),
            {}, 1, 1, 1};
}

// A client row is a head office when its own CGC equals its CGC_MATRIZ. With SELECT DISTINCT the
// sort column has to stay in the select list, so CGC_MATRIZ cannot be dropped from the columns
// without changing the ORDER BY.
Search matrizSearch(const QString &nomenclatura)
{
    return {QStringLiteral("SELECT DISTINCT C.CODIGO_CLIENTE AS \"Código\", E.NOME AS \"Matriz\", C.CGC_MATRIZ AS ")
                + quotedIdentifier(nomenclatura)
                + QStringLiteral("\n  FROM ARDEL_FIN.CLIENTE C, ARDEL_VEN.ENTIDADE E\n"
                                 " WHERE C.ID_ENTIDADE = E.ID_ENTIDADE\n"
                                 "   AND C.CGC = C.CGC_MATRIZ\n"
                                 " ORDER BY C.CGC_MATRIZ"),
            {}, 1, 2, 3};
}

// matriz only switches the branch filter on; the filtering itself is done by cnpjMatriz, the value
// the head-office leave check puts in Leave::cnpjMatriz.
Search clienteSearch(const QString &nomenclatura, double matriz, const QString &cnpjMatriz)
{
    Search s{QStringLiteral("SELECT DISTINCT CLI.CODIGO_CLIENTE AS \"Código\", CLI.RAZAO_SOCIAL AS \"Razão Social\",\n"
                            "       CLI.NOME_FANTAZIA AS \"Nome Fantasia\", CLI.CGC AS ")
                 + quotedIdentifier(nomenclatura) + QStringLiteral("\n  FROM ARDEL_FIN.CLIENTE CLI\n"),
             {}, 1, 2, 3};
    if (matriz != 0) {
        // Only the branches: never the head office itself.
        s.sql += QStringLiteral(" WHERE CLI.CGC <> CLI.CGC_MATRIZ\n   AND CLI.CGC_MATRIZ = :cnpj_matriz\n");
        // Added together with the condition that names it, so the unfiltered statement carries no
        // parameter it does not use.
        s.params.push_back({QStringLiteral("cnpj_matriz"), QVariant(cnpjMatriz)});
    }
    s.sql += QStringLiteral(" ORDER BY CLI.CGC");
    return s;
}

// With 0 the CASE compares the column with itself, which lets through every row where it is not
// null; an order without an agent or client code is therefore absent even from the open search.
// Each name occurs twice in the text but is bound once.
Search pedidoSearch(double agente, double cliente)
{
    return {QStringLiteral("/*PRG # 8906*/ SELECT * FROM (\n"
                           "SELECT sequencial_pedido AS \"Pedido\", data_faturamento AS \"Data Emissão\",\n"
                           "       codigo_empresa AS \"Código Empresa\", sequencial_romaneio AS \"Romaneio\"\n"
                           "  FROM ardel_ven.pedido\n"
                           " WHERE codigo_representante = CASE WHEN :p_agente = 0 THEN codigo_representante"
                           " ELSE :p_agente END\n"
                           "   AND codigo_cliente = CASE WHEN :p_cliente = 0 THEN codigo_cliente"
                           " ELSE :p_cliente END) P"),
            {number("p_agente", agente), number("p_cliente", cliente)},
            1,
            1,
            1};
}

// The NOT EXISTS reads what excludeListed(5, ...) stored; key and text comparison must match what
// is written there.
Search linhaSearch()
{
    return {QStringLiteral("/*PRG # 8906*/ SELECT * FROM (\n"
                           "SELECT L.codigo_linha AS \"Código\", L.descricao AS \"Descrição\"\n"
                           "  FROM ardel_ven.linha L\n"
                           " WHERE NOT EXISTS (SELECT 1 FROM ardel.clausula_in C\n"
                           "                    WHERE C.chave = 5 AND C.caracter = L.codigo_linha)) L"),
            {}, 1, 1, 1};
}

// For order 0 the subquery covers the items of all orders, so a product that was never ordered is
// still not listed. The sort casts all-digit codes to numbers, placing 9 before 10, and falls back
// to the text for the others.
Search produtoSearch(double pedido, const QString &vLinhaProdutos)
{
    // The outer SELECT's parenthesis stays open here; the ORDER BY appended last closes it, so
    // further conditions must be added before that.
    Search s{QStringLiteral("/*PRG # 8906*/ SELECT * FROM (\n"
                            "SELECT p.codigo_produto AS \"Código\", p.descricao AS \"Descrição\"\n"
                            "  FROM ardel_ven.produto p, ardel_ven.linha l\n"
                            " WHERE l.sequencial_linha = p.sequencial_linha\n"
                            "   AND p.sequencial_produto IN (SELECT i.sequencial_produto FROM ardel_ven.item_pedido i\n"
                            "                                 WHERE i.sequencial_pedido = CASE WHEN :p_pedido = 0"
                            " THEN i.sequencial_pedido ELSE :p_pedido END)\n"),
             {number("p_pedido", pedido)},
             1,
             1,
             1};
    if (!vLinhaProdutos.isEmpty() && vLinhaProdutos != QLatin1String("0")) {
        // One bound value per listed code.
        QStringList names;
        // The separator must be the one joinedLines writes. "10, 20" gives the codes 10 and 20,
        // bound as p_linha1 and p_linha2, and the condition IN (:p_linha1, :p_linha2).
        const QStringList codes = vLinhaProdutos.split(QStringLiteral(", "));
        for (int i = 0; i < codes.size(); ++i) {
            const QString name = QStringLiteral("p_linha%1").arg(i + 1);
            names << QLatin1Char(':') + name;
            s.params.push_back({name, QVariant(codes.at(i))});
        }
        s.sql += QStringLiteral("   AND l.codigo_linha IN (") + names.join(QStringLiteral(", ")) + QStringLiteral(")\n");
    }
    // Numeric codes in numeric order.
    s.sql += QStringLiteral(" ORDER BY CASE WHEN p.codigo_produto ~ '^[0-9]+$' THEN CAST(p.codigo_produto AS numeric) END,"
                            " p.codigo_produto) P");
    return s;
}

// Returns the code but preselects the description for searching, matching the typed text anywhere
// in it.
Search regiaoVendasSearch()
{
    return {QStringLiteral("SELECT sequencial_regiao_venda AS \"Código\", nome AS \"Descrição\"\n"
                           "  FROM ardel_fin.regiao_venda\n"
                           " ORDER BY nome"),
            {}, 1, 2, 3};
}

Search categoriaPedidoSearch()
{
    return {QStringLiteral("SELECT SEQUENCIAL_CATEGORIA_PEDIDO AS \"Código\", DESCRICAO AS \"Descrição\"\n"
                           "  FROM ARDEL_VEN.CATEGORIA_PEDIDO\n"
                           " WHERE ativa = 1\n"
                           " ORDER BY DESCRICAO"),
            {}, 1, 2, 3};
}

// Returns the typed code of the client type, not its sequence number; the field's leave check
// looks up the latter.
Search tipoClienteSearch()
{
    return {QStringLiteral("SELECT codigo_tipo_cliente AS \"Código\", descricao AS \"Descrição\"\n"
                           "  FROM ardel_fin.tipo_cliente\n"
                           " ORDER BY DESCRICAO"),
            {}, 1, 2, 3};
}

// The number is the second column, hence result field 2, while the search starts on the
// description in column 1.
Search tabelaPrecoSearch()
{
    return {QStringLiteral("/*PRG# 8906*/ SELECT Descricao AS \"Descrição\", Numero_Tabela AS \"Número\"\n"
                           "  FROM ARDEL_VEN.Tabela_Preco T\n"
                           " WHERE Cancelado = 0\n"
                           "   AND NOT EXISTS (SELECT 1 FROM ARDEL.CLAUSULA_IN C\n"
                           "                    WHERE C.CHAVE = 3 AND C.CARACTER = T.Numero_Tabela)\n"
                           " ORDER BY Descricao, Numero_Tabela"),
            {}, 2, 1, 1};
}

Search moedaSearch()
{
    return {QStringLiteral("/*PRG # 8906*/ SELECT * FROM (\n"
                           "SELECT codigo_indice AS \"Código\", cifra AS \"Cifra\", descricao AS \"Descrição\"\n"
                           "  FROM ardel_fin.indice) I"),
            {}, 1, 1, 1};
}

QString almoxarifadoSql()
{
    return QStringLiteral("/*PRG # 8906*/ SELECT * FROM (\n"
                          "SELECT codigo_almoxarifado AS \"Código\", nome AS \"Descrição\", ativo\n"
                          "  FROM ardel_mat.almoxarifado) A\n"
                          "ORDER BY \"Código\"");
}

// Makes the stored list mirror the memo. A memo of "10", a blank line and " 20 " stores 10 and 20,
// yet comes back unchanged, since trimming applies only to the stored codes.
QString excludeListed(int chave, const QString &memo)
{
    // Clearing first lets a code deleted from the memo show up in the search again.
    ApagaClausulaIn(chave);
    QString text = memo;
    // "0" is the memo's mark for no restriction, not a code, so it must not be stored as one.
    if (text.trimmed() == QLatin1String("0"))
        text.clear();
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        const QString code = line.trimmed();
        if (!code.isEmpty())
            InsereClausulaIn(chave, Variant(code));
    }
    return text;
}

} // namespace ardel::sales_result
