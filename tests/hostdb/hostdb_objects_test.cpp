// The host database's functions, packages, role password and session-private
// rows, against the real server, each test on its own scratch database.

#include "tests/hostdb/pgtest.h"
#include "tests/support/scratchdb.h"

#include <QtTest>

#include <memory>
#include <string>

using hostdbtest::Conn;
using hostdbtest::connValue;
using testsupport::ScratchDb;

namespace {

// The same name stands as a literal in the company 3 row of kFixture, because a raw string cannot
// splice in a constant. Change both together, or the login loses its company. Roles belong to the
// whole server, so this one outlives the scratch databases.
const char *const kLogin = "hostdb_t_login";
// Also a literal in kFixture, where its hash is stored. enableRole pastes it between single
// quotes, so it must not contain one, and it needs letters of both cases for the "other case" row
// of rolePassword to mean anything.
const char *const kPassword = "Pw7-TESTE-ROLE";

// Companies, currencies with a few quotations, costs of one product, and a
// login of our own with its companies.
const char *const kFixture = R"SQL(
insert into ardel.config_ardel (moeda_nacional, codigo_pais_empresa, nomenclatura_registro_exterior)
values (1, 1058, 'CNPJ');
insert into ardel_fis.empresa (codigo_empresa, razao_social) values (1, 'Um'), (2, 'Dois'), (3, 'Três');
insert into ardel_fin.indice (codigo_indice, cifra, descricao) values
    (1, 'R$', 'REAL'), (2, 'US$', 'DOLAR'), (3, 'EUR', 'EURO'), (4, 'XX', 'SEM COTACAO');
insert into ardel_fin.cotacao_indice (codigo_indice, data, valor) values
    (2, '2020-03-02', 5.0), (2, '2020-03-04', 5.5),
    (3, '2020-03-02', 6.0), (3, '2020-03-04', 6.6);
insert into ardel_ven.linha (sequencial_linha, codigo_linha, descricao) values (101, '1', 'L');
insert into ardel_ven.produto (sequencial_produto, codigo_produto, descricao, sequencial_linha, codigo_unidade_medida)
values (5010, '110', 'P', 101, 'KG');
insert into ardel_mat.almoxarifado (codigo_almoxarifado, nome) values (1, 'A1'), (2, 'A2');
insert into ardel_mat.custo_medio (codigo_empresa, codigo_almoxarifado, sequencial_produto, data, custo_medio_composto) values
    (1, 1, 5010, '2020-02-01', 7.5), (1, 1, 5010, '2020-03-01', 8.25), (1, 2, 5010, '2020-01-01', 9);
insert into ardel.usuario_empresa (usuario, codigo_empresa) values
    (session_user, 1), (session_user, 2), ('hostdb_t_login', 3);
update ardel.papel_senha set hash = crypt('Pw7-TESTE-ROLE', gen_salt('bf', 4));
)SQL";

// In a libpq connection string the last value given for a keyword counts, so the appended user
// wins over one that may already be there. The result is a plain session of the login, without the
// role until enableRole is called on it.
std::string loginConninfo(const ScratchDb &db)
{
    return db.conninfo() + " user=" + connValue(kLogin);
}

} // namespace

// Qt runs the private slots in the order declared and pairs each test with the slot of the same
// name ending in _data. The helpers below sit outside the slots section so that they are not run
// as tests. Cases that leave no changes behind use shared(); those that write rows, close sessions
// or depend on a fresh state build a ScratchDb of their own.
class HostDbObjectsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void functions_data();
    void functions();
    void functionsTakeUntypedTextParameters();
    void costPeriodMatchesTheScalarFunction_data();
    void costPeriodMatchesTheScalarFunction();
    void costPeriodIsPlannedIntoTheStatement();
    void costRangesJoinRunsInParallelWorkers();

    void permissionPerLogin();

    void rolePassword_data();
    void rolePassword();
    void roleIsForThisSessionOnly();

    void sessionRowsArePrivate_data();
    void sessionRowsArePrivate();
    void sessionRowsSurviveResetAndLeaveWithTheSession();
    void cleanupNeverWaitsForAnotherSession();
    void inListLookupUsesTheSessionIndex();

    void mensagemErro_data();
    void mensagemErro();
    void mensagemErroOfALostConnection();

    void inconsistenciesPerSession();
    void nlsAndCurrentCompany();
    void dualHasOneRow();

private:
    // Shared by the read-only cases (functions, error wording).
    const ScratchDb &shared()
    {
        // Built on first use, so a run of a single test that never asks for it does not pay for
        // the database. All rows of the data-driven cases then reuse it, which is why none of them
        // may leave changes in it.
        if (!m_shared) {
            m_shared = std::make_unique<ScratchDb>();
            m_shared->exec(kFixture);
            m_shared->exec("insert into ardel_ven.linha (sequencial_linha, codigo_linha, descricao) values (102, '2', 'M')");
        }
        return *m_shared;
    }
    // Lives as long as the test object, so it outlasts the connections, which are locals of the
    // single tests.
    std::unique_ptr<ScratchDb> m_shared;

    // Affects the given connection only and has to be repeated on each new one. It changes the
    // current user to ardel_user while the session user stays the login.
    void enableRole(const Conn &c) { c.exec(std::string("select ardel.set_role_ardel_user('") + kPassword + "')"); }
};

