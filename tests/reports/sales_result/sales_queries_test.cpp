/*
 * Runs the statements of the sales result report against small databases built by the tests and
 * compares the returned rows with figures worked out by hand or summed from the detail rows. Most
 * tests take the same path: a Db is filled through note() and item(), a ReportParams carries the
 * filters and the currency choice, and run() returns the rows to check. The period totals need a
 * fixed order: Q_Relatorio is opened and moved to its last row, SalesTotals is read from it, and
 * only then does Q_Total subtract the returns. Apart from the database that the rows of filters()
 * share, each test builds its own data. Two tests read a generated demo database instead and are
 * skipped when it can't be opened.
 */
#include "tests/reports/sales_result/fixture.h"

#include "session/db/dberror.h"
#include "session/db/sqlparams.h"

#include <libpq-fe.h>

#include <QMap>
#include <QSet>
#include <QTest>

#include <cmath>

using namespace salesfx;
using ardel::sales_result::ReportParams;
using ardel::sales_result::SalesTotals;

namespace {

// Decodes as UTF-8 because expected texts such as "Não há vendas nesta data" and "DEVOLUÇÃO" hold
// accented letters; read as Latin-1, each of those letters would become two characters and no
// comparison would match.
QString s(const char *t) { return QString::fromUtf8(t); }

// The note numbers of the rows (analytic query).
QSet<int> notes(const Rows &r)
{
    // A set, so that neither the order of the rows nor several rows of one note matter to the
    // caller. A null number arrives as the text "<null>", which toInt() would turn into 0, so such
    // a row is left out instead of entering the set as a note 0.
    QSet<int> out;
    for (int i = 0; i < r.size(); ++i)
        if (r.v(i, "numero_nota_fiscal") != QLatin1String("<null>"))
            out.insert(r.v(i, "numero_nota_fiscal").toInt());
    return out;
}

// The worked example of the statement: one KG item with every deduction.
Item workedItem(int nota)
{
    // Gross is 1000 + 50 freight + 5 expenses = 1055. The net takes off 50, 5, 30 commission, 120
    // ICMS, 92.50 PIS+COFINS and 10 discount, 307.50 in all, which leaves 747.50. At 7.50 per kg
    // the 100 kg cost 750, so the sale ends at -2.50. Several tests rely on these results, so a
    // change to one amount here changes all of their expected figures.
    Item i;
    i.nota = nota;
    i.produto = 1;
    i.qtd = s("10");
    i.peso = s("100");
    i.valor = s("1000");
    i.frete = s("50");
    i.despesas = s("5");
    i.comissao = s("30");
    i.icms = s("120");
    i.pis = s("40");
    i.cofins = s("52.5");
    i.desconto = s("10");
    return i;
}

// The tolerance grows with the expected value b but never falls below 1e-9: against 1055 it is
// about 0.000001, against 0 it is 1e-9. The floor of 1.0 keeps a comparison with 0 from demanding
// bit-for-bit equality.
bool near(double a, double b) { return std::fabs(a - b) < 1e-9 * std::max(1.0, std::fabs(b)); }

// The statements that must declare every name ReportParams::bindings() gives. Q_Total is absent
// because it takes only part of that set and adds the sales totals, and the two lookups are absent
// because they take their own names. A statement missing from this list is neither checked for the
// full set nor run over the demo year.
const char *const kFullSetQueries[] = {"Q_Relatorio", "Q_Devolucoes", "Q_RelatorioSintetico",
                                       "Q_DevolucaoSintetico", "Q_RelatorioSinteticoCliente",
                                       "Q_DevolucaoSinteticoCliente", "Q_RelatorioSomenteResumo",
                                       "Q_ResumoFaturamento"};

// The generated demo database, when the test command loaded it.
bool openDemo(ardel::db::Connection &conn)
{
    // The connection takes its target from a "SERVER NAME" entry whose value is a libpq connection
    // string naming just the database.
    conn.setParams({s("SERVER NAME=dbname=") + QString::fromStdString(testsupport::demoDbName())});
    try {
        conn.open();
    } catch (const ardel::db::DbError &) {
        // Only a database error counts as "no demo database" and lets the caller skip its test; an
        // exception of another type still reaches the test and fails it.
        return false;
    }
    return true;
}

// The demo year, sales and transfers, price tables listed, converted.
ReportParams demoYearParams()
{
    // Sets the filters only. The period isn't part of these parameters: callers pass 1 January and
    // 31 December 2026 to AbrirConsulta themselves. Amounts are converted to currency 1 at the
    // quotation of 30 June.
    ReportParams p = defaultParams();
    p.saleKinds = ReportParams::SaleKinds::SalesAndTransfers;
    p.exibeTabelaPreco = true;
    p.converterNaData(1, QDate(2026, 6, 30));
    return p;
}

} // namespace

// Qt Test finds the tests through the private slots and runs them in the order declared. A slot
// whose name ends in _data fills a table, and the slot of the same name without the suffix then
// runs once for each row of it, fetching the row's columns by name. Tests build their own data, so
// any one can be run by itself.
class SalesQueriesTest : public QObject
{
    Q_OBJECT
private slots:
    void everyStatementDeclaresTheFullSet();
    void everyStatementPreparesWithTheBoundNamesOnly();
    void includes_data();
    void includes();
    void nullParameterIsUntypedWithoutValue();
    void workedExample();
    void workedExampleInEveryVariant_data();
    void workedExampleInEveryVariant();
    void rounding_data();
    void rounding();
    void unitMeasure_data();
    void unitMeasure();
    void complementaryNoteCountsOneUnit();
    void zeroGrossLineCostsItsFreight();
    void placeholderDay();
    void groupTotalsOnEveryRowOfTheGroup();
    void noPlaceholderOnADayWithSalesInAnotherCurrency();
    void periodBounds();
    void filters_data();
    void filters();
    void notesWithoutClientAreSalesOfEveryClient();
    void currency_data();
    void currency();
    void returnsByReason();
    void returnWithoutReason();
    void bonusDeliveries();
    void returnsRunningSumsPerDay();
    void totalWithoutReturns();
    void totalWithReturnsEndToEnd();
    void billingSummaryLineWithOnlyReturns();
    void billingSummaryLineFilter();
    void byClientTotalsRepeatOnEveryRow();
    void windowTotalsMatchDetailRows();
    void paymentTermAveragesTheItems();
    void paymentTermIsZeroWithoutTitles_data();
    void paymentTermIsZeroWithoutTitles();
    void returnsNetIsASalesNetInEveryStatement();
    void totalFollowsRegionCategoryAndClientType_data();
    void totalFollowsRegionCategoryAndClientType();
    void bonusDeliveriesJoinTheirDay();
    void sameNamedAgentsStayTogether();
    void costAtTheBillingInstant();
    void lookups();
    void demoDataYear();
    void rowOrderDoesNotDependOnThePlan_data();
    void rowOrderDoesNotDependOnThePlan();
    // Qt Test calls this slot once after the last test, so the shared database of filters() goes
    // away there instead of lasting as long as the test object.
    void cleanupTestCase() { m_filterDb.reset(); }

private:
    // Null until the first row of filters() that runs builds it, then kept for the rows that
    // follow. Whatever one row writes into it is seen by the next, which is why filters() empties
    // the IN-lists before each run.
    std::unique_ptr<Db> m_filterDb;
};

// Checks that no statement has lost a parameter that the run binds. For the eight statements of
// kFullSetQueries the expected names come from ReportParams itself, so a name added there is
// looked for in each of them at once; for Q_Total the expected names are listed by hand.
void SalesQueriesTest::everyStatementDeclaresTheFullSet()
{
    // Null date-times are enough here, since only the names of the bindings are used and not their
    // values.
    const auto names = ReportParams().bindings(QDateTime(), QDateTime());
    for (const char *q : kFullSetQueries) {
        ardel::db::Query query;
        // Loads the statement the way the report does, with its shared parts already spliced in,
        // so a parameter that appears only in a shared part is found too.
        ardel::sales_result::loadQuery(query, QString::fromLatin1(q));
        for (const auto &b : names)
            QVERIFY2(query.findParam(b.name), qPrintable(QStringLiteral("%1 lacks %2").arg(q, b.name)));
        QVERIFY2(query.sqlText().contains(QLatin1String("/*PRG# 8906*/")), q);
    }
    // The totals query takes the filter part of the set and the sales totals.
    ardel::db::Query total;
    // Q_Total takes the filters because it reads the period's returns itself, and the *_GERAL_V
    // values because the sales side is handed to it instead of being read again.
    ardel::sales_result::loadQuery(total, QStringLiteral("Q_Total"));
    for (const char *n : {"p_codigo_representante", "codigo_cliente", "sequencial_pedido", "codigo_produto",
                          "p_data_inicial", "p_data_final", "sequencial_linha", "codigo_almoxarifado", "Empresa",
                          "TabelaPreco", "cliente_matriz", "filtra_moeda", "codigo_moeda", "data_cotacao",
                          "valor_cotacao", "utiliza_quebra_motivo", "sequencial_regiao_venda", "categoria_saida",
                          "sequencial_tipo_cliente", "CUSTO_TOTAL_geral_V", "QUANTIDADE_GERAL_V",
                          "TOTAL_VENDA_LIQUIDA_GERAL_V"})
        QVERIFY2(total.findParam(QString::fromLatin1(n)), n);
    // A name that belongs to no statement must throw; an empty text returned instead would only
    // show up later, as a query that yields nothing.
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, ardel::sales_result::querySql(QStringLiteral("Q_Nada")));
}

// Each statement as sent, shared parts spliced in, is accepted by the
// server, and every name it takes is one the run binds: a misspelt name
// in a shared part would stay unbound in every statement that includes it.
void SalesQueriesTest::everyStatementPreparesWithTheBoundNamesOnly()
{
    // Names are gathered and compared in lower case, so a spelling such as CUSTO_TOTAL_geral_V
    // matches whatever its capitals. Only a name that differs in its letters counts as unbound.
    QStringList bound;
    for (const auto &b : ReportParams().bindings(QDateTime(), QDateTime()))
        bound << b.name.toLower();
    // These names don't come from bindings(): they are the sales totals that SalesTotals adds for
    // Q_Total. Without them here, Q_Total would be reported as taking unbound names.
    for (const char *n : {"CUSTO_TOTAL_geral_V", "QUANTIDADE_GERAL_V", "PESO_GERAL_V", "VENDA_BRUTA_GERAL_V",
                          "COMISSAO_GERAL_V", "ICMS_GERAL_V", "STIPI_GERAL_V", "PIS_COFINS_GERAL_V",
                          "DESCONTO_GERAL_V", "DESPESAS_ACESSORIAS_GERAL_V", "TOTAL_VENDA_LIQUIDA_GERAL_V"})
        bound << QString::fromLatin1(n).toLower();
    Db db;
    // The raw libpq handle is needed because PQprepare makes the server parse and check a
    // statement without running it, so no data and no parameter values are required.
    PGconn *conn = db.connection().handle();
    QVERIFY(conn);
    for (const QString &name : ardel::sales_result::queryNames()) {
        const QString sql = ardel::sales_result::querySql(name);
        // A directive left in the text begins with "--", which the server reads as a comment. An
        // include that wasn't expanded would then drop its filters without any error, so the
        // marker is looked for here before the server sees the text.
        QVERIFY2(!sql.contains(QLatin1String("--#")), qPrintable(name));
        QVERIFY2(!sql.contains(QLatin1String("${")), qPrintable(name));
        const ardel::db::ParsedStatement st = ardel::db::parseNamedParams(sql);
        for (const QString &p : st.names) {
            // The two lookups of the run take their own names.
            if (name == QLatin1String("Q_Empresa") || name == QLatin1String("Q_TabelaPreco"))
                break;
            QVERIFY2(bound.contains(p.toLower()), qPrintable(name + QStringLiteral(" takes unbound ") + p));
        }
        // The empty name is the unnamed prepared statement, which each further PQprepare replaces,
        // so nothing piles up over the loop. No parameter types are given, so the server has to
        // infer each one from its use and refuses the statement where it can't. The two lookups
        // are prepared as well: the break above leaves only the loop over the names.
        PGresult *r = PQprepare(conn, "", st.text.toUtf8().constData(), 0, nullptr);
        const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
        // The message belongs to the result and is copied before PQclear releases it. The check
        // comes last because a failing QVERIFY2 returns from the function at once and would skip
        // the PQclear.
        const QString err = QString::fromUtf8(PQresultErrorMessage(r));
        PQclear(r);
        QVERIFY2(ok, qPrintable(name + QStringLiteral(": ") + err));
    }
}

