/*
 * Turns the report's filter choices into statement parameters, sets them on a query and opens it
 * under its own memory setting. The currency setters put the shared currency fields into one of
 * three modes, bindings() renders the whole set as name and value pairs, and bind() passes on
 * those the statement declares. AbrirConsulta closes, binds and opens, in that order. SalesTotals
 * carries figures from a row of one query to the parameters of another as decimal text, so no
 * rounding through a double comes between.
 */
#include "reports/sales_result/report_params.h"

#include "session/db/query.h"
#include "session/db/sqlparams.h"

#include <algorithm>

namespace ardel::sales_result {

// Like its two siblings it writes all four currency fields, so switching modes leaves nothing of
// an earlier choice behind. With a filter there is no conversion, hence neither quotation.
void ReportParams::filtrarMoeda(double codigo)
{
    filtraMoeda = true;
    codigoMoeda = codigo;
    dataCotacao.reset();
    valorCotacao.reset();
}

// Of the two quotations only the date is left set, so DATA_COTACAO is bound with it and
// VALOR_COTACAO as null.
void ReportParams::converterNaData(double codigo, const QDate &data)
{
    filtraMoeda = false;
    codigoMoeda = codigo;
    dataCotacao = data;
    valorCotacao.reset();
}

void ReportParams::converterNoValor(double codigo, double valor)
{
    filtraMoeda = false;
    codigoMoeda = codigo;
    dataCotacao.reset();
    valorCotacao = valor;
}

std::vector<ReportParams::Binding> ReportParams::bindings(const QDateTime &dataInicial,
                                                          const QDateTime &dataFinal) const
{
    // A QVariant built from a type alone is valid but null; bindValue tests for that before it
    // looks at the type.
    const QVariant nullValue{QMetaType(QMetaType::QString)};
    auto num = [](double v) { return QVariant(v); };

    // The kind left out gets a single space instead of its letter: SalesOnly binds VENDAS "V" and
    // TRANSFERENCIA " ", TransfersOnly binds " " and "R", and both kinds together "V" and "R".
    QString vendas = QStringLiteral("V");
    QString transferencia = QStringLiteral("R");
    if (saleKinds == SaleKinds::SalesOnly)
        transferencia = QStringLiteral(" ");
    else if (saleKinds == SaleKinds::TransfersOnly)
        vendas = QStringLiteral(" ");

    std::vector<Binding> b;
    b.push_back({QStringLiteral("p_codigo_representante"), num(codigoRepresentante)});
    b.push_back({QStringLiteral("codigo_cliente"), num(codigoCliente)});
    b.push_back({QStringLiteral("sequencial_pedido"), num(sequencialPedido)});
    b.push_back({QStringLiteral("codigo_produto"), num(codigoProduto)});
    b.push_back({QStringLiteral("p_data_inicial"), QVariant(dataInicial)});
    b.push_back({QStringLiteral("p_data_final"), QVariant(dataFinal)});
    // An empty tax id goes as null, whereas the numeric filters express "all" as 0.
    b.push_back({QStringLiteral("cliente_matriz"), cnpjMatriz.isEmpty() ? nullValue : QVariant(cnpjMatriz)});
    b.push_back({QStringLiteral("utiliza_quebra_motivo"), num(utilizaQuebraMotivo ? 1 : 0)});
    // Carries the 0 or 1 flag of the product line filter, not a line's code; the chosen codes
    // travel in linhas_produto.
    b.push_back({QStringLiteral("sequencial_linha"), num(filtraLinhaProduto)});
    b.push_back({QStringLiteral("codigo_almoxarifado"), num(codigoAlmoxarifado)});
    b.push_back({QStringLiteral("sequencial_regiao_venda"), num(sequencialRegiaoVenda)});
    b.push_back({QStringLiteral("categoria_saida"), num(categoriaSaida)});
    b.push_back({QStringLiteral("sequencial_tipo_cliente"), num(sequencialTipoCliente)});
    b.push_back({QStringLiteral("VENDAS"), QVariant(vendas)});
    b.push_back({QStringLiteral("TRANSFERENCIA"), QVariant(transferencia)});
    b.push_back({QStringLiteral("Empresa"), num(empresa)});
    b.push_back({QStringLiteral("TabelaPreco"), num(tabelaPreco)});
    b.push_back({QStringLiteral("empresas"), QVariant(db::textArrayLiteral(empresas))});
    b.push_back({QStringLiteral("linhas_produto"), QVariant(db::textArrayLiteral(linhasProduto))});
    b.push_back({QStringLiteral("tabelas_preco"), QVariant(db::textArrayLiteral(tabelasPreco))});
    b.push_back({QStringLiteral("FILTRA_MOEDA"), num(filtraMoeda ? 1 : 0)});
    b.push_back({QStringLiteral("CODIGO_MOEDA"), num(codigoMoeda)});
    // The fields are public, so filtraMoeda is tested again here: a quotation left beside an
    // active filter is still bound as null.
    b.push_back({QStringLiteral("DATA_COTACAO"),
                 (!filtraMoeda && dataCotacao) ? QVariant(*dataCotacao) : nullValue});
    b.push_back({QStringLiteral("VALOR_COTACAO"),
                 (!filtraMoeda && valorCotacao) ? QVariant(*valorCotacao) : nullValue});
    b.push_back({QStringLiteral("LISTA_TABELA_PRECO"), num(exibeTabelaPreco ? 1 : 0)});
    return b;
}

void bindValue(ardel::db::Query &q, const QString &name, const QVariant &value)
{
    ardel::db::Param &p = q.paramByName(name);
    // Has to come before the switch: the null value has string type and would otherwise reach the
    // default branch and be bound as an empty string.
    if (value.isNull()) {
        p.setNull();
        return;
    }
    // Whole numbers are widened to double, which is exact up to 2^53.
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
        p.setFloat(value.toDouble());
        break;
    case QMetaType::QDate:
        p.setDate(value.toDate());
        break;
    case QMetaType::QDateTime:
        p.setDateTime(value.toDateTime());
        break;
    default:
        p.setString(value.toString());
        break;
    }
}