// Runs once before the other tests. A failure here makes Qt skip them all, which is right, since
// the tests that connect as kLogin could not open a session.
void HostDbObjectsTest::initTestCase()
{
    // The connection and the statement report trouble by exception; it is caught here so that the
    // run ends with the server's message as an ordinary test failure.
    try {
        Conn admin("dbname=postgres");
        // PostgreSQL has no "if not exists" for create role, hence the lookup first. Two test runs
        // on one server can both find the role missing and both create it; the loser gets
        // duplicate_object or unique_violation, which is swallowed because the role then exists.
        admin.exec(std::string("do $$ begin if not exists (select from pg_roles where rolname = '") + kLogin
                   + "') then create role " + kLogin
                   + " login; end if; exception when duplicate_object or unique_violation then null; end $$");
    } catch (const std::exception &e) {
        QFAIL(e.what());
    }
}

// ------------------------------------------------------------------ functions

void HostDbObjectsTest::functions_data()
{
    // An SQL expression pasted as it stands into the check of functions(), so string literals in
    // it carry their own quotes.
    QTest::addColumn<QString>("expr");
    QTest::addColumn<QString>("expected");   // "null" or a numeric literal

    // Quotations.
    QTest::newRow("quote on its day") << "ardel_fin.valor_indice(2, '2020-03-02')" << "5.0";
    QTest::newRow("quote of a day without one is the last before") << "ardel_fin.valor_indice(2, '2020-03-03')" << "5.0";
    QTest::newRow("quote with time of day") << "ardel_fin.valor_indice(2, '2020-03-04 18:30')" << "5.5";
    QTest::newRow("quote long after") << "ardel_fin.valor_indice(3, '2021-01-01')" << "6.6";
    // The first quotation of currency 2 starts at midnight of 2 March, so one second earlier there
    // is nothing to fall back on and the answer is null, not the first value.
    QTest::newRow("quote before the first") << "ardel_fin.valor_indice(2, '2020-03-01 23:59:59')" << "null";
    // Currency 1 is the moeda_nacional of the fixture and has no row in cotacao_indice, so the 1
    // cannot come from a quotation. Currency 4 has no rows either, but is not the national one and
    // gives null.
    QTest::newRow("national currency quotes 1") << "ardel_fin.valor_indice(1, '1990-01-01')" << "1";
    QTest::newRow("currency never quoted") << "ardel_fin.valor_indice(4, '2020-03-04')" << "null";

    // Conversion factors.
    QTest::newRow("equal currencies") << "ardel_fin.conversao_moedas2(2, 2, '2020-03-02', null)" << "1";
    // Equality is enough for a factor of 1: neither a date nor a value is needed to find it.
    QTest::newRow("equal currencies without date or value") << "ardel_fin.conversao_moedas2(3, 3, null, null)" << "1";
    QTest::newRow("foreign into national at a date") << "ardel_fin.conversao_moedas2(2, 1, '2020-03-02', null)" << "5.0";
    QTest::newRow("foreign into national, day without quote") << "ardel_fin.conversao_moedas2(2, 1, '2020-03-03', null)" << "5.0";
    // 1 / 5.5 does not end, so both sides are cut to 12 decimals before they are compared.
    QTest::newRow("national into foreign at a date")
        << "round(ardel_fin.conversao_moedas2(1, 2, '2020-03-04', null), 12)" << "0.181818181818";
    // Goes through the national currency: 6.0 for currency 3 divided by 5.0 for currency 2 on that
    // day is 1.2.
    QTest::newRow("foreign into foreign at a date") << "ardel_fin.conversao_moedas2(3, 2, '2020-03-02', null)" << "1.2";
    QTest::newRow("national into foreign at a given value") << "ardel_fin.conversao_moedas2(1, 2, null, 4)" << "0.25";
    // The given 8 yields 1 / 8 = 0.125; had the date been used, the quotation 5.0 would yield 0.2.
    QTest::newRow("given value wins over a date") << "ardel_fin.conversao_moedas2(1, 2, '2020-03-02', 8)" << "0.125";
    // The given value stands for the target currency only. The origin takes its latest quotation,
    // 5.5 of 4 March 2020, so 5.5 / 11 = 0.5. A later quotation for currency 2 in the fixture
    // would change this result.
    QTest::newRow("foreign into foreign at a given value (origin at today's quote)")
        << "ardel_fin.conversao_moedas2(2, 3, null, 11)" << "0.5";
    QTest::newRow("no quotation yet") << "ardel_fin.conversao_moedas2(2, 1, '2020-01-01', null)" << "null";

    // Average composed cost.
    QTest::newRow("cost before the first") << "ardel_mat.custo_medio_composto(5010, '2020-01-31 23:59', 1, 1, 10)" << "null";
    QTest::newRow("cost on the first day") << "ardel_mat.custo_medio_composto(5010, '2020-02-01', 1, 1, 10)" << "7.5";
    // A cost holds from its date until the next one starts: 7.5 from 1 February, 8.25 from 1
    // March, so 29 February still gives 7.5. The last argument varies between the rows, null
    // included, without bearing on the expected cost.
    QTest::newRow("cost between two") << "ardel_mat.custo_medio_composto(5010, '2020-02-29 10:00', 1, 1, null)" << "7.5";
    QTest::newRow("cost after the last") << "ardel_mat.custo_medio_composto(5010, '2020-12-31', 1, 1, 3)" << "8.25";
    QTest::newRow("cost of another warehouse") << "ardel_mat.custo_medio_composto(5010, '2020-02-15', 1, 2, 3)" << "9";
    // Company 2 exists but has no row in custo_medio; the cost of company 1 must not be lent to
    // it.
    QTest::newRow("cost of a company without history") << "ardel_mat.custo_medio_composto(5010, '2020-12-31', 2, 1, 3)" << "null";
    QTest::newRow("cost of a product without history") << "ardel_mat.custo_medio_composto(1, '2020-12-31', 1, 1, 3)" << "null";
}