// Each row is a small statement text, the piece expected in the outcome, and whether expanding it
// must throw. Together the rows fix where a ${name} gets its value from, and that each mistake
// gives a message instead of broken SQL.
void SalesQueriesTest::includes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("contains"); // in the result, or in the message when it throws
    QTest::addColumn<bool>("throws");
    // The key=value after the include's name fills ${v} inside the included part, so its column
    // reference begins with "x.".
    QTest::newRow("value on the marker") << s("WHERE 1 = 1\n--#include filters v=x\n") << s("x.codigo_empresa = ANY") << false;
    // The same placeholder filled by a --#define of the statement, with nothing on the marker
    // itself.
    QTest::newRow("defined value") << s("--#define v y\nWHERE 1 = 1\n--#include filters\n") << s("y.codigo_empresa = ANY") << false;
    // With both given, the value on the marker beats the define: the result must say z and not y.
    // This lets one statement include the same part twice with different values.
    QTest::newRow("marker wins") << s("--#define v y\n--#include filters v=z\n") << s("z.codigo_empresa = ANY") << false;
    // The define stands in the statement, while the text it changes comes in through the setup
    // include, so the value has to be handed down to what is included.
    QTest::newRow("nested, value passed down")
        << s("--#define materialized MATERIALIZED\n--#include setup currency=currency_grouped\n")
        << s("moe AS MATERIALIZED (") << false;
    // A define with nothing after the name is a value too, namely the empty text: "ELSE" and "END"
    // end up with two spaces between them where the placeholder stood. Leaving the define out
    // altogether is an error, as the "no value" row shows.
    QTest::newRow("empty value") << s("--#define client_column\n--#include filter_columns\n")
                                 << s("THEN '<Todos>' ELSE  END AS p_codigo_cliente") << false;
    QTest::newRow("unknown include") << s("SELECT 1\n--#include filtros_antigos\n") << s("filtros_antigos") << true;
    // The message has to give the placeholder, the included part and the statement, since one part
    // is used by many statements and its own name wouldn't tell which of them forgot the value.
    QTest::newRow("no value") << s("--#include filters\n") << s("'filters' in Q_Teste: no value for ${v}") << true;
    QTest::newRow("not key=value") << s("--#include filters rvf\n") << s("'rvf' is not key=value") << true;
    // An import brings in named rules without any SQL text of its own, and the statement's own
    // lines can then use them. The rule seen here gives 0 places for country 5860 in its national
    // currency and 2 otherwise.
    QTest::newRow("imported rule in the statement's own line")
        << s("--#import rounding\nSELECT round(x, ${money_places})\n")
        << s("SELECT round(x, CASE WHEN codigo_pais_empresa = 5860 AND codigo_indice = moeda_nacional THEN 0 ELSE 2 END)")
        << false;
    // The value of v itself holds a placeholder, so the expansion must go on inside text it has
    // just put in. The commission rule differs from the money rule: 3 places instead of 2 outside
    // the national currency case.
    QTest::newRow("imported rule inside an include's value")
        << s("--#import rounding\n--#define v round(y, ${item_commission_places})\n--#include filters\n")
        << s("round(y, CASE WHEN cfg.codigo_pais_empresa = 5860 AND rvf.codigo_indice = cfg.moeda_nacional THEN 0 ELSE 3 END)")
        << false;
    QTest::newRow("own line without a value") << s("SELECT ${money_places}\n") << s("no value for ${money_places}")
                                              << true;
    // An imported part may hold defines only. The SQL lines of filters would otherwise be lost
    // without a word, because an import inserts nothing at its place.
    QTest::newRow("import of more than defines") << s("--#import filters\n") << s("holds more than defines") << true;
    // a leads to b and b back to a. The expansion has to notice that it never ends and throw, or
    // it would loop for good.
    QTest::newRow("values naming each other") << s("--#define a ${b}\n--#define b ${a}\nSELECT ${a}\n")
                                              << s("without end") << true;
}

// The message stays empty unless something is thrown, so it also serves as the sign of success: a
// row that should throw but doesn't fails because an empty message can't contain the expected
// text.
void SalesQueriesTest::includes()
{
    QFETCH(QString, text);
    QFETCH(QString, contains);
    QFETCH(bool, throws);
    QString out, message;
    try {
        out = ardel::sales_result::expandIncludes(text, s("Q_Teste"));
    } catch (const std::exception &e) {
        message = QString::fromUtf8(e.what());
    }
    if (throws) {
        QVERIFY2(message.contains(contains), qPrintable(message));
        // Besides the fault, the message must tell the place, either the statement's name or the
        // included part's.
        QVERIFY2(message.contains(s("Q_Teste")) || message.contains(s("filters")), qPrintable(message));
    } else {
        QVERIFY2(message.isEmpty(), qPrintable(message));
        QVERIFY2(out.contains(contains), qPrintable(out));
        // No include marker may survive; the server would take it for a comment and ignore it.
        QVERIFY(!out.contains(s("--#include")));
    }
}

// Pins down what bind() sends for a value that isn't set: a null with type 0, which lets the
// server infer the type from the place of use. A fixed type could clash with the column the
// parameter is compared with.
void SalesQueriesTest::nullParameterIsUntypedWithoutValue()
{
    ReportParams p = defaultParams();
    // Converting at a date sets data_cotacao and leaves valor_cotacao null; the two tell the
    // statement whether to look up a quotation or to use a given one.
    p.converterNaData(2, QDate(2026, 3, 1));
    ardel::db::Query q;
    ardel::sales_result::loadQuery(q, QStringLiteral("Q_Relatorio"));
    p.bind(q, QDate(2026, 3, 1).startOfDay(), QDate(2026, 3, 31).startOfDay());
    QVERIFY(q.paramByName(QStringLiteral("valor_cotacao")).isNull());
    QCOMPARE(q.paramByName(QStringLiteral("valor_cotacao")).typeOid(), 0u);
    QVERIFY(q.paramByName(QStringLiteral("cliente_matriz")).isNull());
    QVERIFY(!q.paramByName(QStringLiteral("data_cotacao")).isNull());
    // The kinds of sale go out as letters, and a kind not chosen goes out as a single blank
    // instead of null.
    QCOMPARE(q.paramByName(QStringLiteral("VENDAS")).text(), QByteArray("V"));
    QCOMPARE(q.paramByName(QStringLiteral("TRANSFERENCIA")).text(), QByteArray(" "));
    // Binds the same query again after switching from conversion to a currency filter. The date
    // sent before must be gone, or the statement would still convert.
    p.filtrarMoeda(2);
    p.bind(q, QDate(2026, 3, 1).startOfDay(), QDate(2026, 3, 31).startOfDay());
    QVERIFY(q.paramByName(QStringLiteral("data_cotacao")).isNull());
}

// Compares most figures as text, so the number of decimals is checked along with the value: money
// has 2, costs have 4.
void SalesQueriesTest::workedExample()
{
    Db db;
    db.note({.seq = 1});
    db.item(workedItem(1));
    const Rows r = db.run(s("Q_Relatorio"), defaultParams());
    QCOMPARE(r.size(), 1);
    QCOMPARE(r.v(0, "venda_bruta"), s("1055.00"));
    // The product is sold by weight, so the price is 1055 / 100 kg = 10.55 and not 1055 / 10
    // units. The mean weight on the next line is 100 kg / 10 units = 10.00.
    QCOMPARE(r.v(0, "preco"), s("10.55"));
    QCOMPARE(r.v(0, "peso_medio"), s("10.00"));
    QCOMPARE(r.v(0, "venda_liquida"), s("747.50"));
    QCOMPARE(r.v(0, "custo_total"), s("750.0000"));
    QCOMPARE(r.v(0, "custo"), s("7.5000"));
    QCOMPARE(r.v(0, "apuracao"), s("-2.50"));
    // -2.5 / 1055 * 100 is about -0.237 and has no finite decimal form, so it is compared with a
    // tolerance and not as text.
    QVERIFY(near(r.d(0, "perc_liquido_item"), -2.5 / 1055 * 100));
    QCOMPARE(r.v(0, "empresa"), s(" 05 - EMPRESA CINCO"));
    QCOMPARE(r.v(0, "descricao_cliente"), s("100 - CEM"));
    // The fixture's product 1 carries the code 101. Items refer to the product by its number,
    // while the report prints the code and the product filter takes the code.
    QCOMPARE(r.v(0, "codigo_produto"), s("101"));
    QCOMPARE(r.v(0, "p_codigo_almoxarifado"), s("1 - ALMOX CENTRAL"));
    QCOMPARE(r.v(0, "p_codigo_cliente"), s("<Todos>"));
    // A day's one sale is its own agent, day and period total.
    QCOMPARE(r.v(0, "custo_geral_agente"), r.v(0, "custo_geral"));
    QVERIFY(near(r.d(0, "custo_geral"), 7.5));
}

// The net sale has another column name in the billing summaries, hence the second column of the
// table.
void SalesQueriesTest::workedExampleInEveryVariant_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("netColumn");
    QTest::newRow("synthetic") << s("Q_RelatorioSintetico") << s("venda_liquida");
    QTest::newRow("by client") << s("Q_RelatorioSinteticoCliente") << s("venda_liquida");
    QTest::newRow("billing summary") << s("Q_ResumoFaturamento") << s("total_venda_fat");
    QTest::newRow("summary only") << s("Q_RelatorioSomenteResumo") << s("total_venda_fat");
}

// The same single sale has to give the same figures whichever statement reports it; only the
// columns that carry them differ.
void SalesQueriesTest::workedExampleInEveryVariant()
{
    QFETCH(QString, query);
    QFETCH(QString, netColumn);
    Db db;
    db.note({.seq = 1});
    db.item(workedItem(1));
    const Rows r = db.run(query, defaultParams());
    QCOMPARE(r.size(), 1);
    QCOMPARE(r.d(0, netColumn.toLatin1().constData()), 747.5);
    // The prefix matches Q_RelatorioSintetico and Q_RelatorioSinteticoCliente, which share their
    // column names. The two billing summaries fall to the other branch.
    if (query.startsWith(QLatin1String("Q_RelatorioSintetico"))) {
        QCOMPARE(r.v(0, "venda_bruta"), s("1055.00"));
        QCOMPARE(r.v(0, "preco"), s("10.55"));
        QCOMPARE(r.v(0, "apuracao"), s("-2.50"));
        QCOMPARE(r.v(0, "custo_total"), s("750.0000"));
    } else {
        QCOMPARE(r.d(0, "total_venda_bruta_fat"), 1055.0);
        // Nothing was returned in the period, so the net after returns equals the billed net of
        // 747.50.
        QCOMPARE(r.d(0, "total_venda_liquida"), 747.5);
        QCOMPARE(r.v(0, "descricao_linha"), s("LINHA UM"));
    }
}

// In country 5860 with the national currency, all five amounts are rounded to whole numbers:
// 100.005 gives 100 and 10.555 gives 11. Elsewhere money has 2 places and the commission 3, so
// 1.23456 gives 1.235. The price is the odd one: 33.335 keeps 3 places for country 5860 in
// currency 2 and becomes 33.34 in the other cases. Numeric values round a half away from zero,
// hence 100.01, 10.56 and 2.35.
void SalesQueriesTest::rounding_data()
{
    QTest::addColumn<int>("pais");
    QTest::addColumn<int>("moeda");
    QTest::addColumn<QString>("vendaBruta");
    QTest::addColumn<QString>("preco");
    QTest::addColumn<QString>("comissao");
    QTest::addColumn<QString>("icms");
    QTest::addColumn<QString>("desconto");
    // 100.005 over 3 units: 33.335 per unit; every case sits on a half.
    QTest::newRow("5860, national currency") << 5860 << 1 << s("100") << s("33") << s("1") << s("11") << s("2");
    QTest::newRow("5860, currency 2") << 5860 << 2 << s("100.01") << s("33.335") << s("1.235") << s("10.56")
                                      << s("2.35");
    QTest::newRow("5860, another currency") << 5860 << 3 << s("100.01") << s("33.34") << s("1.235")
                                            << s("10.56") << s("2.35");
    QTest::newRow("another country") << 1058 << 1 << s("100.01") << s("33.34") << s("1.235") << s("10.56")
                                     << s("2.35");
}

void SalesQueriesTest::rounding()
{
    QFETCH(int, pais);
    QFETCH(int, moeda);
    QFETCH(QString, vendaBruta);
    QFETCH(QString, preco);
    QFETCH(QString, comissao);
    QFETCH(QString, icms);
    QFETCH(QString, desconto);
    Db db(pais, 1);
    db.note({.seq = 1, .indice = moeda});
    Item i;
    i.nota = 1;
    // Product 2 is priced by the unit, so the price is 100.005 / 3 = 33.335. A product priced by
    // weight would need a weight here to give that figure.
    i.produto = 2;
    i.qtd = s("3");
    i.valor = s("100.005");
    i.comissao = s("1.23456");
    i.icms = s("10.555");
    i.desconto = s("2.345");
    db.item(i);
    ReportParams p = defaultParams();
    // Filtering on the note's own currency keeps the amounts unconverted, so only the rounding
    // shapes the result.
    p.filtrarMoeda(moeda);
    // With one item in the period each total equals its row. The *_geral columns are therefore
    // compared with the same expected text, which shows that totals follow the same number of
    // places as the rows.
    for (const char *q : {"Q_Relatorio", "Q_RelatorioSintetico", "Q_RelatorioSinteticoCliente"}) {
        const Rows r = db.run(QString::fromLatin1(q), p);
        QCOMPARE(r.size(), 1);
        QCOMPARE(r.v(0, "venda_bruta"), vendaBruta);
        QCOMPARE(r.v(0, "venda_bruta_geral"), vendaBruta);
        QCOMPARE(r.v(0, "preco"), preco);
        QCOMPARE(r.v(0, "preco_geral"), preco);
        QCOMPARE(r.v(0, "comissao"), comissao);
        QCOMPARE(r.v(0, "comissao_geral"), comissao);
        QCOMPARE(r.v(0, "icms"), icms);
        QCOMPARE(r.v(0, "desconto"), desconto);
    }
}

// The item has 10 units, 12.5 kg and a value of 125, so the two ways of pricing can't be confused.
// By weight the price is 125 / 12.5 = 10.00 and the cost 12.5 * 7.50 = 93.75; by units they are
// 125 / 10 = 12.50 and 10 * 7.50 = 75.
void SalesQueriesTest::unitMeasure_data()
{
    QTest::addColumn<int>("produto");
    QTest::addColumn<QString>("preco");
    QTest::addColumn<QString>("custoTotal");
    QTest::newRow("KG uses the weight") << 1 << s("10.00") << s("93.7500");
    QTest::newRow("a unit uses the units") << 2 << s("12.50") << s("75.0000");
    QTest::newRow("no unit uses the weight") << 3 << s("10.00") << s("93.7500");
}