void ReportParams::bind(ardel::db::Query &q, const QDateTime &dataInicial, const QDateTime &dataFinal) const
{
    for (const Binding &b : bindings(dataInicial, dataFinal)) {
        // The totals query takes only part of the set.
        if (q.findParam(b.name))
            bindValue(q, b.name, b.value);
    }
}

std::vector<std::pair<QString, QString>> reportStatementSettings()
{
    // A whole number of kB, MB or GB, as the server writes it.
    QString workMem = qEnvironmentVariable("ARDEL_REPORT_WORK_MEM").trimmed();
    // The min keeps chopped() within the string for values under two characters. "64MB" splits
    // into "64" and "MB"; "8" leaves no digits and is refused.
    const QStringView digits = QStringView(workMem).chopped(std::min<qsizetype>(2, workMem.size()));
    const QStringView unit = QStringView(workMem).right(2);
    // The empty test must stay ahead of front(). The match is strict: "064MB", "64 MB" and "64mb"
    // all fall back to the default.
    const bool ok = !digits.isEmpty() && digits.size() <= 9 && digits.front() != u'0'
                 && std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; })
                 && (unit == u"kB" || unit == u"MB" || unit == u"GB");
    // digits and unit are views into workMem's text, so they must not be read after this
    // assignment.
    if (!ok)
        workMem = QStringLiteral("128MB");
    return {{QStringLiteral("work_mem"), workMem}};
}


ardel::db::Query &ReportParams::AbrirConsulta(ardel::db::Query &q, const QDateTime &dataInicial,
                                              const QDateTime &dataFinal) const
{
    // q may still be open from an earlier period. The parameters and the settings both have to be
    // in place before open() runs the statement.
    q.close();
    bind(q, dataInicial, dataFinal);
    // Sorts and hashes held in memory, for this statement only.
    q.setLocalSettings(reportStatementSettings());
    q.open();
    return q;
}

// Each day is bound as its start in local time: a period ending on the 31st passes the 31st at
// 00:00, not its last moment.
ardel::db::Query &ReportParams::AbrirConsulta(ardel::db::Query &q, const QDate &dataInicial,
                                              const QDate &dataFinal) const
{
    return AbrirConsulta(q, dataInicial.startOfDay(), dataFinal.startOfDay());
}

// Needs r open on a row that has all these columns; the values are taken as text, without
// arithmetic.
SalesTotals SalesTotals::fromQuery(const ardel::db::Query &r)
{
    auto v = [&r](const char *name) { return r.fieldByName(QString::fromLatin1(name)).asDecimal(); };
    SalesTotals t;
    t.custoTotalGeral = v("CUSTO_TOTAL_GERAL");
    t.quantidadeGeral = v("QUANTIDADE_GERAL");
    t.pesoGeral = v("PESO_GERAL");
    t.vendaBrutaGeral = v("VENDA_BRUTA_GERAL");
    t.comissaoGeral = v("COMISSAO_GERAL");
    t.icmsGeral = v("ICMS_GERAL");
    t.stipiGeral = v("STIPI_GERAL");
    t.pisCofinsGeral = v("PIS_COFINS_GERAL");
    t.descontoGeral = v("DESCONTO_GERAL");
    t.despesasAcessoriasGeral = v("DESPESAS_ACESSORIAS_GERAL");
    t.totalVendaLiquidaGeral = v("TOTAL_VENDA_LIQUIDA_GERAL");
    return t;
}

// Each parameter is the column's name plus _V. Blank text, as in a SalesTotals never filled,
// becomes null and not zero. Parameters are fetched without the findParam test ReportParams::bind
// uses, so q is expected to declare them all.
void SalesTotals::bind(ardel::db::Query &q) const
{
    auto set = [&q](const char *name, const QString &value) {
        ardel::db::Param &p = q.paramByName(QString::fromLatin1(name));
        if (value.trimmed().isEmpty())
            p.setNull();
        else
            p.setDecimal(value);
    };
    set("CUSTO_TOTAL_GERAL_V", custoTotalGeral);
    set("QUANTIDADE_GERAL_V", quantidadeGeral);
    set("PESO_GERAL_V", pesoGeral);
    set("VENDA_BRUTA_GERAL_V", vendaBrutaGeral);
    set("COMISSAO_GERAL_V", comissaoGeral);
    set("ICMS_GERAL_V", icmsGeral);
    set("STIPI_GERAL_V", stipiGeral);
    set("PIS_COFINS_GERAL_V", pisCofinsGeral);
    set("DESCONTO_GERAL_V", descontoGeral);
    set("DESPESAS_ACESSORIAS_GERAL_V", despesasAcessoriasGeral);
    set("TOTAL_VENDA_LIQUIDA_GERAL_V", totalVendaLiquidaGeral);
}

} // namespace ardel::sales_result