void HostDbObjectsTest::functions()
{
    QFETCH(QString, expr);
    QFETCH(QString, expected);
    Conn c(shared().conninfo());
    const std::string e = expr.toStdString();
    // Null needs a check of its own, since "= null" yields null and never true. The other values
    // are compared as numeric, by value and not by digits, so 5.0 equals 5.00.
    const std::string check = expected == "null"
        ? "select (" + e + ") is null"
        : "select (" + e + ") = " + expected.toStdString() + "::numeric";
    QVERIFY2(c.text(check) == "t", ("got " + c.text("select (" + e + ")::text")).c_str());
}

// The module binds codes and dates as untyped text (dates day first after
// the NLS call) or numeric; the functions must resolve and convert them.
void HostDbObjectsTest::functionsTakeUntypedTextParameters()
{
    ScratchDb db;
    db.exec(kFixture);
    Conn c(db.conninfo());
    // Switches this session to day-first dates. It matters for 15/02/2020 further down, which is
    // no valid date when read month first; 03/03/2020 reads the same either way.
    c.exec("call ardel.set_nls_parameters()");
    const std::string date = "03/03/2020";
    QCOMPARE(c.value1("select ardel_fin.valor_indice(2, $1)", &date).value_or("null"), std::string("5.0"));
    const std::string value = "4";
    // Here the text itself is compared, so the 20 decimals that numeric division gives for 1 / 4
    // are part of the expected value.
    QCOMPARE(c.value1("select ardel_fin.conversao_moedas2(1, 2, null, $1)", &value).value_or("null"),
             std::string("0.25000000000000000000"));
    // Two different currencies with neither date nor value have no factor, unlike equal ones,
    // which give 1.
    QCOMPARE(c.value1("select ardel_fin.conversao_moedas2(1, 2, $1, null) is null", nullptr).value_or("null"),
             std::string("t"));
    const std::string day = "15/02/2020";
    QCOMPARE(c.value1("select ardel_mat.custo_medio_composto(5010, $1, 1, 1, 0)", &day).value_or("null"),
             std::string("7.5"));
}

// The period form must give, for every instant of the period, exactly the
// scalar function's cost: one interval, or none where the function is null.
void HostDbObjectsTest::costPeriodMatchesTheScalarFunction_data()
{
    QTest::addColumn<QString>("almoxarifado");
    QTest::addColumn<QString>("inicio");
    QTest::addColumn<QString>("fim");
    // Says whether the scalar function finds a cost anywhere in the period. It keeps a row from
    // passing merely because both sides are empty throughout.
    QTest::addColumn<bool>("hasCosts");
    QTest::newRow("year across two costs") << "1" << "2020-01-15" << "2020-12-31" << true;
    // Start and end on the same date still cover that whole day, because the test samples up to
    // the last second of the end date.
    QTest::newRow("the first cost's day") << "1" << "2020-02-01" << "2020-02-01" << true;
    QTest::newRow("the day the cost changes") << "1" << "2020-03-01" << "2020-03-01" << true;
    QTest::newRow("last day of the old cost") << "1" << "2020-02-29" << "2020-02-29" << true;
    QTest::newRow("before any cost") << "1" << "2019-01-01" << "2020-01-31" << false;
    // The only cost of warehouse 2 starts on 1 January 2020, so this period opens with days that
    // have no cost and then runs on with 9.
    QTest::newRow("other warehouse") << "2" << "2019-12-20" << "2020-04-10" << true;
    QTest::newRow("warehouse without costs") << "3" << "2020-01-01" << "2020-12-31" << false;
}

// The comparison runs inside the server: x lists the instants to try, and y puts the scalar cost
// beside what the interval form and the array form give for the same product, company and instant.
// The queries after it read that result.
void HostDbObjectsTest::costPeriodMatchesTheScalarFunction()
{
    QFETCH(QString, almoxarifado);
    QFETCH(QString, inicio);
    QFETCH(QString, fim);
    QFETCH(bool, hasCosts);
    Conn c(shared().conninfo());
    const std::string a = almoxarifado.toStdString();
    const std::string ini = "'" + inicio.toStdString() + "'::timestamp";
    const std::string end = "'" + fim.toStdString() + "'::timestamp";
    // Samples products 5010 and 1 for companies 1 and 2, so combinations without any cost are
    // tried too. A step of 97 minutes does not divide a day, so the clock times tried shift from
    // day to day. The last second of the period could fall between two steps and is therefore
    // added by hand.
    const std::string grid =
        "with x as (select p.pr, e.emp, t from (values (5010::numeric), (1)) p(pr), (values (1::numeric), (2)) e(emp), "
        "  generate_series(" + ini + ", " + end + " + interval '1 day' - interval '1 second', interval '97 minutes') t "
        "  union all select 5010, 1, " + end + " + interval '1 day' - interval '1 second'), "
        "y as (select x.*, ardel_mat.custo_medio_composto(x.pr, x.t, x.emp, " + a + ", 0) esperado, "
        "  (select array_agg(c.custo_medio_composto) from ardel_mat.custo_medio_composto_periodo(" + a + ", " + ini + ", " + end + ") c "
        "    where c.sequencial_produto = x.pr and c.codigo_empresa = x.emp and x.t >= c.data_inicio "
        "      and (c.data_fim is null or x.t < c.data_fim)) obtido, "
        "  (select f.custos[width_bucket(x.t, f.inicios)] from ardel_mat.custo_medio_composto_faixas(" + a + ", " + ini + ", " + end + ") f "
        "    where f.sequencial_produto = x.pr and f.codigo_empresa = x.emp) faixa from x) ";
    QCOMPARE(c.text(grid + "select count(*) from y where not ((esperado is null and obtido is null) or obtido = array[esperado])"),
             std::string("0"));
    // "is distinct from" counts a null against a number as a difference and two nulls as equal.
    // For the array form, width_bucket gives 0 for an instant before the first start, and element
    // 0 of an ordinary array is null, which agrees with the scalar function's null there.
    QCOMPARE(c.text(grid + "select count(*) from y where esperado is distinct from faixa"), std::string("0"));
    QCOMPARE(c.text(grid + "select count(*) > 0 from y where esperado is not null"), std::string(hasCosts ? "t" : "f"));
}