// Runs the item through the detailed and the synthetic statement, which must pick the same
// divisor. The unit cost of 7.50 and the mean weight of 12.5 / 10 = 1.25 don't depend on the
// product's unit, so they are the same for each row of the table.
void SalesQueriesTest::unitMeasure()
{
    QFETCH(int, produto);
    QFETCH(QString, preco);
    QFETCH(QString, custoTotal);
    Db db;
    db.note({.seq = 1});
    Item i;
    i.nota = 1;
    i.produto = produto;
    i.qtd = s("10");
    i.peso = s("12.5");
    i.valor = s("125");
    db.item(i);
    for (const char *q : {"Q_Relatorio", "Q_RelatorioSintetico"}) {
        const Rows r = db.run(QString::fromLatin1(q), defaultParams());
        QCOMPARE(r.size(), 1);
        QCOMPARE(r.v(0, "preco"), preco);
        QCOMPARE(r.v(0, "custo_total"), custoTotal);
        QCOMPARE(r.v(0, "custo"), s("7.5000"));
        QCOMPARE(r.v(0, "peso_medio"), s("1.25"));
    }
}

// Both notes have order category 2. The first gives neither quantity nor weight and must count as
// 1 of each, so its price is 40 / 1 = 40.00 and no division by zero arises. The second has figures
// of its own, 4 units and 8 kg, and keeps them: the category alone doesn't force the 1.
void SalesQueriesTest::complementaryNoteCountsOneUnit()
{
    Db db;
    db.note({.seq = 1, .categoria = 2});
    db.note({.seq = 2, .categoria = 2});
    Item i;
    i.nota = 1;
    i.produto = 2;
    i.valor = s("40");
    db.item(i);
    i.nota = 2;
    i.produto = 1;
    i.qtd = s("4");
    i.peso = s("8");
    db.item(i);
    const Rows r = db.run(s("Q_Relatorio"), defaultParams());
    QCOMPARE(r.size(), 2);
    // Rows are told apart by their note number, so the test doesn't depend on which of the two
    // products is listed first.
    for (int k = 0; k < 2; ++k) {
        if (r.v(k, "numero_nota_fiscal") == QLatin1String("1")) {
            QCOMPARE(r.v(k, "quantidade"), s("1"));
            QCOMPARE(r.v(k, "peso"), s("1"));
            QCOMPARE(r.v(k, "preco"), s("40.00"));
        } else {
            QCOMPARE(r.v(k, "quantidade"), s("4"));
            QCOMPARE(r.v(k, "peso"), s("8"));
        }
    }
}

// A complementary note that moves 15 of a line's value into its freight:
// its gross is 0, yet the freight is still a cost to the sale, so its net
// is minus the freight (its ICMS deducts nothing), and so are the agent's,
// the day's and the period's net sales.
void SalesQueriesTest::zeroGrossLineCostsItsFreight()
{
    Db db;
    db.note({.seq = 1, .representante = 10});
    db.note({.seq = 2, .representante = 10, .categoria = 2});
    db.note({.seq = 3, .cliente = 200, .representante = 20, .pedido = 600});
    // Product 2 costs 7.50 per unit, and all three notes use it: 4 units cost 30, the
    // complementary note's one unit 7.50 and the third note's unit 7.50, which gives 37.50 for
    // agent 10 and 45 for the day.
    db.item({.nota = 1, .produto = 2, .qtd = s("4"), .peso = s("8"), .valor = s("200")});
    db.item({.nota = 2, .produto = 2, .valor = s("-15"), .frete = s("15"), .icms = s("1.8")});
    db.item({.nota = 3, .produto = 2, .qtd = s("1"), .peso = s("2"), .valor = s("50")});
    const Rows r = db.run(s("Q_Relatorio"), defaultParams());
    QCOMPARE(r.size(), 3);
    QCOMPARE(r.v(1, "numero_nota_fiscal"), s("2"));
    QCOMPARE(r.v(1, "quantidade"), s("1")); // complementary: one unit
    QCOMPARE(r.v(1, "venda_bruta"), s("0.00"));
    QCOMPARE(r.v(1, "frete"), s("15"));
    QCOMPARE(r.v(1, "icms"), s("1.80"));
    QCOMPARE(r.v(1, "venda_liquida"), s("-15.00"));
    QCOMPARE(r.v(1, "total_venda_liquida"), s("-15.00"));
    QCOMPARE(r.v(1, "venda_liquida1"), s("-15.000"));
    QCOMPARE(r.v(1, "custo_total"), s("7.5000"));
    // -15 net less 7.50 cost. A rule that treated a line with no gross as having no net would give
    // -7.50 here, and the agent's and day's results below would be 15 too high.
    QCOMPARE(r.v(1, "apuracao"), s("-22.50"));
    QCOMPARE(r.v(1, "resultado_liquido"), s("-22.50"));
    // Agent 10: the sale's 200 less the freight's 15; cost 30 + 7.50.
    for (int k : {0, 1}) {
        QCOMPARE(r.v(k, "venda_bruta_geral_agente"), s("200.00"));
        QCOMPARE(r.v(k, "venda_liquida_agente"), s("185.00"));
        QCOMPARE(r.v(k, "total_venda_liquida_agente"), s("185.00"));
        QCOMPARE(r.v(k, "apuracao_geral_agente"), s("147.50"));
        // Both percentages divide by the agent's gross of 200: 185 / 200 is 92.5 % and 147.50 /
        // 200 is 73.75 %. For the day the gross is 250, so 190 / 250 gives 76 %.
        QVERIFY(near(r.d(k, "perc_total_venda_liq_agente"), 92.5));
        QVERIFY(near(r.d(k, "perc_geral_agente"), 73.75));
    }
    // The day and the period: agent 20's 50 more, cost 45 in all.
    for (int k : {0, 1, 2}) {
        QCOMPARE(r.v(k, "total_venda_liquida_data"), s("235.00"));
        QCOMPARE(r.v(k, "apuracao_geral_data"), s("190.00"));
        QVERIFY(near(r.d(k, "perc_geral_data"), 76.0));
        QCOMPARE(r.v(k, "total_venda_liquida_geral"), s("235.00"));
        QCOMPARE(r.v(k, "apuracao_geral"), s("190.00"));
    }
}

// A day that has returns or bonus deliveries but no sale still gets one row in the detailed
// listing, with a fixed text for the product and null figures. The 10th is such a day. The 11th
// has a real sale, so its bonus adds no row at all.
void SalesQueriesTest::placeholderDay()
{
    Db db;
    // 10th: only a return and a bonus; 11th: a sale and a bonus.
    db.note({.seq = 1, .data = s("2026-03-10"), .opcat = s("D")});
    db.note({.seq = 2, .data = s("2026-03-10 15:00"), .opcat = s("B")});
    db.note({.seq = 3, .data = s("2026-03-11 09:00")});
    db.note({.seq = 4, .data = s("2026-03-11 10:00"), .opcat = s("B")});
    // Each item carries one sold and one returned unit whatever the kind of its note. A period
    // quantity of 1 then proves that only note 3, the sale, was counted.
    for (int n = 1; n <= 4; ++n) {
        Item i;
        i.nota = n;
        i.qtd = s("1");
        i.peso = s("2");
        i.valor = s("20");
        i.qdev = s("1");
        db.item(i);
    }
    const Rows r = db.run(s("Q_Relatorio"), defaultParams());
    QCOMPARE(r.size(), 2);
    QCOMPARE(r.v(0, "descricao_produto"), s("Não há vendas nesta data"));
    QCOMPARE(r.v(0, "empresa"), s(" 05 - EMPRESA CINCO"));
    // The text is no longer than the date itself, though the bonus of that day was billed at
    // 15:00: the placeholder stands for the day and not for one of its notes.
    QCOMPARE(r.v(0, "data_faturamento"), r.v(0, "data_faturamento").left(10)); // a whole day
    QVERIFY(r.v(0, "data_faturamento").contains(QLatin1String("10")));
    QCOMPARE(r.v(0, "codigo_representante"), s("<null>"));
    QCOMPARE(r.v(0, "quantidade"), s("<null>"));
    QCOMPARE(r.v(0, "venda_liquida"), s("<null>"));
    QCOMPARE(r.v(1, "numero_nota_fiscal"), s("3"));
    // The placeholder adds nothing to the period.
    QCOMPARE(r.v(1, "quantidade_geral"), s("1"));
    // The row's own quantity is null, yet it carries the period's total like any other row.
    QCOMPARE(r.v(0, "quantidade_geral"), s("1"));
}

// The footers print a group's totals from its last row: every row of an
// agent's day and of a day carries the whole group's figures, whatever the
// row itself holds.
void SalesQueriesTest::groupTotalsOnEveryRowOfTheGroup()
{
    // The two notes of the day differ in their hour, and both count in the same day and agent
    // group.
    Db db;
    db.note({.seq = 1, .data = s("2026-03-10 10:00")});
    db.note({.seq = 2, .data = s("2026-03-10 11:00")});
    Item a;
    a.nota = 1;
    a.produto = 1;
    a.qtd = s("1");
    a.peso = s("1");
    a.valor = s("100");
    // The whole commission of the day sits on the first row and the second has none. A total taken
    // from the row itself, or from a part of the group, would differ between the two rows.
    a.comissao = s("10.125");
    db.item(a);
    Item b = a;
    b.nota = 2;
    b.produto = 2;
    b.comissao = s("0");
    db.item(b);
    const Rows r = db.run(s("Q_Relatorio"), defaultParams());
    QCOMPARE(r.size(), 2);
    for (int row = 0; row < 2; ++row) {
        QCOMPARE(r.v(row, "comissao_geral_agente"), s("10.125"));
        QCOMPARE(r.v(row, "comissao_geral_data"), s("10.125"));
    }
    // The last row's own commission is 0 while its agent and day totals above read 10.125, which
    // is the case a footer printed from the last row depends on.
    QCOMPARE(r.v(1, "comissao"), s("0"));
}

// Under conversion a day with a sale in one currency and only a return in
// another is a day with sales: no placeholder joins its rows.
void SalesQueriesTest::noPlaceholderOnADayWithSalesInAnotherCurrency()
{
    Db db;
    db.note({.seq = 1, .data = s("2026-03-10 10:00")});
    db.note({.seq = 2, .data = s("2026-03-10"), .opcat = s("D"), .indice = 2});
    Item i;
    i.nota = 1;
    i.qtd = s("1");
    i.peso = s("2");
    i.valor = s("20");
    i.comissao = s("1.5");
    db.item(i);
    i.nota = 2;
    i.qdev = s("1");
    db.item(i);
    ReportParams p = defaultParams();
    // Conversion takes in notes of both currencies, so the sale in currency 1 and the return in
    // currency 2 fall on the same day of the same listing.
    p.converterNaData(1, QDate(2026, 3, 15));
    const Rows r = db.run(s("Q_Relatorio"), p);
    QCOMPARE(r.size(), 1);
    QCOMPARE(r.v(0, "numero_nota_fiscal"), s("1"));
    QCOMPARE(r.v(0, "comissao_geral_data"), s("1.500"));
    // Filtered to the return's currency, the day has no sales of its own.
    ReportParams f = defaultParams();
    // Now only currency 2 counts and the sale in currency 1 is out. What is left of the day is the
    // return, so the placeholder appears.
    f.filtrarMoeda(2);
    const Rows only = db.run(s("Q_Relatorio"), f);
    QCOMPARE(only.size(), 1);
    QCOMPARE(only.v(0, "descricao_produto"), s("Não há vendas nesta data"));
    // The totals of a day without sales are null and not 0, and the commission of 1.5 from the
    // sale in the other currency must not show up in them.
    QCOMPARE(only.v(0, "comissao_geral_agente"), s("<null>"));
    QCOMPARE(only.v(0, "comissao_geral_data"), s("<null>"));
}

// Four notes stand one second outside and exactly on each edge of March. The first day counts from
// midnight and the last day counts to its end, so notes 2 and 3 are in while 23:59:59 on 28
// February and 00:00:00 on 1 April are out.
void SalesQueriesTest::periodBounds()
{
    Db db;
    const char *when[] = {"2026-02-28 23:59:59", "2026-03-01 00:00:00", "2026-03-31 23:59:59",
                          "2026-04-01 00:00:00"};
    for (int n = 0; n < 4; ++n) {
        db.note({.seq = n + 1, .data = QString::fromLatin1(when[n])});
        Item i;
        i.nota = n + 1;
        i.qtd = s("1");
        i.peso = s("1");
        i.valor = s("1");
        db.item(i);
    }
    QCOMPARE(notes(db.run(s("Q_Relatorio"), defaultParams())), (QSet<int>{2, 3}));
    // The synthetic statement is checked through its total instead: with one unit per note, the
    // two notes inside the period give 2.
    const Rows sint = db.run(s("Q_RelatorioSintetico"), defaultParams());
    QCOMPARE(sint.v(0, "quantidade_geral"), s("2"));
}

