#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>
#include <utility>
#include <vector>

namespace ardel::db {
class Query;
} // namespace ardel::db

namespace ardel::sales_result {

// The settings every report statement runs under, in a read-only transaction
// of its own (name, value): work_mem from the deployment setting
// ARDEL_REPORT_WORK_MEM, the memory each sort or hash of a statement may
// hold before it spills to disk: a whole number with kB, MB or GB; default,
// and for a value of another form, 128MB.
std::vector<std::pair<QString, QString>> reportStatementSettings();

// The filter choices of the report form, as every report statement takes them.
// Codes of 0 and an empty head-office tax id mean "all"; the three list flags
// switch on the IN-list filters (companies key 2, price tables key 4,
// product lines key 5).
struct ReportParams
{
    enum class SaleKinds { SalesOnly, TransfersOnly, SalesAndTransfers };

    double codigoRepresentante = 0; // p_codigo_representante
    double codigoCliente = 0;       // codigo_cliente
    double sequencialPedido = 0;    // sequencial_pedido
    double codigoProduto = 0;       // codigo_produto
    QString cnpjMatriz;             // cliente_matriz
    bool utilizaQuebraMotivo = false;
    int filtraLinhaProduto = 0;     // sequencial_linha
    double codigoAlmoxarifado = 0;
    double sequencialRegiaoVenda = 0;
    double categoriaSaida = 0;
    double sequencialTipoCliente = 0;
    SaleKinds saleKinds = SaleKinds::SalesOnly;
    int empresa = 0;                // Empresa
    int tabelaPreco = 0;            // TabelaPreco
    // The codes the three list filters select (decimal text), bound as
    // arrays: empresas, linhas_produto, tabelas_preco.
    QStringList empresas;
    QStringList linhasProduto;
    QStringList tabelasPreco;
    bool exibeTabelaPreco = false;  // LISTA_TABELA_PRECO

    // Currency: either keep only the notes in one currency, unconverted, or
    // convert every note at the quotation of a date or at a given value.
    bool filtraMoeda = true;
    double codigoMoeda = 0;
    std::optional<QDate> dataCotacao;
    std::optional<double> valorCotacao;

    void filtrarMoeda(double codigo);
    void converterNaData(double codigo, const QDate &data);
    void converterNoValor(double codigo, double valor);

    // One bound value: a null QVariant of string type stands for "null, no value".
    struct Binding
    {
        QString name;
        QVariant value;
    };
    // The full parameter set for a period, in binding order.
    std::vector<Binding> bindings(const QDateTime &dataInicial, const QDateTime &dataFinal) const;

    // Binds the full set to q: every name of the set the statement declares.
    void bind(ardel::db::Query &q, const QDateTime &dataInicial, const QDateTime &dataFinal) const;
    // Closes q, binds the full set and opens it.
    ardel::db::Query &AbrirConsulta(ardel::db::Query &q, const QDateTime &dataInicial,
                                    const QDateTime &dataFinal) const;
    ardel::db::Query &AbrirConsulta(ardel::db::Query &q, const QDate &dataInicial,
                                    const QDate &dataFinal) const;
};

// Binds one value the way the report binds it: numbers as floating point,
// dates and date-times as such, strings as strings, null as an untyped null.
void bindValue(ardel::db::Query &q, const QString &name, const QVariant &value);

// The period totals of the analytic query's sales that the totals query
// subtracts the returns from. Kept as exact decimal text, as read.
struct SalesTotals
{
    QString custoTotalGeral, quantidadeGeral, pesoGeral, vendaBrutaGeral, comissaoGeral, icmsGeral,
        stipiGeral, pisCofinsGeral, descontoGeral, despesasAcessoriasGeral, totalVendaLiquidaGeral;

    // Reads them from the current row of the analytic query.
    static SalesTotals fromQuery(const ardel::db::Query &relatorio);
    // Binds them as the *_V parameters of the totals query.
    void bind(ardel::db::Query &total) const;
};

} // namespace ardel::sales_result