// Inlined, the join reads the cost table's index instead of running the
// function for the whole period as an opaque set.
void HostDbObjectsTest::costPeriodIsPlannedIntoTheStatement()
{
    Conn c(shared().conninfo());
    // Only explained, never run. The left join is on the product alone and can match several costs
    // per product, so the planner cannot drop it as having no effect on the count.
    const std::string all = c.lines("explain select count(*) from ardel_ven.produto p "
                                    "left join ardel_mat.custo_medio_composto_periodo(1, '2020-01-01', '2020-12-31') m "
                                    "on m.sequencial_produto = p.sequencial_produto");
    // A set-returning function that is not inlined shows up as a "Function Scan" node. Its name
    // would contain custo_medio as well, so the next check proves something only together with
    // this one.
    QVERIFY2(all.find("Function Scan") == std::string::npos, all.c_str());
    QVERIFY2(all.find("custo_medio") != std::string::npos, all.c_str());
}

// Parallel-safe also where the statement holds a sub-select: forced to run
// in a worker, the whole join with the cost ranges goes below the Gather.
void HostDbObjectsTest::costRangesJoinRunsInParallelWorkers()
{
    Conn c(shared().conninfo());
    // Makes the planner put a Gather over any plan that may run in a worker, however cheap it is.
    // One function in the statement not marked parallel safe is enough to keep the Gather away.
    c.exec("set force_parallel_mode = on");
    const std::string all =
        c.lines("explain (costs off) select count(*), "
                "sum(f.custos[width_bucket(v.data_faturamento, f.inicios)]) "
                "from ardel_ven.v_relacao_faturamento v "
                "left join ardel_mat.custo_medio_composto_faixas(1, '2026-01-01', '2026-12-31') f "
                "on f.sequencial_produto = v.sequencial_produto and f.codigo_empresa = v.codigo_empresa "
                "where v.codigo_empresa in (select e.codigo_empresa from ardel_fis.empresa e)");
    // rfind from position 0 is a "starts with" test: Gather has to be the top node, so that the
    // aggregate and the join are both below it.
    QVERIFY2(all.rfind("Gather", 0) == 0, all.c_str());
}

// ---------------------------------------------------------------- permission

void HostDbObjectsTest::permissionPerLogin()
{
    // The fixture gives companies 1 and 2 to session_user, that is, to whoever loads it, and
    // company 3 to kLogin. The two connections must therefore get opposite answers for companies 1
    // and 3.
    ScratchDb db;
    db.exec(kFixture);

    Conn super(db.conninfo());
    QCOMPARE(super.text("select ardel.permissao_empresa(1)"), std::string("1"));
    QCOMPARE(super.text("select ardel.permissao_empresa(3)"), std::string("0"));
    // An unknown company is answered with 0 and not with null or an error, so callers can compare
    // with 1 directly.
    QCOMPARE(super.text("select ardel.permissao_empresa(99)"), std::string("0"));
    QCOMPARE(super.text("select string_agg(codigo_empresa::text, ',' order by codigo_empresa) from ardel.empresas_permitidas"),
             std::string("1,2"));

    // After the role is enabled the current user is the role; the answer
    // must still be the login's.
    Conn login(loginConninfo(db));
    enableRole(login);
    QCOMPARE(login.text("select current_user"), std::string("ardel_user"));
    QCOMPARE(login.text("select ardel.permissao_empresa(3)"), std::string("1"));
    QCOMPARE(login.text("select ardel.permissao_empresa(1)"), std::string("0"));
    QCOMPARE(login.text("select string_agg(codigo_empresa::text, ',') from ardel.empresas_permitidas"), std::string("3"));
    // The function used as a row filter: of the three companies of the fixture only number 3
    // passes.
    QCOMPARE(login.text("select count(*) from ardel_fis.empresa where ardel.permissao_empresa(codigo_empresa) = 1"),
             std::string("1"));
}

// -------------------------------------------------------------- role password