// The first column is the case number of the switch in filters(), so the two have to be changed
// together; a number without a case runs with the default parameters. The second column holds the
// notes that must remain. Notes 4 and 5 appear in no row because of their status.
void SalesQueriesTest::filters_data()
{
    QTest::addColumn<int>("which");
    QTest::addColumn<QSet<int>>("expected");
    QTest::newRow("no filter, sales only") << 0 << QSet<int>{1, 2};
    QTest::newRow("sales and transfers") << 1 << QSet<int>{1, 2, 3};
    QTest::newRow("transfers only") << 2 << QSet<int>{3};
    QTest::newRow("agent") << 3 << QSet<int>{1};
    QTest::newRow("client") << 4 << QSet<int>{1};
    QTest::newRow("order") << 5 << QSet<int>{2};
    QTest::newRow("product") << 6 << QSet<int>{1};
    QTest::newRow("head office") << 7 << QSet<int>{2};
    QTest::newRow("sales region") << 8 << QSet<int>{2};
    QTest::newRow("client type") << 9 << QSet<int>{1};
    QTest::newRow("order category") << 10 << QSet<int>{2};
    QTest::newRow("company list") << 11 << QSet<int>{2};
    QTest::newRow("product line list") << 12 << QSet<int>{2, 3};
    QTest::newRow("price table list") << 13 << QSet<int>{1};
    // All three lists hold a 9 that matches nothing, but the flags that switch them on are left
    // off. The full result shows that a list without its flag is ignored.
    QTest::newRow("empty lists with flags off") << 14 << QSet<int>{1, 2, 3};
}

// Runs one filter at a time over the same five notes. Note 1 has the fixture's defaults, note 2
// differs from it in company, client, agent, order, category and price table, and note 3 is a
// transfer without any of the optional ones.
void SalesQueriesTest::filters()
{
    QFETCH(int, which);
    // One fixture serves every row; only the IN-lists change.
    if (!m_filterDb) {
        m_filterDb = std::make_unique<Db>();
        Db &db = *m_filterDb;
        db.note({.seq = 1});
        db.note({.seq = 2, .empresa = 7, .cliente = 200, .representante = 20, .pedido = 600, .categoria = 3,
                 .tabela = 2});
        db.note({.seq = 3, .opcat = s("R"), .cliente = std::nullopt, .representante = std::nullopt,
                 .pedido = std::nullopt, .categoria = std::nullopt, .tabela = std::nullopt});
        // Cancelled and returned notes never count.
        db.note({.seq = 4, .situacao = s("C")});
        db.note({.seq = 5, .situacao = s("R")});
        for (int n = 1; n <= 5; ++n) {
            Item i;
            i.nota = n;
            i.produto = n <= 3 ? n : 1;
            // One unit per item, so the period's quantity is also the number of notes kept, which
            // the last check uses.
            i.qtd = s("1");
            i.peso = s("1");
            i.valor = s("10");
            db.item(i);
        }
    }
    Db &db = *m_filterDb;
    // Has to come before run(), since the database outlives this row of the table and would
    // otherwise still hold the lists of a row that ran earlier.
    db.clearClausulaIn();
    ReportParams p = defaultParams();
    switch (which) {
    case 1: p.saleKinds = ReportParams::SaleKinds::SalesAndTransfers; break;
    case 2: p.saleKinds = ReportParams::SaleKinds::TransfersOnly; break;
    case 3: p.codigoRepresentante = 10; break;
    case 4: p.codigoCliente = 100; break;
    case 5: p.sequencialPedido = 600; break;
    // The filter takes the product's code, 101 for product 1, and not the number that items refer
    // to.
    case 6: p.codigoProduto = 101; break;
    case 7: p.cnpjMatriz = s("M2"); break;
    case 8: p.sequencialRegiaoVenda = 2; break;
    case 9: p.sequencialTipoCliente = 1; break;
    case 10: p.categoriaSaida = 3; break;
    // The flag turns the filter on and the list says which companies; both are needed. The product
    // lines and the price tables below work in the same way.
    case 11: p.empresa = 1; p.empresas = {s("7")}; break;
    case 12:
        p.saleKinds = ReportParams::SaleKinds::SalesAndTransfers;
        p.filtraLinhaProduto = 1;
        p.linhasProduto = {s("2"), s("3")};
        break;
    case 13: p.tabelaPreco = 1; p.tabelasPreco = {s("1")}; break;
    case 14:
        p.saleKinds = ReportParams::SaleKinds::SalesAndTransfers;
        p.empresas = p.linhasProduto = p.tabelasPreco = {s("9")};
        break;
    default: break;
    }
    QFETCH(QSet<int>, expected);
    const Rows r = db.run(s("Q_Relatorio"), p);
    QCOMPARE(notes(r), expected);
    // The same filter holds on the period total.
    QCOMPARE(r.v(0, "quantidade_geral").toInt(), int(expected.size()));
}

// The client must be joined so that its absence doesn't drop a sale: two sales of one unit give 2
// in all five sales statements. The bonus delivery is the opposite case, as without a client it is
// left out of the returns statements and of the returned side of the summary.
void SalesQueriesTest::notesWithoutClientAreSalesOfEveryClient()
{
    Db db;
    db.note({.seq = 1});
    db.note({.seq = 2, .cliente = std::nullopt});
    // A bonus without a client (or an order) takes part in no statement.
    db.note({.seq = 3, .opcat = s("B"), .cliente = std::nullopt});
    for (int n = 1; n <= 3; ++n) {
        Item i;
        i.nota = n;
        i.qtd = s("1");
        i.peso = s("1");
        i.valor = s("10");
        db.item(i);
    }
    const ReportParams all = defaultParams();
    QCOMPARE(db.run(s("Q_Relatorio"), all).v(0, "quantidade_geral"), s("2"));
    QCOMPARE(db.run(s("Q_RelatorioSintetico"), all).v(0, "quantidade_geral"), s("2"));
    QCOMPARE(db.run(s("Q_RelatorioSinteticoCliente"), all).v(0, "quantidade_geral"), s("2"));
    QCOMPARE(db.run(s("Q_ResumoFaturamento"), all).v(0, "quantidade_fat"), s("2"));
    QCOMPARE(db.run(s("Q_RelatorioSomenteResumo"), all).v(0, "quantidade_fat"), s("2"));
    for (const char *q : {"Q_Devolucoes", "Q_DevolucaoSintetico", "Q_DevolucaoSinteticoCliente"})
        QCOMPARE(db.run(s(q), all).size(), 0);
    // The summary still has its row, thanks to the sales, and the returned quantity in it reads 0
    // instead of null.
    QCOMPARE(db.run(s("Q_ResumoFaturamento"), all).v(0, "quantidade_dev"), s("0"));
    // A client chosen still leaves the note out.
    ReportParams one = all;
    // A note without a client can't match a chosen one, so the total falls from 2 to 1.
    one.codigoCliente = 100;
    QCOMPARE(db.run(s("Q_RelatorioSintetico"), one).v(0, "quantidade_geral"), s("1"));
    QCOMPARE(db.run(s("Q_Relatorio"), one).v(0, "quantidade_geral"), s("1"));
}

// The quotations show in the figures. One unit of currency 2 is worth 5 of currency 1, so 10
// becomes 50; one of currency 3 is worth 6, so 100 becomes 16.67 and 50 becomes 8.33. With a given
// value of 4, the 100 in currency 1 becomes 25 while the 10, already in currency 2, stays as it
// is. A filter converts nothing and keeps only the notes of its currency.
void SalesQueriesTest::currency_data()
{
    QTest::addColumn<int>("mode"); // 0 filter, 1 convert at a date, 2 convert at a value
    QTest::addColumn<int>("moeda");
    QTest::addColumn<QString>("valor");
    QTest::addColumn<QStringList>("vendaBruta"); // per note 1 (currency 1, 100), note 2 (currency 2, 10)
    QTest::addColumn<QString>("cifra");
    QTest::newRow("filter currency 1") << 0 << 1 << QString() << QStringList{s("100.00")} << s("R$");
    QTest::newRow("filter currency 2, not converted") << 0 << 2 << QString() << QStringList{s("10.00")} << s("US$");
    QTest::newRow("convert to 1 at the day's quotation") << 1 << 1 << QString()
                                                        << QStringList{s("100.00"), s("50.00")} << s("R$");
    QTest::newRow("convert to 3 at the day's quotation") << 1 << 3 << QString()
                                                        << QStringList{s("16.67"), s("8.33")} << s("EUR");
    QTest::newRow("convert to 2 at a given value") << 2 << 2 << s("4") << QStringList{s("25.00"), s("10.00")}
                                                  << s("US$");
}

// Checks the conversion on three levels: the detailed rows against the expected list, the
// synthetic rows against the detailed ones, and the billing summaries against the sum of the
// synthetic rows.
void SalesQueriesTest::currency()
{
    QFETCH(int, mode);
    QFETCH(int, moeda);
    QFETCH(QString, valor);
    QFETCH(QStringList, vendaBruta);
    QFETCH(QString, cifra);
    Db db;
    db.note({.seq = 1});
    db.note({.seq = 2, .indice = 2});
    Item i;
    i.nota = 1;
    i.produto = 1;
    i.qtd = s("1");
    i.peso = s("1");
    i.valor = s("100");
    db.item(i);
    i.nota = 2;
    i.produto = 2;
    i.valor = s("10");
    db.item(i);
    // A second, fully charged item of product 1 on a third note in currency
    // 2, so the synthetic level sums converted amounts of two currencies.
    db.note({.seq = 3, .indice = 2});
    // Odd amounts in every field, so that an amount left unconverted or rounded at the wrong step
    // changes the result. The quantity of 3 also marks this item's row, which is how it is taken
    // out of the expected list further down.
    Item k;
    k.nota = 3;
    k.produto = 1;
    k.qtd = s("3");
    k.peso = s("7");
    k.valor = s("41.17");
    k.comissao = s("1.13");
    k.frete = s("2.21");
    k.icms = s("4.07");
    k.st = s("0.33");
    k.ipi = s("0.19");
    k.pis = s("0.27");
    k.cofins = s("1.21");
    k.desconto = s("0.77");
    k.despesas = s("0.45");
    db.item(k);
    ReportParams p = defaultParams();
    if (mode == 0)
        p.filtrarMoeda(moeda);
    else if (mode == 1)
        p.converterNaData(moeda, QDate(2026, 3, 15));
    else
        p.converterNoValor(moeda, valor.toDouble());
    // All rows are kept here as well, because the comparison with the synthetic statement needs
    // the third note too.
    const Rows all = db.run(s("Q_Relatorio"), p);
    Rows r; // the first two notes' rows, as the expected list has them
    for (const auto &row : all.rows)
        if (row.value(s("quantidade")) != s("3"))
            r.rows.push_back(row);
    QCOMPARE(r.size(), int(vendaBruta.size()));
    QStringList got;
    for (int k = 0; k < r.size(); ++k) {
        got << r.v(k, "venda_bruta");
        QCOMPARE(r.v(k, "cifra_conversao"), cifra);
    }
    QCOMPARE(got, vendaBruta); // product 1 sorts first
    const Rows sint = db.run(s("Q_RelatorioSintetico"), p);
    // One row per product and source currency; each of them holds exactly
    // one analytic row, so the figures must be that row's.
    QCOMPARE(sint.size(), all.size());
    // Leaves out quantities and weights, which no conversion touches, and takes the amounts that
    // are converted or derived from converted ones.
    const char *const same[] = {"venda_bruta", "frete", "comissao", "icms", "stipi", "pis_cofins", "desconto",
                                "despesas_acessorias", "venda_liquida", "custo_total", "apuracao"};
    for (int a = 0; a < all.size(); ++a) {
        // Rows are matched by product and source currency, since product 1 has one synthetic row
        // for currency 1 and another for currency 2 and the product alone would be ambiguous. If
        // no partner is found, match stays -1 and the check below fails before it is used as an
        // index.
        int match = -1;
        for (int b = 0; b < sint.size(); ++b)
            if (sint.v(b, "codigo_indice") == all.v(a, "codigo_indice") &&
                sint.v(b, "codigo_produto") == all.v(a, "codigo_produto"))
                match = b;
        QVERIFY(match >= 0);
        for (const char *c : same)
            QVERIFY2(sint.d(match, c) == all.d(a, c) || sint.v(match, c) == all.v(a, c),
                     qPrintable(QStringLiteral("%1: %2 vs %3").arg(QLatin1String(c), sint.v(match, c), all.v(a, c))));
    }
    // The billing summaries convert their own way (the gross once per
    // product group): their billed side must add up to the synthetic rows.
    double vl = 0, vb = 0;
    for (int b = 0; b < sint.size(); ++b) {
        vl += sint.d(b, "venda_liquida");
        vb += sint.d(b, "venda_bruta");
    }
    // The summaries group by product line and so have other rows than the synthetic statement;
    // only the sums over all rows can be compared. The net has to agree to the last digit, while
    // the gross may differ by half a cent for each synthetic row, which is 0.015 for three rows.
    for (const char *q : {"Q_RelatorioSomenteResumo", "Q_ResumoFaturamento"}) {
        const Rows sum = db.run(s(q), p);
        QVERIFY2(sum.size() > 0, q);
        double svl = 0, svb = 0;
        for (int b = 0; b < sum.size(); ++b) {
            svl += sum.d(b, "total_venda_fat");
            svb += sum.d(b, "total_venda_bruta_fat");
            QCOMPARE(sum.v(b, "cifra_conversao"), cifra);
        }
        QVERIFY2(near(svl, vl), qPrintable(QStringLiteral("%1 net %2 vs %3").arg(QLatin1String(q)).arg(svl).arg(vl)));
        // the synthetic gross is rounded per row
        QVERIFY2(std::abs(svb - vb) <= 0.005 * sint.size() + 1e-9,
                 qPrintable(QStringLiteral("%1 gross %2 vs %3").arg(QLatin1String(q)).arg(svb).arg(vb)));
    }
}

// Two returns of one product with different reasons: two rows while reasons are in use, one row
// when they aren't. Reason 2 stands for a loss of weight, so its return adds 5 kg but no unit,
// though its item says 1 unit. That rule holds with reasons switched off too, hence 2 units and 15
// kg in the joint row.
void SalesQueriesTest::returnsByReason()
{
    Db db;
    db.note({.seq = 1, .data = s("2026-03-10"), .opcat = s("D"), .motivo = 1});
    db.note({.seq = 2, .data = s("2026-03-10"), .opcat = s("D"), .motivo = 2});
    Item i;
    i.produto = 1;
    i.nota = 1;
    i.valor = s("100");
    i.comissao = s("3");
    i.icms = s("12");
    i.qdev = s("2");
    i.pdev = s("10");
    db.item(i);
    i.nota = 2;
    i.valor = s("50");
    i.comissao = s("1");
    i.icms = s("6");
    i.qdev = s("1");
    i.pdev = s("5");
    db.item(i);
    // Nothing returned: not a return row.
    i.nota = 1;
    // This third item still carries the value of 50 set above. Were it taken for a return, the
    // joint gross would be 200 and not 150.
    i.qdev = s("0");
    i.pdev = s("0");
    db.item(i);

    ReportParams p = defaultParams();
    // The switch only changes how rows are grouped and named; the same notes are read both times.
    p.utilizaQuebraMotivo = true;
    for (const char *q : {"Q_Devolucoes", "Q_DevolucaoSintetico", "Q_DevolucaoSinteticoCliente"}) {
        const Rows on = db.run(QString::fromLatin1(q), p);
        QCOMPARE(on.size(), 2);
        QCOMPARE(on.v(0, "motivo_devolucao_bo"), s("AVARIA"));
        QCOMPARE(on.v(0, "quantidade"), s("2"));
        QCOMPARE(on.v(1, "motivo_devolucao_bo"), s("QUEBRA DE PESO"));
        QCOMPARE(on.v(1, "quantidade"), s("0")); // weight only
        QCOMPARE(on.v(1, "peso"), s("5"));
        QCOMPARE(on.v(0, "descricao_tipo"), s("DEVOLUÇÃO"));
    }
    p.utilizaQuebraMotivo = false;
    for (const char *q : {"Q_Devolucoes", "Q_DevolucaoSintetico", "Q_DevolucaoSinteticoCliente"}) {
        const Rows off = db.run(QString::fromLatin1(q), p);
        QCOMPARE(off.size(), 1);
        QCOMPARE(off.v(0, "motivo_devolucao_bo"), s("<null>"));
        QCOMPARE(off.v(0, "quantidade"), s("2"));
        QCOMPARE(off.v(0, "peso"), s("15"));
        QCOMPARE(off.v(0, "venda_bruta"), s("150.00"));
        // Commission, ICMS, PIS+COFINS and accessory expenses out (none of
        // ST+IPI or discount here; see returnsNetIsASalesNetInEveryStatement).
        QCOMPARE(off.d(0, "venda_liquida"), 150.0 - 4 - 18);
    }
    // The by-client returns name the client by its legal name.
    QCOMPARE(db.run(s("Q_DevolucaoSinteticoCliente"), p).v(0, "descricao_cliente"), s("100 - CLIENTE CEM LTDA"));
}

// A return without a reason is grouped under "DEVOLUÇÃO" when reasons are
// used, apart from a return of the same product with one. No ST, IPI or
// discount, so its net sale is the same under either rule for a return's.
void SalesQueriesTest::returnWithoutReason()
{
    Db db;
    db.note({.seq = 1, .data = s("2026-03-25"), .opcat = s("D"), .motivo = 1});
    db.note({.seq = 2, .data = s("2026-03-25"), .opcat = s("D")});
    db.item({.nota = 1, .produto = 2, .valor = s("30"), .icms = s("3.6"), .qdev = s("1"), .pdev = s("2")});
    db.item({.nota = 2,
             .produto = 2,
             .valor = s("60"),
             .comissao = s("1.2"),
             .icms = s("7.2"),
             .pis = s("0.99"),
             .cofins = s("4.56"),
             .qdev = s("2"),
             .pdev = s("4")});
    // With reasons in use, the return that has none must neither vanish nor join the other one: it
    // forms its own row, named after the type, and sorts after "AVARIA".
    ReportParams p = defaultParams();
    p.utilizaQuebraMotivo = true;
    for (const char *q : {"Q_Devolucoes", "Q_DevolucaoSintetico", "Q_DevolucaoSinteticoCliente"}) {
        const Rows on = db.run(QString::fromLatin1(q), p);
        QCOMPARE(on.size(), 2);
        QCOMPARE(on.v(0, "motivo_devolucao_bo"), s("AVARIA"));
        QCOMPARE(on.v(1, "motivo_devolucao_bo"), s("DEVOLUÇÃO"));
        QCOMPARE(on.v(1, "descricao_tipo"), s("DEVOLUÇÃO"));
        QCOMPARE(on.v(1, "quantidade"), s("2"));
        QCOMPARE(on.v(1, "venda_bruta"), s("60.00"));
        QCOMPARE(on.d(1, "venda_liquida"), 46.05); // 60 - 1.20 - 7.20 - 5.55
        QCOMPARE(on.d(1, "total_venda_liquida"), 46.05);
    }
    // Without reasons, both returns are one row.
    p.utilizaQuebraMotivo = false;
    for (const char *q : {"Q_Devolucoes", "Q_DevolucaoSintetico", "Q_DevolucaoSinteticoCliente"}) {
        const Rows off = db.run(QString::fromLatin1(q), p);
        QCOMPARE(off.size(), 1);
        QCOMPARE(off.v(0, "motivo_devolucao_bo"), s("<null>"));
        // 1 unit from the return with a reason and 2 from the one without.
        QCOMPARE(off.v(0, "quantidade"), s("3"));
        QCOMPARE(off.d(0, "venda_liquida"), 72.45); // 46.05 + 30 - 3.60
    }
}

// A bonus delivery is listed among the returns under type 99 and its own description, and
// "BONIFICACAO" stands in for the reason. Its quantity is what was delivered, as nothing came
// back. The item's commission of 5 is reported as 0.
void SalesQueriesTest::bonusDeliveries()
{
    Db db;
    db.note({.seq = 1, .data = s("2026-03-12"), .opcat = s("B")});
    db.note({.seq = 2, .data = s("2026-03-12"), .opcat = s("B"), .pedido = std::nullopt});
    for (int n = 1; n <= 2; ++n) {
        Item i;
        i.nota = n;
        i.produto = 2;
        i.qtd = s("3");
        i.peso = s("6");
        i.valor = s("30");
        i.comissao = s("5");
        db.item(i);
    }
    ReportParams p = defaultParams();
    p.utilizaQuebraMotivo = true;
    const Rows r = db.run(s("Q_Devolucoes"), p);
    QCOMPARE(r.size(), 1); // a bonus note without an order takes no part
    QCOMPARE(r.v(0, "descricao_tipo"), s("BONIFICACAO"));
    QCOMPARE(r.v(0, "tipo_devolucao"), s("99"));
    QCOMPARE(r.v(0, "motivo_devolucao_bo"), s("BONIFICACAO"));
    QCOMPARE(r.v(0, "comissao"), s("0"));
    QCOMPARE(r.v(0, "quantidade"), s("3"));
    QCOMPARE(r.v(0, "venda_bruta"), s("30.00"));
    // Without reasons the column is null for a bonus as well, although its type would still give a
    // text.
    p.utilizaQuebraMotivo = false;
    QCOMPARE(db.run(s("Q_Devolucoes"), p).v(0, "motivo_devolucao_bo"), s("<null>"));
}

// In this statement the *_geral columns run on from row to row within a day and start again with
// the next, unlike those of the detailed sales, which hold the full total on each row. The day's
// total therefore stands on its last row only, and the order of the rows is part of the result.
void SalesQueriesTest::returnsRunningSumsPerDay()
{
    Db db;
    struct R { int nota; const char *dia; int produto; int motivo; const char *q; const char *w; const char *v; };
    // Six returns over two days. Notes 2 and 4 agree in day, product and reason and so share a
    // row, and note 3 has the reason that counts weight only.
    const R rs[] = {{1, "2026-03-10", 1, 1, "2", "20", "200.10"}, {2, "2026-03-10", 2, 1, "3", "9", "90.25"},
                    {3, "2026-03-10", 3, 2, "4", "8", "40.05"}, {4, "2026-03-10", 2, 1, "1", "3", "30.30"},
                    {5, "2026-03-11", 1, 1, "5", "50", "500.00"}, {6, "2026-03-11", 3, 1, "1", "2", "11.11"}};
    for (const R &x : rs) {
        db.note({.seq = x.nota, .data = QString::fromLatin1(x.dia), .opcat = s("D"), .motivo = x.motivo});
        Item i;
        i.nota = x.nota;
        i.produto = x.produto;
        i.valor = QString::fromLatin1(x.v);
        i.comissao = s("1.11");
        i.icms = s("2.22");
        i.qdev = QString::fromLatin1(x.q);
        i.pdev = QString::fromLatin1(x.w);
        db.item(i);
    }
    ReportParams p = defaultParams();
    p.utilizaQuebraMotivo = true;
    const Rows r = db.run(s("Q_Devolucoes"), p);
    QCOMPARE(r.size(), 5); // notes 2 and 4 share product, reason and day
    QMap<QString, double> q, w, vb, ct, com, vl;
    for (int k = 0; k < r.size(); ++k) {
        // Each row is added to its day first and compared afterwards, because the running sum
        // includes the current row. A new day begins at 0 through the map's default value.
        const QString day = r.v(k, "data_faturamento");
        q[day] += r.d(k, "quantidade");
        w[day] += r.d(k, "peso");
        vb[day] += r.d(k, "venda_bruta");
        ct[day] += r.d(k, "custo_total");
        com[day] += r.d(k, "comissao");
        vl[day] += r.d(k, "total_venda_liquida");
        QVERIFY(near(r.d(k, "quantidade_geral"), q[day]));
        QVERIFY(near(r.d(k, "peso_geral"), w[day]));
        QVERIFY(near(r.d(k, "venda_bruta_geral"), vb[day]));
        QVERIFY(near(r.d(k, "custo_total_geral"), ct[day]));
        QVERIFY(near(r.d(k, "comissao_geral"), com[day]));
        QVERIFY(near(r.d(k, "total_venda_liquida_geral"), vl[day]));
    }
    // Day totals on each day's last row.
    QCOMPARE(r.v(2, "quantidade_geral"), s("6.000")); // the weight-only return counts no units
    // 200.10 + (90.25 + 30.30) + 40.05 = 360.70. The units are 2 + 3 + 1 = 6, without the 4 of
    // note 3.
    QCOMPARE(r.v(2, "venda_bruta_geral"), s("360.70"));
    QCOMPARE(r.v(4, "quantidade_geral"), s("6.000"));
    QCOMPARE(r.v(4, "peso_geral"), s("52.000"));
}

// In Q_Total the columns ending in _d hold the returns and those ending in _l hold the sales less
// the returns. With no return in the period, the first are all 0 and the second repeat the sales.
void SalesQueriesTest::totalWithoutReturns()
{
    Db db;
    db.note({.seq = 1});
    db.item(workedItem(1));
    ReportParams p = defaultParams();
    ardel::db::Query q(db.connection());
    ardel::sales_result::loadQuery(q, s("Q_Relatorio"));
    p.AbrirConsulta(q, QDate(2026, 3, 1), QDate(2026, 3, 31));
    // Puts the query on its last row before SalesTotals is filled from it, as the period totals
    // are fields of the rows.
    q.last();
    const Rows t = db.runTotal(p, SalesTotals::fromQuery(q));
    QCOMPARE(t.size(), 1);
    // The mean weight and the margin percentage are in the list because their divisors are 0 here;
    // they must come out as 0 and not as an error.
    for (const char *c : {"custo_total_geral_d", "quantidade_geral_d", "venda_bruta_geral_d",
                          "total_venda_liquida_geral_d", "peso_medio_d", "perc_margem_contibuicao_d"})
        QCOMPARE(t.d(0, c), 0.0);
    QCOMPARE(t.d(0, "venda_bruta_geral_l"), 1055.0);
    QCOMPARE(t.d(0, "total_venda_liquida_geral_l"), 747.5);
    QCOMPARE(t.d(0, "custo_total_geral_l"), 750.0);
    QCOMPARE(t.d(0, "quantidade_geral_l"), 10.0);
    QCOMPARE(t.d(0, "peso_geral_l"), 100.0);
    QCOMPARE(t.d(0, "desconto_geral_l"), 10.0);
    QCOMPARE(t.d(0, "peso_medio_l"), 10.0);
    QCOMPARE(t.d(0, "margem_contibuicao_l"), -2.5);
    // -2.5 / 1055 is -0.237 %, rounded to two places.
    QCOMPARE(t.v(0, "perc_margem_contibuicao_l"), s("-0.24"));
}