void HostDbObjectsTest::rolePassword_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("right") << QString(kPassword) << true;
    // Differs from the right password in its last letter only, so a comparison of just the
    // beginning would be noticed.
    QTest::newRow("wrong") << QString("Pw7-TESTE-ROLF") << false;
    QTest::newRow("other case") << QString(kPassword).toLower() << false;
    QTest::newRow("empty") << QString() << false;
    // Sent as a bound parameter, it reaches the function whole. It would be accepted only if the
    // function pasted it into a statement, where the quote would end the literal and make the
    // condition true.
    QTest::newRow("quote inside") << QString("x' or 'a'='a") << false;
}

void HostDbObjectsTest::rolePassword()
{
    QFETCH(QString, password);
    QFETCH(bool, accepted);
    ScratchDb db;
    db.exec(kFixture);
    Conn login(loginConninfo(db));

    // Without the role the login reads nothing of the ERP.
    const auto before = login.tryExec("select count(*) from ardel_fis.empresa");
    // tryExec hands back the error, so an empty result means that the statement succeeded. 42501
    // is PostgreSQL's code for insufficient privilege.
    QVERIFY(before.has_value());
    QCOMPARE(before->sqlstate, std::string("42501"));

    const auto err = login.tryExec1("select ardel.set_role_ardel_user($1)", password.toStdString());
    if (accepted) {
        QVERIFY2(!err, err ? err->message.c_str() : "");
        QCOMPARE(login.text("select current_user"), std::string("ardel_user"));
        QCOMPARE(login.text("select session_user"), std::string(kLogin));
        // All three companies are counted although the login is entitled to one: the role opens
        // the table, and limiting the rows is left to ardel.permissao_empresa in the statement.
        QCOMPARE(login.text("select count(*) from ardel_fis.empresa"), std::string("3"));
    } else {
        QVERIFY(err.has_value());
        // 28P01 is the standard code for an invalid password, which lets a caller tell this
        // refusal from other errors without reading the message.
        QCOMPARE(err->sqlstate, std::string("28P01"));
        QVERIFY2(err->message.find("Senha do papel ARDEL_USER inválida") != std::string::npos, err->message.c_str());
        QCOMPARE(login.text("select current_user"), std::string(kLogin));
        QVERIFY(login.tryExec("select count(*) from ardel_fis.empresa").has_value());
    }
    // Never a lasting membership.
    QCOMPARE(login.text("select count(*) from pg_auth_members where roleid = 'ardel_user'::regrole"),
             std::string("0"));
}

void HostDbObjectsTest::roleIsForThisSessionOnly()
{
    ScratchDb db;
    db.exec(kFixture);
    Conn first(loginConninfo(db));
    Conn second(loginConninfo(db));
    enableRole(first);

    // The same login on another session cannot take the role without the
    // password, and neither can the first one once it dropped it.
    const auto other = second.tryExec("set role ardel_user");
    QVERIFY(other.has_value());
    QCOMPARE(other->sqlstate, std::string("42501"));
    first.exec("reset role");
    // Had enabling the role granted a membership that stayed, this statement would succeed.
    QVERIFY(first.tryExec("set role ardel_user").has_value());

    // Enabling twice in a row is fine.
    enableRole(second);
    // The second call is made while the current user is already ardel_user, so the function has to
    // be executable by the role as well as by the login.
    enableRole(second);
    QCOMPARE(second.text("select current_user"), std::string("ardel_user"));

    // The stored secret is no one's to read.
    const auto hash = second.tryExec("select hash from ardel.papel_senha");
    QVERIFY(hash.has_value());
    QCOMPARE(hash->sqlstate, std::string("42501"));
}

// ------------------------------------------------------------- session rows

void HostDbObjectsTest::sessionRowsArePrivate_data()
{
    QTest::addColumn<bool>("asLogin");
    // PostgreSQL does not apply row security policies to superusers, so the separation has to hold
    // without relying on them. Hence the same steps are run for both kinds of user.
    QTest::newRow("superuser") << false;
    QTest::newRow("login with the role") << true;
}

void HostDbObjectsTest::sessionRowsArePrivate()
{
    QFETCH(bool, asLogin);
    ScratchDb db;
    db.exec(kFixture);
    const std::string info = asLogin ? loginConninfo(db) : db.conninfo();
    Conn a(info);
    Conn b(info);
    if (asLogin) {
        enableRole(a);
        enableRole(b);
    }

    a.exec("insert into ardel.clausula_in (chave, numero) values (2, 15), (2, 16), (5, 101)");
    a.exec("insert into ardel.ardel_session (name, c_value, n_value) values ('*BDE*USER NAME', 'ana', 1)");
    a.exec("insert into ardel_fis.inconsistencia_pendente (codigo_empresa, descricao_erro) values (1, 'x')");

    QCOMPARE(b.text("select count(*) from ardel.clausula_in"), std::string("0"));
    QCOMPARE(b.text("select count(*) from ardel.ardel_session"), std::string("0"));
    QCOMPARE(b.text("select count(*) from ardel_fis.inconsistencia_pendente"), std::string("0"));

    // What b writes, changes and deletes is its own.
    b.exec("insert into ardel.clausula_in (chave, numero) values (2, 99)");
    // Has no where clause on purpose: if b could reach the rows of a through the view, their
    // numbers would become 0 and the comparison with 2:15,2:16,5:101 below would fail.
    b.exec("update ardel.clausula_in set numero = 0");
    b.exec("delete from ardel.clausula_in where chave = 2");
    b.exec("delete from ardel.ardel_session where name like '*BDE*%'");
    b.exec("delete from ardel_fis.inconsistencia_pendente");
    QCOMPARE(a.text("select string_agg(chave || ':' || numero, ',' order by chave, numero) from ardel.clausula_in"),
             std::string("2:15,2:16,5:101"));
    QCOMPARE(a.text("select c_value from ardel.ardel_session where name = '*BDE*USER NAME'"), std::string("ana"));
    QCOMPARE(a.text("select count(*) from ardel_fis.inconsistencia_pendente"), std::string("1"));

    // A later session of the same user starts with none.
    Conn later(info);
    if (asLogin)
        enableRole(later);
    QCOMPARE(later.text("select count(*) from ardel.clausula_in"), std::string("0"));
    QCOMPARE(later.text("select count(*) from ardel.ardel_session"), std::string("0"));

    // The session column is not reachable through the views, and a login
    // cannot read the base tables.
    QVERIFY(a.tryExec("select sessao from ardel.clausula_in").has_value());
    // Only for the login, as a superuser may read any table; the next test uses just that to look
    // at the rows from outside.
    if (asLogin) {
        QVERIFY(a.tryExec("select * from ardel.clausula_in_dados").has_value());
        QVERIFY(a.tryExec("select * from ardel.ardel_session_dados").has_value());
        QVERIFY(a.tryExec("select * from ardel.sessao_registro").has_value());
    }
}