// Follows the whole path from the detailed query through SalesTotals to Q_Total with one return,
// first in one currency and then converted. The amounts end in halves so that the step at which
// each one is rounded can be seen.
void SalesQueriesTest::totalWithReturnsEndToEnd()
{
    Db db;
    db.note({.seq = 1});
    db.item(workedItem(1));
    db.note({.seq = 2, .data = s("2026-03-20"), .opcat = s("D"), .motivo = 1});
    Item d;
    d.nota = 2;
    d.produto = 1;
    d.valor = s("200");
    d.comissao = s("10.5555");
    d.icms = s("24.005");
    d.pis = s("3");
    d.cofins = s("4");
    d.desconto = s("2");
    d.despesas = s("1.005");
    d.qdev = s("2");
    d.pdev = s("20");
    db.item(d);
    ReportParams p = defaultParams();
    ardel::db::Query q(db.connection());
    ardel::sales_result::loadQuery(q, s("Q_Relatorio"));
    p.AbrirConsulta(q, QDate(2026, 3, 1), QDate(2026, 3, 31));
    q.last();
    const Rows t = db.runTotal(p, SalesTotals::fromQuery(q));
    // The gross sale of a return as every returns block prints it: 200 + 1.005.
    QCOMPARE(t.v(0, "venda_bruta_geral_d"), s("201.01"));
    QCOMPARE(t.v(0, "comissao_geral_d"), s("10.556"));
    QCOMPARE(t.v(0, "icms_geral_d"), s("24.01"));
    QCOMPARE(t.v(0, "despesas_acessorias_geral_d"), s("1.01"));
    // The return is product 1, priced by weight: 20 kg at 7.50. Its 2 units don't enter the cost,
    // only the mean weight of 20 / 2 = 10.00.
    QCOMPARE(t.v(0, "custo_total_geral_d"), s("150.0000"));
    QCOMPARE(t.v(0, "peso_medio_d"), s("10.00"));
    // 201.005 - (10.5555 + 24.005 + 7 + 2 + 1.005), as a sale's net
    QCOMPARE(t.v(0, "total_venda_liquida_geral_d"), s("156.44"));
    // 1055.00 less the rounded 201.01. The subtraction uses the figure that is printed, so the
    // three gross amounts of the report add up on paper; 201.005 would leave 853.995.
    QCOMPARE(t.v(0, "venda_bruta_geral_l"), s("853.99"));
    QCOMPARE(t.d(0, "total_venda_liquida_geral_l"), 747.5 - 156.44);
    QCOMPARE(t.d(0, "custo_total_geral_l"), 600.0);
    QCOMPARE(t.d(0, "quantidade_geral_l"), 8.0);
    QCOMPARE(t.v(0, "peso_medio_l"), s("10.00"));
    // 156.44 - 150 = 6.44, and 6.44 / 201.01 is 3.20 %. After the returns the margin is 591.06 -
    // 600 = -8.94, and over 853.99 that is -1.05 %.
    QCOMPARE(t.v(0, "margem_contibuicao_d"), s("6.4400"));
    QCOMPARE(t.v(0, "resultado_liquido_l"), t.v(0, "margem_contibuicao_l"));
    QCOMPARE(t.v(0, "perc_margem_contibuicao_d"), s("3.20"));
    QCOMPARE(t.v(0, "perc_margem_contibuicao_l"), s("-1.05"));

    // Converted runs subtract returns converted with the same factor.
    db.exec(s("update ardel_ven.nota_saida set codigo_indice = 2"));
    p.converterNaData(1, QDate(2026, 3, 15));
    // The query is opened again with the new parameters, so it has to be moved to its last row
    // again before the totals are read.
    p.AbrirConsulta(q, QDate(2026, 3, 1), QDate(2026, 3, 31));
    q.last();
    QCOMPARE(q.fieldByName(s("VENDA_BRUTA_GERAL")).asDecimal(), s("5275.00"));
    const Rows c = db.runTotal(p, SalesTotals::fromQuery(q));
    // 201.005 * 5 = 1005.025, rounded to 1005.03. Rounding before converting would give 201.01 * 5
    // = 1005.05, so the amount has to be converted first and rounded once. The net gross is then
    // 5275.00 - 1005.03 = 4269.97.
    QCOMPARE(c.v(0, "venda_bruta_geral_d"), s("1005.03"));
    QCOMPARE(c.v(0, "venda_bruta_geral_l"), s("4269.97"));
}

// A product line that sold nothing but had returns must still get its row, with zeros on the
// billed side and negative net figures. A summary built from the sales alone would lose it, and
// the totals over all lines would be too high.
void SalesQueriesTest::billingSummaryLineWithOnlyReturns()
{
    Db db;
    db.note({.seq = 1});
    db.item(workedItem(1));
    db.note({.seq = 2, .data = s("2026-03-20"), .opcat = s("D"), .motivo = 1});
    Item d;
    d.nota = 2;
    d.produto = 2;
    d.valor = s("60");
    d.icms = s("6");
    d.qdev = s("3");
    d.pdev = s("6");
    db.item(d);
    for (const char *q : {"Q_ResumoFaturamento", "Q_RelatorioSomenteResumo"}) {
        const Rows r = db.run(QString::fromLatin1(q), defaultParams());
        QCOMPARE(r.size(), 2);
        // Ordered by line description: DOIS before UM.
        QCOMPARE(r.v(0, "descricao_linha"), s("LINHA DOIS"));
        QCOMPARE(r.d(0, "quantidade_fat"), 0.0);
        QCOMPARE(r.d(0, "total_venda_bruta_fat"), 0.0);
        QCOMPARE(r.d(0, "quantidade_dev"), 3.0);
        QCOMPARE(r.d(0, "total_venda_bruta_dev"), 60.0);
        QCOMPARE(r.d(0, "total_venda_dev"), 54.0);
        QCOMPARE(r.d(0, "quantidade_liquida"), -3.0);
        QCOMPARE(r.d(0, "total_venda_bruta"), -60.0);
        QCOMPARE(r.d(0, "total_venda_liquida"), -54.0);
        // -60 over -6 kg would give 10, which looks like a real price; with a net weight below
        // zero the average is set to 0 instead.
        QCOMPARE(r.d(0, "total_medio_bruto"), 0.0); // negative net weight
        QCOMPARE(r.d(1, "total_venda_liquida"), 747.5);
        QVERIFY(near(r.d(1, "total_medio_bruto"), 1055.0 / 100));
        // The overall average isn't the mean of the lines' averages: it divides the net gross of
        // both lines, 995, by their net weight, 94 kg.
        QVERIFY(near(r.d(0, "total_medio_bruto_geral"), (1055.0 - 60) / (100 - 6)));
    }
}

void SalesQueriesTest::billingSummaryLineFilter()
{
    Db db;
    for (int n = 1; n <= 3; ++n) {
        db.note({.seq = n});
        Item i;
        i.nota = n;
        i.produto = n;
        i.qtd = s("1");
        i.peso = s("1");
        i.valor = s("10");
        db.item(i);
    }
    ReportParams p = defaultParams();
    p.filtraLinhaProduto = 1;
    p.linhasProduto = {s("1"), s("3")};
    const Rows r = db.run(s("Q_ResumoFaturamento"), p);
    QCOMPARE(r.size(), 2);
    QCOMPARE(r.v(0, "sequencial_linha"), s("3"));
    QCOMPARE(r.v(1, "sequencial_linha"), s("1"));
}

// The *_cliente columns must hold the client's full total on each of its rows and the *_geral
// columns the total of all clients. Client 100 has 1 + 2 + 3 = 6 units and client 200 has 7, so
// each row shows 13 as the overall quantity.
void SalesQueriesTest::byClientTotalsRepeatOnEveryRow()
{
    Db db;
    db.note({.seq = 1});
    db.note({.seq = 2, .cliente = 200});
    const int produtos[] = {1, 2, 3};
    for (int k = 0; k < 3; ++k) {
        Item i;
        i.nota = 1;
        i.produto = produtos[k];
        i.qtd = QString::number(k + 1);
        i.peso = QString::number(2 * (k + 1));
        i.valor = QString::number(10 * (k + 1)) + s(".25");
        i.comissao = s("0.3333");
        i.frete = s("1.10");
        db.item(i);
    }
    Item o;
    o.nota = 2;
    o.qtd = s("7");
    o.peso = s("7");
    o.valor = s("70");
    db.item(o);
    const Rows r = db.run(s("Q_RelatorioSinteticoCliente"), defaultParams());
    QCOMPARE(r.size(), 4);
    QMap<QString, double> q, w, vb, fr, ct;
    for (int k = 0; k < r.size(); ++k) {
        const QString c = r.v(k, "descricao_cliente");
        q[c] += r.d(k, "quantidade");
        w[c] += r.d(k, "peso");
        vb[c] += r.d(k, "venda_bruta");
        fr[c] += r.d(k, "frete");
        ct[c] += r.d(k, "custo_total");
    }
    // A second pass is needed because the first row already has to carry the amounts of the rows
    // that follow it; comparing while adding would only suit running sums.
    for (int k = 0; k < r.size(); ++k) {
        const QString c = r.v(k, "descricao_cliente");
        QVERIFY(near(r.d(k, "quantidade_cliente"), q[c]));
        QVERIFY(near(r.d(k, "peso_cliente"), w[c]));
        QVERIFY(near(r.d(k, "venda_bruta_cliente"), vb[c]));
        QVERIFY(near(r.d(k, "frete_cliente"), fr[c]));
        QVERIFY(near(r.d(k, "custo_total_cliente"), ct[c]));
        QVERIFY(near(r.d(k, "quantidade_geral"), q.value(s("100 - CEM")) + q.value(s("200 - DUZENTOS"))));
    }
    QCOMPARE(r.v(0, "descricao_cliente"), s("100 - CEM"));
    // The commission is rounded per row and then summed: 0.3333 becomes 0.333, three times that is
    // 0.999. Rounding the sum of 0.9999 would print 1.000, which the rows above it wouldn't add up
    // to.
    QCOMPARE(r.v(0, "comissao_cliente"), s("0.999")); // three groups of 0.333
    QCOMPARE(r.v(3, "quantidade_cliente"), s("7"));
}

void SalesQueriesTest::windowTotalsMatchDetailRows()
{
    Db db;
    // Three days, two agents, three products, whole units and cents: every
    // total is exact, so sums of the printed rows must equal the windows.
    int seq = 1;
    // A fixed seed makes the same data on every run, so a failure can be repeated. Each call moves
    // the generator on, which means that adding or reordering a call changes all the data after
    // it.
    unsigned seed = 7;
    auto rnd = [&seed](int m) {
        // Unsigned arithmetic wraps around by definition. The upper bits are used because the low
        // bits of such a generator repeat after a few steps. The result lies between 0 and m - 1.
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 16) % unsigned(m));
    };
    for (int day = 10; day <= 12; ++day) {
        for (int n = 0; n < 4; ++n) {
            const int rep = rnd(2) ? 10 : 20;
            db.note({.seq = seq, .data = QStringLiteral("2026-03-%1 %2:00").arg(day).arg(8 + n),
                     .cliente = rnd(2) ? 100 : 200, .representante = rep});
            for (int k = 0; k < 3; ++k) {
                Item i;
                i.nota = seq;
                i.produto = 1 + rnd(3);
                i.qtd = QString::number(1 + rnd(9));
                i.peso = QString::number(2 + rnd(20));
                // The cents are padded to two digits with a zero: 7 becomes "07", whereas without
                // the padding "50.7" would mean 70 cents.
                i.valor = QStringLiteral("%1.%2").arg(50 + rnd(500)).arg(rnd(100), 2, 10, QLatin1Char('0'));
                i.frete = QStringLiteral("%1.%2").arg(rnd(20)).arg(rnd(100), 2, 10, QLatin1Char('0'));
                i.icms = QStringLiteral("%1.%2").arg(rnd(30)).arg(rnd(100), 2, 10, QLatin1Char('0'));
                i.comissao = QStringLiteral("%1.%2").arg(rnd(10)).arg(rnd(100), 2, 10, QLatin1Char('0'));
                i.pis = s("1.65");
                i.cofins = s("7.60");
                db.item(i);
            }
            ++seq;
        }
    }
    const Rows r = db.run(s("Q_Relatorio"), defaultParams());
    // Guards against a pass over too few rows, where groups of a single row would make the window
    // totals trivially right.
    QVERIFY(r.size() > 10);
    using Key = QPair<QString, QString>;
    // Sums per agent and day, per day, and over everything, each with one slot per column of cols.
    // The name lists for agent, day and period below must keep the same order as cols, since the
    // index is all that links a sum to its total.
    QMap<Key, double> a[8];
    QMap<QString, double> d[8];
    double g[8] = {};
    const char *cols[8] = {"quantidade", "peso", "venda_bruta", "frete", "icms", "custo_total", "venda_liquida",
                           "apuracao"};
    for (int k = 0; k < r.size(); ++k) {
        const Key ak{r.v(k, "codigo_representante"), r.v(k, "data_faturamento")};
        for (int c = 0; c < 8; ++c) {
            a[c][ak] += r.d(k, cols[c]);
            d[c][ak.second] += r.d(k, cols[c]);
            g[c] += r.d(k, cols[c]);
        }
    }
    const char *agent[8] = {"quantidade_geral_agente", "peso_geral_agente", "venda_bruta_geral_agente",
                            "frete_geral_agente", "icms_geral_agente", "custo_total_geral_agente",
                            "total_venda_liquida_agente", "apuracao_geral_agente"};
    const char *date[8] = {"quantidade_geral_data", "peso_geral_data", "venda_bruta_geral_data",
                           "frete_geral_data", "icms_geral_data", "custo_total_geral_data",
                           "total_venda_liquida_data", "apuracao_geral_data"};
    const char *all[8] = {"quantidade_geral", "peso_geral", "venda_bruta_geral", "frete_geral", "icms_geral",
                          "custo_total_geral", "total_venda_liquida_geral", "apuracao_geral"};
    // Runs after all sums are complete, because every row carries the totals of its whole group. A
    // window that followed the row order would fail on any row but the last of its group.
    for (int k = 0; k < r.size(); ++k) {
        const Key ak{r.v(k, "codigo_representante"), r.v(k, "data_faturamento")};
        for (int c = 0; c < 8; ++c) {
            QVERIFY2(near(r.d(k, agent[c]), a[c][ak]), agent[c]);
            QVERIFY2(near(r.d(k, date[c]), d[c][ak.second]), date[c]);
            QVERIFY2(near(r.d(k, all[c]), g[c]), all[c]);
        }
    }
}