void HostDbObjectsTest::sessionRowsSurviveResetAndLeaveWithTheSession()
{
    ScratchDb db;
    db.exec(kFixture);
    // Reads the base table directly, where the rows of every session are visible, to check what is
    // stored independently of what a itself sees.
    Conn observer(db.conninfo());
    std::string token;
    {
        Conn a(db.conninfo());
        a.exec("insert into ardel.clausula_in (chave, caracter) values (3, 'A1')");
        // The setting marks which rows belong to the session. It is read after the first insert
        // and kept in a variable, because the resets below wipe it in the session.
        token = a.text("select current_setting('ardel.sessao')");
        // A reset of the session's settings loses nothing.
        a.exec("reset all");
        // With the setting gone the view shows nothing, though the row is still stored. The next
        // write brings the session's mark back, after which A1 and B2 are both visible.
        QCOMPARE(a.text("select count(*) from ardel.clausula_in"), std::string("0"));
        a.exec("insert into ardel.clausula_in (chave, caracter) values (3, 'B2')");
        QCOMPARE(a.text("select string_agg(caracter, ',' order by caracter) from ardel.clausula_in"),
                 std::string("A1,B2"));
        a.exec("discard all");
        a.exec("insert into ardel.clausula_in (chave, numero) values (4, 1)");
        QCOMPARE(a.text("select count(*) from ardel.clausula_in"), std::string("3"));
        // All three rows, one from before and two from after the resets, carry the first token:
        // the session got its old mark back and not a new one.
        QCOMPARE(observer.text("select count(*) from ardel.clausula_in_dados where sessao = '" + token + "'"),
                 std::string("3"));
    }
    // The next session that writes clears the rows of sessions that are gone.
    for (int i = 0; i < 50; ++i) {
        // Each round needs a new connection, since the clearing is tied to a session's first
        // write. A round that comes while the closed backend is still ending finds its rows still
        // in use and leaves them, so the loop tries again, for about five seconds in all.
        Conn next(db.conninfo());
        next.exec("insert into ardel.clausula_in (chave, numero) values (2, 1)");
        if (observer.text("select count(*) from ardel.clausula_in_dados where sessao = '" + token + "'") == "0")
            return;
        QTest::qWait(100);   // the old backend may still be exiting
    }
    QFAIL("rows of a closed session were never cleared");
}

// A session whose first write sits in an open transaction holds the rows it
// is clearing; another new session must not wait for it.
void HostDbObjectsTest::cleanupNeverWaitsForAnotherSession()
{
    ScratchDb db;
    Conn observer(db.conninfo());
    {
        // The inner block closes this connection, leaving rows of an ended session for the next
        // writers to clear.
        Conn gone(db.conninfo());
        gone.exec("insert into ardel.clausula_in (chave, numero) values (2, 1), (2, 2)");
        gone.exec("insert into ardel.ardel_session (name, c_value, n_value) values ('*BDE*X', 'y', 1)");
    }
    // Wait until the closed backend is really gone.
    for (int i = 0; i < 50 && observer.text("select count(*) from pg_stat_activity where datname = current_database()") != "1"; ++i)
        QTest::qWait(100);

    Conn slow(db.conninfo());
    // The transaction stays open across the insert of the other session, so whatever locks the
    // clearing took are still held at that moment.
    slow.exec("begin");
    slow.exec("insert into ardel.clausula_in (chave, numero) values (4, 4)");
    Conn quick(db.conninfo());
    // Turns a wait into an error: blocked by the open transaction, the insert would fail after
    // three seconds instead of hanging the test run.
    quick.exec("set statement_timeout = '3s'");
    const auto err = quick.tryExec("insert into ardel.clausula_in (chave, numero) values (2, 9)");
    QVERIFY2(!err, err ? err->message.c_str() : "");
    QCOMPARE(quick.text("select string_agg(numero::text, ',') from ardel.clausula_in"), std::string("9"));
    slow.exec("commit");
    // Looked at only after the commit, because until then other sessions still see the rows that
    // slow has deleted.
    QCOMPARE(observer.text("select count(*) from ardel.clausula_in_dados where chave = 2 and numero in (1, 2)"),
             std::string("0"));
}

void HostDbObjectsTest::inListLookupUsesTheSessionIndex()
{
    ScratchDb db;
    Conn c(db.conninfo());
    // With only a few rows the planner would rightly prefer to read the whole table, and the plan
    // would say nothing about the index.
    c.exec("insert into ardel.clausula_in (chave, numero) select 2, g from generate_series(1, 2000) g");
    // Names the base table because a view holds no rows to gather statistics on. Without fresh
    // statistics the planner would guess at the table's contents.
    c.exec("analyze ardel.clausula_in_dados");
    const std::string plan = c.text("explain select numero from ardel.clausula_in where chave = 2 and numero = 15");
    // Both words are required: "Index" alone would also be satisfied by an index that leaves the
    // session column out.
    QVERIFY2(plan.find("Index") != std::string::npos && plan.find("sessao") != std::string::npos, plan.c_str());
}

// --------------------------------------------------------------- error text

void HostDbObjectsTest::mensagemErro_data()
{
    QTest::addColumn<QString>("failing");    // statement that fails, run by the login when asLogin
    QTest::addColumn<bool>("asLogin");
    QTest::addColumn<QString>("raw");        // used when failing is empty
    QTest::addColumn<QString>("expected");   // "=raw": the raw text itself

    // Company 1 is already in the fixture. The expected text names column, value and constraint,
    // so renaming the primary key changes it.
    QTest::newRow("unique") << "insert into ardel_fis.empresa (codigo_empresa, razao_social) values (1, 'X')" << false << ""
                            << "Registro já cadastrado. (codigo_empresa)=(1)\n(restrição empresa_pkey)";
    QTest::newRow("foreign key on insert")
        << "insert into ardel_ven.produto (sequencial_produto, codigo_produto, descricao, sequencial_linha) values (1, '1', 'x', 999)"
        << false << ""
        << "Registro relacionado não encontrado. (sequencial_linha)=(999)\n(restrição produto_sequencial_linha_fkey)";
    QTest::newRow("foreign key on delete") << "delete from ardel_ven.linha" << false << ""
        << "Registro não pode ser excluído ou alterado: existem registros dependentes.\n(restrição produto_sequencial_linha_fkey)";
    // The one row run by the login, which has not enabled the role here and so is refused. Once
    // the role is enabled the view can be read.
    QTest::newRow("permission denied") << "select * from ardel.clausula_in" << true << ""
                                       << "Usuário sem permissão para esta operação (clausula_in).";
    QTest::newRow("business error") << "select ardel.set_role_ardel_user('errada')" << false << ""
                                    << "Senha do papel ARDEL_USER inválida.";
    // Both the leading code and the trailing ORA-06512 line are dropped, so the user sees just the
    // message.
    QTest::newRow("oracle business error") << "" << false << "ORA-20005: Saldo insuficiente\nORA-06512: at line 1"
                                           << "Saldo insuficiente";
    QTest::newRow("lost connection text") << "" << false
        << "server closed the connection unexpectedly\n\tThis probably means the server terminated abnormally\n"
        << "A conexão com o banco de dados foi perdida. Feche o relatório e conecte-se novamente.";
    QTest::newRow("no connection") << "" << false << "no connection to the server\n"
        << "A conexão com o banco de dados foi perdida. Feche o relatório e conecte-se novamente.";
    // A division by zero has no wording of its own, so the server's text has to come back
    // unchanged.
    QTest::newRow("anything else") << "select 1 / 0" << false << "" << "=raw";
    QTest::newRow("plain text") << "" << false << "Falha qualquer" << "=raw";
    QTest::newRow("lower-case marker is no business error") << "" << false << "ardel-20001 x" << "=raw";
}

void HostDbObjectsTest::mensagemErro()
{
    QFETCH(QString, failing);
    QFETCH(bool, asLogin);
    QFETCH(QString, raw);
    QFETCH(QString, expected);
    const ScratchDb &db = shared();

    std::string text = raw.toStdString();
    if (!failing.isEmpty()) {
        // Deliberately without enableRole, or the permission row would not fail. This connection
        // only provokes the error; the translation is asked for on a second one.
        Conn who(asLogin ? loginConninfo(db) : db.conninfo());
        const auto err = who.tryExec(failing.toStdString());
        // Without this check a statement that unexpectedly succeeds would lead to reading the
        // message of an error that is not there.
        QVERIFY2(err.has_value(), "the statement was meant to fail");
        text = err->message;
    }
    Conn c(db.conninfo());
    const auto got = c.value1("select pkg_erro.mensagem_erro($1) mensagem from dual", &text);
    QVERIFY(got.has_value());
    QCOMPARE(QString::fromStdString(*got), expected == "=raw" ? QString::fromStdString(text) : expected);
}