// The term is an average over items and not over notes: note 1 has two items and counts twice. By
// notes the day would give (37 + 20) / 2 = 28.5, so the expected 31 tells the two rules apart.
void SalesQueriesTest::paymentTermAveragesTheItems()
{
    Db db;
    db.note({.seq = 1});
    db.note({.seq = 2, .data = s("2026-03-10 16:00")});
    db.note({.seq = 3, .data = s("2026-03-11 09:00")});
    for (int n : {1, 1, 2, 3}) {
        Item i;
        i.nota = n;
        i.qtd = s("1");
        i.peso = s("1");
        i.valor = s("10");
        db.item(i);
    }
    // Note 1: 30 days and 44.4 rounded to 44 (37); note 2: 20 days; note 3: none.
    db.exec(s("insert into ardel_fin.titulo_receber values"
              " (1, 5, 100, '2026-03-10', '2026-04-09', 50), (2, 5, 100, '2026-03-10 14:00', '2026-04-24', 50),"
              " (3, 5, 100, '2026-03-10', '2026-03-30', 10);"
              "insert into ardel_fin.relacionamento_titulo_receber values (1, 1), (1, 2), (2, 3);"));
    const Rows r = db.run(s("Q_Relatorio"), defaultParams());
    QCOMPARE(r.size(), 3);
    // Per item: (37 + 37 + 20) / 3 over the day's agent, product and client.
    QCOMPARE(r.v(0, "prazo_medio"), s("31"));
    QCOMPARE(r.v(1, "prazo_medio"), s("31"));
    QCOMPARE(r.v(2, "prazo_medio"), s("0"));
    QCOMPARE(r.v(0, "prazo_medio_geral_data"), s("31"));
    QCOMPARE(r.v(2, "prazo_medio_geral_data"), s("0"));
    // Note 3 has no title and takes no part in the period's average. Counted as 0 days it would
    // pull 94 / 3 = 31 down to 94 / 4 = 23.5.
    QCOMPARE(r.v(2, "prazo_medio_geral"), s("31"));
    const Rows sint = db.run(s("Q_RelatorioSintetico"), defaultParams());
    QCOMPARE(sint.v(0, "prazo_medio"), s("31"));
    QCOMPARE(sint.v(0, "prazo_medio_geral"), s("31"));
}

// Each statement has its own set of average columns: the detailed one has them per row, agent, day
// and period, the by-client one adds the client's. All of them are checked on every row.
void SalesQueriesTest::paymentTermIsZeroWithoutTitles_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("columns");
    QTest::newRow("analytic") << s("Q_Relatorio")
                              << QStringList{s("prazo_medio"), s("prazo_medio_geral_agente"),
                                             s("prazo_medio_geral_data"), s("prazo_medio_geral")};
    QTest::newRow("synthetic") << s("Q_RelatorioSintetico") << QStringList{s("prazo_medio"), s("prazo_medio_geral")};
    QTest::newRow("by client") << s("Q_RelatorioSinteticoCliente")
                               << QStringList{s("prazo_medio"), s("prazo_medio_geral"),
                                              s("prazo_medio_geral_cliente")};
}

// No title on any note, and a day with only a bonus (its placeholder row):
// every average term reads 0, as the zero-divisor rule gives elsewhere.
void SalesQueriesTest::paymentTermIsZeroWithoutTitles()
{
    QFETCH(QString, query);
    QFETCH(QStringList, columns);
    Db db;
    db.note({.seq = 1});
    db.note({.seq = 2, .data = s("2026-03-12"), .opcat = s("B")});
    for (int n : {1, 2}) {
        Item i;
        i.nota = n;
        i.qtd = s("1");
        i.peso = s("1");
        i.valor = s("10");
        db.item(i);
    }
    const Rows r = db.run(query, defaultParams());
    // Only the detailed listing adds a row for the 12th, which has nothing but the bonus. There
    // the average must read "0" as well, though the other figures of such a row are null.
    QCOMPARE(r.size(), query == QLatin1String("Q_Relatorio") ? 2 : 1);
    for (int row = 0; row < r.size(); ++row)
        for (const QString &c : columns)
            QVERIFY2(r.v(row, c.toLatin1().constData()) == QLatin1String("0"),
                     qPrintable(QStringLiteral("row %1 %2 = %3").arg(row).arg(c, r.v(row, c.toLatin1().constData()))));
}

// The period's returns net subtracts a return's discount once, as the
// synthetic returns do: both give the same net for the same filters.
void SalesQueriesTest::returnsNetIsASalesNetInEveryStatement()
{
    Db db;
    db.note({.seq = 1});
    db.item(workedItem(1));
    db.note({.seq = 2, .data = s("2026-03-20"), .opcat = s("D"), .motivo = 1});
    Item d;
    // The gross of this return is 200 + 1 expenses + 3 ST + 2 IPI = 206. All deductions are filled
    // in, so counting any of them twice or not at all moves the net away from 156.50.
    d.nota = 2;
    d.valor = s("200");
    d.comissao = s("10.5");
    d.icms = s("24");
    d.pis = s("3");
    d.cofins = s("4");
    d.desconto = s("2");
    d.despesas = s("1");
    d.st = s("3");
    d.ipi = s("2");
    d.qdev = s("2");
    d.pdev = s("20");
    db.item(d);
    db.note({.seq = 3, .data = s("2026-03-21"), .opcat = s("B")});
    // The bonus gives the same check for freight: 50 + 4 makes a gross of 54, and the freight is
    // then taken off again for the net of 41.
    Item b;
    b.nota = 3;
    b.produto = 2;
    b.qtd = s("5");
    b.peso = s("5");
    b.valor = s("50");
    b.icms = s("6");
    b.desconto = s("3");
    b.frete = s("4");
    db.item(b);
    ReportParams p = defaultParams();
    ardel::db::Query q(db.connection());
    ardel::sales_result::loadQuery(q, s("Q_Relatorio"));
    p.AbrirConsulta(q, QDate(2026, 3, 1), QDate(2026, 3, 31));
    q.last();
    const Rows t = db.runTotal(p, SalesTotals::fromQuery(q));
    const Rows dev = db.run(s("Q_DevolucaoSintetico"), p);
    QCOMPARE(dev.size(), 2);
    // As a sale's: the gross less freight, commission, ICMS, PIS+COFINS,
    // ST+IPI, discount and accessory expenses. Return: 206 - 10.5 - 24 - 7 -
    // 5 - 2 - 1; bonus: 54 - 4 - 6 - 3.
    QCOMPARE(dev.v(0, "total_venda_liquida_geral"), s("197.500"));
    QCOMPARE(t.v(0, "total_venda_liquida_geral_d"), s("197.50"));
    QCOMPARE(db.run(s("Q_DevolucaoSinteticoCliente"), p).v(0, "total_venda_liquida_geral"), s("197.50"));
    const Rows days = db.run(s("Q_Devolucoes"), p);
    QCOMPARE(days.size(), 2);
    // The rows follow the days, the return of the 20th before the bonus of the 21st, so the two
    // parts of 197.50 can be checked one by one.
    QCOMPARE(days.v(0, "venda_liquida"), s("156.50"));
    QCOMPARE(days.v(1, "venda_liquida"), s("41.00"));
    for (const char *q : {"Q_ResumoFaturamento", "Q_RelatorioSomenteResumo"}) {
        const Rows lines = db.run(s(q), p);
        QCOMPARE(lines.size(), 2);
        // The return and the bonus lie in different product lines, so only the sum of both rows
        // can be compared with the period's net.
        QCOMPARE(lines.d(0, "total_venda_dev") + lines.d(1, "total_venda_dev"), 197.5);
    }
    // 747.50 of sales less 197.50 for the return and the bonus.
    QCOMPARE(t.v(0, "total_venda_liquida_geral_l"), s("550.00"));
    // The gross as every returns block prints it: the discount is deducted
    // from the net, not from the gross.
    QCOMPARE(t.v(0, "venda_bruta_geral_d"), s("260.00"));
    QCOMPARE(t.v(0, "venda_bruta_geral_d"), dev.v(0, "venda_bruta_geral"));
}

// A 0 in one of the first three columns means that the filter isn't set. The returned units differ
// from note to note, 1, 4 and 2, so each sum shows which notes were kept: region 1 gives 1 + 4 =
// 5, while all three filters together leave 1.
void SalesQueriesTest::totalFollowsRegionCategoryAndClientType_data()
{
    QTest::addColumn<double>("regiao");
    QTest::addColumn<double>("categoria");
    QTest::addColumn<double>("tipo");
    QTest::addColumn<double>("quantidade"); // returned units that the filters keep
    // Returns: client 100 (region 1, type 1) 1 unit in category 1 and 4 in
    // category 2; client 200 (region 2, type 2) 2 units in category 1.
    QTest::newRow("none") << 0.0 << 0.0 << 0.0 << 7.0;
    QTest::newRow("region") << 1.0 << 0.0 << 0.0 << 5.0;
    QTest::newRow("category") << 0.0 << 2.0 << 0.0 << 4.0;
    QTest::newRow("client type") << 0.0 << 0.0 << 2.0 << 2.0;
    QTest::newRow("all three") << 1.0 << 1.0 << 1.0 << 1.0;
}

// With a region, order category or client type set, the period's returns
// are those of the same filters, as in every other statement.
void SalesQueriesTest::totalFollowsRegionCategoryAndClientType()
{
    QFETCH(double, regiao);
    QFETCH(double, categoria);
    QFETCH(double, tipo);
    QFETCH(double, quantidade);
    Db db;
    db.note({.seq = 1});
    db.item(workedItem(1));
    struct Ret { int cliente, categoria; const char *qtd; };
    const Ret rets[] = {{100, 1, "1"}, {100, 2, "4"}, {200, 1, "2"}};
    int seq = 2;
    for (const Ret &r : rets) {
        db.note({.seq = seq, .data = s("2026-03-20"), .opcat = s("D"), .cliente = r.cliente,
                 .categoria = r.categoria, .motivo = 1});
        Item d;
        // The number is raised only here, after the note has been stored under it, so the item
        // refers to the note just made.
        d.nota = seq++;
        d.produto = 2;
        d.valor = s("30");
        d.qdev = QString::fromLatin1(r.qtd);
        d.pdev = QString::fromLatin1(r.qtd);
        db.item(d);
    }
    ReportParams p = defaultParams();
    p.sequencialRegiaoVenda = regiao;
    p.categoriaSaida = categoria;
    p.sequencialTipoCliente = tipo;
    // The sales side is given by hand, with only the quantity filled in. Q_Total takes it as it is
    // and subtracts the returns it reads itself, so any filter missing in that part shows as a
    // wrong difference from 10.
    SalesTotals sales;
    sales.quantidadeGeral = s("10");
    const Rows t = db.runTotal(p, sales);
    QCOMPARE(t.d(0, "quantidade_geral_d"), quantidade);
    QCOMPARE(t.d(0, "quantidade_geral_l"), 10 - quantidade);
    // The synthetic returns run with the same parameters and must find the same units, so the two
    // statements can't drift apart in how they filter.
    const Rows dev = db.run(s("Q_DevolucaoSintetico"), p);
    double units = 0;
    for (int i = 0; i < dev.size(); ++i)
        units += dev.d(i, "quantidade");
    QCOMPARE(units, quantidade);
}

// A bonus delivery billed at a time of day belongs to its day: the day's
// returns (what the analytic date footer filters on) include it.
void SalesQueriesTest::bonusDeliveriesJoinTheirDay()
{
    Db db;
    db.note({.seq = 1});
    db.note({.seq = 2, .data = s("2026-03-10"), .opcat = s("D"), .motivo = 1});
    db.note({.seq = 3, .data = s("2026-03-10 15:30"), .opcat = s("B")});
    for (int n = 1; n <= 3; ++n) {
        Item i;
        i.nota = n;
        // The bonus uses another product, so it keeps a row of its own beside the return and the
        // total on the last row really joins two rows.
        i.produto = n == 3 ? 2 : 1;
        // Delivered and returned quantities differ on purpose: the return must count its 1
        // returned unit and the bonus its 3 delivered ones. Reading the wrong field would give
        // another sum than 4.
        i.qtd = s("3");
        i.peso = s("3");
        i.valor = s("30");
        i.qdev = s("1");
        i.pdev = s("1");
        db.item(i);
    }
    const Rows r = db.run(s("Q_Devolucoes"), defaultParams());
    QCOMPARE(r.size(), 2);
    QCOMPARE(r.v(0, "data_faturamento"), s("10/03/2026"));
    QCOMPARE(r.v(1, "data_faturamento"), s("10/03/2026"));
    // The day's last row totals the return (1 unit) and the bonus (3 units).
    QCOMPARE(r.d(1, "quantidade_geral"), 4.0);
}