void HostDbObjectsTest::mensagemErroOfALostConnection()
{
    ScratchDb db;
    Conn victim(db.conninfo());
    Conn killer(db.conninfo());
    // Taken from the client library, so the victim needs no query of its own.
    const std::string pid = std::to_string(PQbackendPID(victim.get()));
    // The second argument makes the call wait up to 5000 ms for the backend to end, so the
    // victim's next statement does not race with its shutdown.
    killer.exec("select pg_terminate_backend(" + pid + ", 5000)");
    const auto err = victim.tryExec("select 1");
    QVERIFY(err.has_value());
    // The error may arrive without a message when no server is left to send one; the text kept by
    // the connection is used then.
    std::string text = err->message.empty() ? std::string(PQerrorMessage(victim.get())) : err->message;
    // Asked on the surviving connection, as the victim can no longer run anything.
    QCOMPARE(killer.value1("select pkg_erro.mensagem_erro($1)", &text).value_or("<null>"),
             std::string("A conexão com o banco de dados foi perdida. Feche o relatório e conecte-se novamente."));
    QCOMPARE(killer.text("select pkg_erro.mensagem_erro(null) is null"), std::string("t"));
}

// ---------------------------------------------------- accounting, NLS, company

void HostDbObjectsTest::inconsistenciesPerSession()
{
    ScratchDb db;
    db.exec(kFixture);
    Conn a(db.conninfo());
    Conn b(db.conninfo());

    // Nothing pending: nothing recorded.
    a.exec("call pkg_inconsistencia_contabil.grava_inconsistencia()");
    QCOMPARE(a.text("select count(*) from ardel_fis.inconsistencia_contabilizacao"), std::string("0"));

    // The rows are entered against their date order, and one has a description of 300 characters,
    // to show further down that the dates are kept and the long text is stored uncut.
    a.exec("insert into ardel_fis.inconsistencia_pendente (codigo_empresa, data, chave, especie, documento, descricao_erro) "
           "values (1, '2026-03-02', 10, 'NF', '123', repeat('x', 300)), (2, '2026-03-01', 11, 'DUP', '9', 'conta')");
    b.exec("insert into ardel_fis.inconsistencia_pendente (codigo_empresa, descricao_erro) values (3, 'de b')");

    a.exec("call pkg_inconsistencia_contabil.grava_inconsistencia()");
    // Sorted by date, company 2 of 1 March comes before company 1 of 2 March; 5 is the length of
    // "conta".
    QCOMPARE(a.text("select string_agg(codigo_empresa || '/' || especie || '/' || length(descricao_erro), ',' "
                    "order by data, especie) from ardel_fis.inconsistencia_contabilizacao"),
             std::string("2/DUP/5,1/NF/300"));
    // The recorded rows are private to the session as well: b sees none although a has just
    // written two.
    QCOMPARE(b.text("select count(*) from ardel_fis.inconsistencia_contabilizacao"), std::string("0"));

    // The reset block of the error handler.
    a.exec("call pkg_inconsistencia_contabil.zera_inconsistencia()");
    a.exec("delete from ardel_fis.inconsistencia_contabilizacao");
    QCOMPARE(a.text("select count(*) from ardel_fis.inconsistencia_pendente"), std::string("0"));
    QCOMPARE(a.text("select count(*) from ardel_fis.inconsistencia_contabilizacao"), std::string("0"));

    // b's pending posting is untouched and records its own row.
    b.exec("call pkg_inconsistencia_contabil.grava_inconsistencia()");
    QCOMPARE(b.text("select string_agg(descricao_erro, ',') from ardel_fis.inconsistencia_contabilizacao"),
             std::string("de b"));
}

void HostDbObjectsTest::nlsAndCurrentCompany()
{
    ScratchDb db;
    db.exec(kFixture);
    Conn c(db.conninfo());
    // Before the first set_empresa the company is null and no error is raised.
    QCOMPARE(c.text("select pkg_ardel.get_empresa() is null"), std::string("t"));

    c.exec("call ardel.set_nls_parameters()");
    QCOMPARE(c.text("select '05/01/2026'::date"), std::string("2026-01-05"));
    // The view has to turn the text into a timestamp by the day-first setting and keep the time of
    // day.
    c.exec("insert into ardel.clausula_in (chave, data) values (7, '05/01/2026 13:45:00')");
    QCOMPARE(c.text("select data from ardel.clausula_in where chave = 7"), std::string("2026-01-05 13:45:00"));

    const std::string twelve = "12";
    // No company 12 exists in the fixture, so the code is stored without being looked up. It is
    // bound as text here and given as a number literal below; the procedure has to take both.
    QVERIFY(!c.tryExec1("call pkg_ardel.set_empresa($1)", twelve));
    QCOMPARE(c.text("select pkg_ardel.get_empresa() empresa from dual"), std::string("12"));
    c.exec("call pkg_ardel.set_empresa(1)");
    QCOMPARE(c.text("select razao_social from ardel_fis.empresa where codigo_empresa = pkg_ardel.get_empresa()"),
             std::string("Um"));

    // Per session.
    Conn other(db.conninfo());
    QCOMPARE(other.text("select pkg_ardel.get_empresa() is null"), std::string("t"));
    // The same text that was 5 January in the first session is 1 May here, so the NLS call changed
    // neither the database nor the login. This relies on the server's default being month first.
    QCOMPARE(other.text("select '05/01/2026'::date"), std::string("2026-05-01"));
}

void HostDbObjectsTest::dualHasOneRow()
{
    ScratchDb db;
    Conn c(db.conninfo());
    // Statements written with "from dual" depend on there being exactly one row: none would give
    // no result and two would repeat it.
    QCOMPARE(c.text("select count(*) from dual"), std::string("1"));
    QCOMPARE(c.text("select dummy from dual"), std::string("X"));
}

// Starts the tests with a QCoreApplication, so no display is needed. The .moc file below has to be
// included because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(HostDbObjectsTest)
#include "hostdb_objects_test.moc"