// Two agents with one name: each agent's rows of a day come together, so
// the report breaking on the agent code prints each agent's day once.
void SalesQueriesTest::sameNamedAgentsStayTogether()
{
    Db db;
    db.exec(s("insert into ardel_fin.representante values (30, 'AGENTE DEZ', 'RS')"));
    // Product descriptions order QUILO < SEM UNIDADE < UNIDADE.
    const int agente[] = {10, 30, 10};
    // Ordered by agent name and then by product, the rows would come as agent 10, 30, 10, and the
    // report would break on agent 10 twice. With the code as a further key before the product the
    // order is 10, 10, 30.
    const int produto[] = {1, 3, 2};
    for (int n = 0; n < 3; ++n) {
        db.note({.seq = n + 1, .representante = agente[n]});
        Item i;
        i.nota = n + 1;
        i.produto = produto[n];
        i.qtd = s("1");
        i.peso = s("1");
        i.valor = s("10");
        db.item(i);
    }
    const Rows r = db.run(s("Q_Relatorio"), defaultParams());
    QCOMPARE(r.size(), 3);
    QStringList codes;
    for (int i = 0; i < r.size(); ++i)
        codes << r.v(i, "codigo_representante");
    QCOMPARE(codes, (QStringList{s("10"), s("10"), s("30")}));
    QCOMPARE(r.v(0, "descricao_produto"), s("PRODUTO QUILO"));
    QCOMPARE(r.v(1, "descricao_produto"), s("PRODUTO UNIDADE"));
}

void SalesQueriesTest::costAtTheBillingInstant()
{
    Db db;
    // Product 2 costs 9 from the 15th; product 3 has no cost before the 20th.
    db.exec(s("insert into ardel_mat.custo_medio values (5, 1, 2, '2026-03-15', 9), (5, 2, 2, '2026-03-01', 100);"
              "delete from ardel_mat.custo_medio where sequencial_produto = 3;"
              "insert into ardel_mat.custo_medio values (5, 1, 3, '2026-03-20', 4)"));
    // The first two notes stand one second before and exactly at the change of product 2's cost: 2
    // * 7.50 = 15 and 2 * 9 = 18. Product 3 is billed once before its first cost, which gives 0,
    // and once after it, 2 * 4 = 8. The inserted cost of 100 has a 2 as its second key and must
    // not be picked; it would make these costs 200.
    const char *when[] = {"2026-03-14 23:59:59", "2026-03-15 00:00:00", "2026-03-10 08:00", "2026-03-31 23:00"};
    const int produto[] = {2, 2, 3, 3};
    for (int n = 0; n < 4; ++n) {
        db.note({.seq = n + 1, .data = QString::fromLatin1(when[n])});
        Item i;
        i.nota = n + 1;
        i.produto = produto[n];
        // Units and weight are equal, so the cost comes out the same whichever of the two the
        // product is priced by.
        i.qtd = s("2");
        i.peso = s("2");
        i.valor = s("50");
        db.item(i);
    }
    Rows r = db.run(s("Q_Relatorio"), defaultParams());
    QCOMPARE(r.size(), 4);
    // Keyed by note number, since the rows are ordered by other things than the order in which the
    // notes were made.
    QMap<int, QString> custo;
    for (int k = 0; k < r.size(); ++k)
        custo[r.v(k, "numero_nota_fiscal").toInt()] = r.v(k, "custo_total");
    QCOMPARE(custo.value(1), s("15.0000"));
    QCOMPARE(custo.value(2), s("18.0000"));
    QCOMPARE(custo.value(3), s("0.0000")); // before the first cost
    QCOMPARE(custo.value(4), s("8.0000"));
    // The same prices the host's own function gives item by item.
    db.exec(s("create table public.esperado as select n.numero_nota_fiscal,"
              " 2 * coalesce(ardel_mat.custo_medio_composto(i.sequencial_produto, n.data_faturamento,"
              " n.codigo_empresa, 1, i.quantidade_peso), 0) as custo_total"
              " from ardel_ven.nota_saida n join ardel_ven.item_nota_saida i using (sequencial_nota_saida)"));
    // The function is called for each item on its own, while the statement finds the costs in its
    // own way. Comparing both note by note catches a difference that the four hand-made figures
    // might miss. Values are compared as numbers because the decimals of the two may differ.
    ardel::db::Query e(db.connection());
    e.setSql(s("select numero_nota_fiscal, custo_total from public.esperado"));
    e.open();
    for (e.first(); !e.eof(); e.next())
        QCOMPARE(custo.value(int(e.fieldByName(s("numero_nota_fiscal")).asInteger())).toDouble(),
                 e.fieldByName(s("custo_total")).asFloat());
    // Returns are priced the same way.
    db.exec(s("update ardel_ven.nota_saida set operacao_categoria = 'D';"
              "update ardel_ven.item_nota_saida set quantidade_devolvida = 2, peso_devolvido = 2"));
    // The same notes have been turned into returns of 2 units and 2 kg. Only the sum is compared,
    // as the rows of this statement are grouped and have no note number to go by.
    r = db.run(s("Q_Devolucoes"), defaultParams());
    double total = 0;
    for (int k = 0; k < r.size(); ++k)
        total += r.d(k, "custo_total");
    QCOMPARE(total, 15.0 + 18 + 0 + 8);
}

void SalesQueriesTest::lookups()
{
    Db db;
    // Each lookup takes the memo's lines as one list and returns, in the
    // list's order, one row per line that names something; the run names the
    // first line without a row.
    auto lookup = [&db](const QString &statement, const QString &param, const QStringList &lines,
                        const QString &column) {
        ardel::db::Query q(db.connection());
        ardel::sales_result::loadQuery(q, statement);
        // Each line has to stay one quoted element. In an unquoted array literal "5,7" would
        // become two elements and shift the position of all that follow, NULL would become a null,
        // and "{5}" or a lone quote would be malformed.
        q.paramByName(param).setString(ardel::db::textArrayLiteral(lines));
        q.open();
        QStringList found;
        // Joins the position and the value found, such as "1=( 05) EMPRESA CINCO". The position
        // counts from 1 and refers to the list passed in, so a gap shows which lines found
        // nothing: the second 5 keeps position 10.
        for (q.first(); !q.eof(); q.next())
            found << QString::number(q.fieldByName(s("ordem")).asInteger()) + QLatin1Char('=')
                         + q.fieldByName(column).asString();
        return found;
    };
    // Not permitted (9), zero, letters, and inputs that would break a
    // hand-written array literal find nothing; spaces around a code and a
    // repeated code still do.
    QCOMPARE(lookup(s("Q_Empresa"), s("codigos_empresa"),
                    {s("5"), s(" 7 "), s("9"), s("0"), s("abc"), s("5,7"), s("\"\\"), s("NULL"), s("{5}"), s("5")},
                    s("razao_social")),
             QStringList({s("1=( 05) EMPRESA CINCO"), s("2=( 07) EMPRESA SETE"), s("10=( 05) EMPRESA CINCO")}));
    // Cancelled (T3) and unknown (T9) tables find nothing.
    QCOMPARE(lookup(s("Q_TabelaPreco"), s("numeros_tabela"), {s("T2"), s("T3"), s(" T9"), s("T2 ")},
                    s("sequencial_tabela_preco")),
             QStringList({s("1=2"), s("4=2")}));
}

// Every statement over the generated demo year, converted, with reasons:
// they run on realistic data and the analytic period totals are the sums of
// its rows.
void SalesQueriesTest::demoDataYear()
{
    ardel::db::Connection conn(s("Data_Base"));
    // The database must have been generated beforehand; without it the test is reported as skipped
    // and not as failed.
    if (!openDemo(conn))
        QSKIP("no demo database");
    ReportParams p = demoYearParams();
    p.utilizaQuebraMotivo = true;
    const QDate from(2026, 1, 1), to(2026, 12, 31);
    // For the eight statements it is enough here that they run to the end and return something.
    // The exact figures are checked on the small databases, where they can be worked out by hand.
    for (const char *name : kFullSetQueries) {
        ardel::db::Query q(conn);
        ardel::sales_result::loadQuery(q, QString::fromLatin1(name));
        p.AbrirConsulta(q, from, to);
        QVERIFY2(!q.isEmpty(), name);
    }
    ardel::db::Query q(conn);
    ardel::sales_result::loadQuery(q, s("Q_Relatorio"));
    p.AbrirConsulta(q, from, to);
    double qtd = 0, vb = 0, ct = 0;
    // Adds up the printed rows so that they can be compared with the totals the statement itself
    // supplies.
    for (q.first(); !q.eof(); q.next()) {
        qtd += q.fieldByName(s("quantidade")).asFloat();
        vb += q.fieldByName(s("venda_bruta")).asFloat();
        ct += q.fieldByName(s("custo_total")).asFloat();
    }
    // The loop has run past the end, so the query has to be put back on a row before its totals
    // can be read, both here and for SalesTotals below.
    q.last();
    QVERIFY(near(q.fieldByName(s("quantidade_geral")).asFloat(), qtd));
    // Each row's gross is rounded to cents, so the sum may differ from the total by up to half a
    // cent per row. Quantity and cost have no such allowance.
    QVERIFY(std::fabs(q.fieldByName(s("venda_bruta_geral")).asFloat() - vb) < 0.005 * q.recordCount());
    QVERIFY(near(q.fieldByName(s("custo_total_geral")).asFloat(), ct));
    ardel::db::Query t(conn);
    ardel::sales_result::loadQuery(t, s("Q_Total"));
    // Q_Total needs two bindings before it is opened: the filters and the period from the
    // parameters, then the sales totals from the last row of the detailed query.
    p.bind(t, from.startOfDay(), to.startOfDay());
    SalesTotals::fromQuery(q).bind(t);
    t.open();
    QCOMPARE(t.recordCount(), 1);
    // The demo year has returns, so a 0 here would mean that the total statement didn't find them.
    QVERIFY(t.fieldByName(s("venda_bruta_geral_d")).asFloat() > 0);
}

// Groups that tie on the layout's order keys must still come out in one
// order whatever the plan: hashed and sorted grouping, and parallel workers,
// hand the groups over in different orders, and the listing may not change
// between reruns. Each statement runs with the default planner settings and
// then with the case's; they end with this test's own connection.
void SalesQueriesTest::rowOrderDoesNotDependOnThePlan_data()
{
    QTest::addColumn<QStringList>("settings");
    // With hashed grouping switched off the planner has to sort in order to group, so groups reach
    // the final ordering in another sequence than they may by default.
    QTest::newRow("sorted grouping") << QStringList{s("enable_hashagg=off")};
    // Workers deliver rows in any order and split the sums among them.
    QTest::newRow("parallel workers") << QStringList{s("parallel_setup_cost=0"), s("parallel_tuple_cost=0"),
                                                     s("min_parallel_table_scan_size=0"),
                                                     s("min_parallel_index_scan_size=0")};
}

// Takes each statement's rows as text under both settings and compares them position by position.
// Two rows that tie on the order keys and change places are enough to fail it.
void SalesQueriesTest::rowOrderDoesNotDependOnThePlan()
{
    QFETCH(QStringList, settings);
    ardel::db::Connection conn(s("Data_Base"));
    if (!openDemo(conn))
        QSKIP("no demo database");
    const ReportParams p = demoYearParams();
    const QDate from(2026, 1, 1), to(2026, 12, 31);
    // A row becomes one string of all its fields, so a difference in any column is noticed and not
    // only one in the keys the rows are ordered by.
    auto listing = [&](const char *name) {
        ardel::db::Query q(conn);
        ardel::sales_result::loadQuery(q, QString::fromLatin1(name));
        p.AbrirConsulta(q, from, to);
        QStringList rows;
        for (q.first(); !q.eof(); q.next()) {
            QString row;
            for (int f = 0; f < q.fieldCount(); ++f)
                row += q.field(f).asString() + QLatin1Char('|');
            rows << row;
        }
        return rows;
    };
    // The false passed to set_config makes a setting last for the session and not just for the
    // current transaction, so it still holds when the statement runs. Reset brings back the
    // default. The part after the first "=" is the value.
    auto configure = [&](bool on) {
        for (const QString &kv : settings) {
            ardel::db::Query set(conn);
            const QString name = kv.section(QLatin1Char('='), 0, 0);
            set.setSql(on ? s("select set_config('%1', '%2', false)").arg(name, kv.section(QLatin1Char('='), 1))
                          : s("reset %1").arg(name));
            set.open();
        }
    };
    // The minimum keeps the comparison from passing on an empty or nearly empty listing. The two
    // summaries have one row per product line, so they can't be asked for 10.
    const struct
    {
        const char *name;
        int minRows;
    } statements[] = {{"Q_Relatorio", 10},          {"Q_RelatorioSintetico", 10},  {"Q_RelatorioSinteticoCliente", 10},
                      {"Q_Devolucoes", 10},         {"Q_DevolucaoSintetico", 10},  {"Q_DevolucaoSinteticoCliente", 10},
                      {"Q_RelatorioSomenteResumo", 2}, {"Q_ResumoFaturamento", 2}};
    for (const auto &st : statements) {
        // The defaults have to be restored first, because the statement before this one left the
        // case's settings in force on the same connection.
        configure(false);
        const QStringList base = listing(st.name);
        configure(true);
        const QStringList other = listing(st.name);
        QVERIFY2(base.size() >= st.minRows, st.name);
        QCOMPARE(other.size(), base.size());
        for (int r = 0; r < base.size(); ++r)
            QVERIFY2(other[r] == base[r], qPrintable(s("%1 row %2").arg(QLatin1String(st.name)).arg(r)));
    }
}

// Supplies a main() with an application object that needs no display. The generated .moc file is
// included below it because the class with Q_OBJECT is declared in this source file and not in a
// header, so its meta-object code has to be compiled where the class is visible.
QTEST_GUILESS_MAIN(SalesQueriesTest)

#include "sales_queries_test.moc"
