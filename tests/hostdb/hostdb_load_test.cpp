// load.sh and generate.sh on a database of their own: loading twice in a
// row, every case the statement tells apart present in a small demo set,
// the same data for the same size, the billing view and the logo.

#include "tests/hostdb/pgtest.h"
#include "tests/support/serverlog.h"

#include <QImage>
#include <QProcess>
#include <QtTest>

#include <string>
#include <unistd.h>

using hostdbtest::Conn;
using hostdbtest::connValue;

namespace {

// The scripts are looked up as <this directory>/hostdb/<script>. With ARDEL_SOURCE_DIR unset or
// empty the result is ".", so the test then has to be started from the top of the source tree.
QString sourceDir()
{
    const QByteArray d = qgetenv("ARDEL_SOURCE_DIR");
    return d.isEmpty() ? QStringLiteral(".") : QString::fromLocal8Bit(d);
}

} // namespace

// Drives the real shell scripts through run() and then looks at the database they leave behind. Qt
// Test calls the slots in the order they are declared, and the order matters:
// loadTwiceAndGenerate() builds the data that the later slots read, and countryCodeOption()
// replaces it at the end.
class HostDbLoadTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    // Has to run before loadTwiceAndGenerate(), because it checks that the database does not exist
    // after a refused load.
    void loadRequiresThePassword();
    void passwordNeverReachesTheServerLog();
    void loadTwiceAndGenerate();

    void demoCases_data();
    void demoCases();

    void viewHasOneRowPerItemAndEveryColumn_data();
    void viewHasOneRowPerItemAndEveryColumn();
    void masterColumns_data();
    void masterColumns();

    void logoIsABitmap();
    void countryCodeOption();

private:
    // Returns the script's exit code, or -1 when it could not start, timed out or crashed. On the
    // early -1 return, output is left untouched.
    int run(const QString &script, const QStringList &args, const QProcessEnvironment &env, QString *output = nullptr);
    std::string conninfo() const { return "dbname=" + connValue(m_db); }
    std::string checksum(const Conn &c) const;

    // Holds the process id, so two test runs on one server do not share a database. It goes
    // unquoted into drop database, so it must stay a plain lower-case identifier.
    std::string m_db;
    // Base environment for every script run. Tests that need another value change a copy, so that
    // one slot's settings do not leak into the next.
    QProcessEnvironment m_env;
    // Set once two equal generations have been seen. The slots that read the demo data skip
    // themselves while it is false, so one broken script does not show up as dozens of failed
    // cases.
    bool m_generated = false;
};

int HostDbLoadTest::run(const QString &script, const QStringList &args, const QProcessEnvironment &env, QString *output)
{
    QProcess p;
    p.setProcessEnvironment(env);
    // Error messages and normal output arrive in one stream, so a caller can search the output for
    // a message without caring which channel it was written to.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("bash"), QStringList{sourceDir() + QStringLiteral("/hostdb/") + script} + args);
    // The limit is four minutes. The wait also returns false when bash cannot be started. The
    // second wait, after kill(), collects the process before its QProcess is destroyed.
    if (!p.waitForFinished(240000)) {
        p.kill();
        p.waitForFinished();
        return -1;
    }
    const QString out = QString::fromLocal8Bit(p.readAll());
    if (output)
        *output = out;
    // The output is printed for refusals that a test expects as well, so a warning in the test log
    // does not by itself mean a failed test.
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        qWarning().noquote() << script << "said:" << out;
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// Prepares the name and the environment and removes a leftover database of the same name, but
// creates nothing: creating the database is part of what load.sh is tested for.
void HostDbLoadTest::initTestCase()
{
    m_db = "t_hostdb_load_" + std::to_string(::getpid());
    m_env = QProcessEnvironment::systemEnvironment();
    m_env.insert(QStringLiteral("ARDEL_ROLE_PASSWORD"), QStringLiteral("LOADTEST7PW"));
    // A value set in the developer's shell would otherwise change the generated configuration.
    // Only countryCodeOption() sets this variable, on its own copy.
    m_env.remove(QStringLiteral("ARDEL_CODIGO_PAIS"));
    // PostgreSQL cannot drop the database a session is connected to, so the administrative work
    // goes through the postgres database.
    Conn admin("dbname=postgres");
    admin.exec("set client_min_messages = warning");
    // The force option ends sessions still open on the database, which would otherwise make the
    // drop fail. The raised client_min_messages keeps "does not exist, skipping" notices out of
    // the test output.
    admin.exec("drop database if exists " + m_db + " with (force)");
}

void HostDbLoadTest::cleanupTestCase()
{
    // An exception here must not leave the slot: the tests have already given their results, and a
    // failed drop only leaves a database behind.
    try {
        Conn admin("dbname=postgres");
        admin.exec("set client_min_messages = warning");
        admin.exec("drop database if exists " + m_db + " with (force)");
    } catch (...) {
    }
}

void HostDbLoadTest::loadRequiresThePassword()
{
    QProcessEnvironment env = m_env;
    env.remove(QStringLiteral("ARDEL_ROLE_PASSWORD"));
    QString out;
    // A non-zero code alone could come from any failure, so the message must also name the missing
    // variable. The query below then shows that the refusal came before the database was created.
    QVERIFY(run(QStringLiteral("load.sh"), {QString::fromStdString(m_db)}, env, &out) != 0);
    QVERIFY2(out.contains(QStringLiteral("ARDEL_ROLE_PASSWORD")), qPrintable(out));
    Conn admin("dbname=postgres");
    QCOMPARE(admin.text("select count(*) from pg_database where datname = '" + m_db + "'"), std::string("0"));
}

// Loads a second database with full statement logging and searches what the server wrote for the
// password, first for the load itself and then for a call by the demo login. Results are gathered
// into variables and compared only at the end, after the database has been dropped.
void HostDbLoadTest::passwordNeverReachesTheServerLog()
{
    // Every statement of the load logged, as slow ones too; a password with
    // the characters that mean something to SQL, psql and COPY.
    const std::string db = m_db + "_log";
    // Holds a single quote, a backslash, a real tab, a semicolon, double quotes and a colon before
    // a word, which psql could take for a variable. The process id makes the text differ from run
    // to run, so an old log entry is not mistaken for a new one.
    const QString password = QStringLiteral("Se'gr\\e\tdo;%1 \"x\" :senha")
                                 .arg(QCoreApplication::applicationPid());
    QProcessEnvironment env = m_env;
    env.insert(QStringLiteral("ARDEL_ROLE_PASSWORD"), password);
    // libpq reads PGOPTIONS and passes it to the server when a session starts, so the psql
    // sessions of the script get these settings without the script knowing about them.
    env.insert(QStringLiteral("PGOPTIONS"), QStringLiteral("-c log_statement=all -c log_min_duration_statement=0"));
    // Created just before the run and read with added() just after it, so that the text searched
    // belongs to this load.
    testsupport::ServerLog log;
    QVERIFY2(log.exists(), log.path().c_str());
    const int rc = run(QStringLiteral("load.sh"), {QString::fromStdString(db)}, env);
    const std::string text = log.added();
    bool works = false;
    // The demo login on the loaded database, every statement logged, calling
    // the role as a client that turns no logging off.
    bool demoWorks = false;
    std::string demoText;
    if (rc == 0) {
        Conn c("dbname=" + connValue(db));
        // tryExec1() gives back an error when the call failed and nothing when it worked. The
        // current_user query then shows that the role really changed, not merely that the function
        // returned.
        if (const auto e = c.tryExec1("select ardel.set_role_ardel_user($1)", password.toStdString()))
            qWarning() << e->message.c_str();
        else
            works = c.text("select current_user") == "ardel_user";
        // A separate connection, because c has already switched to ardel_user. Settings made with
        // alter database reach only sessions opened afterwards, so the demo connection has to come
        // after both statements.
        Conn owner("dbname=" + connValue(db));
        owner.exec("alter database " + db + " set log_statement = 'all'");
        owner.exec("alter database " + db + " set log_min_duration_statement = 0");
        // Starts after the call made through c above. That call has the same text as the one
        // looked for in demoText, and should not be what satisfies the check.
        testsupport::ServerLog demoLog;
        Conn demo("dbname=" + connValue(db) + " user=ardel_demo");
        if (const auto e = demo.tryExec1("select ardel.set_role_ardel_user($1)", password.toStdString()))
            qWarning() << e->message.c_str();
        else
            demoWorks = demo.text("select current_user") == "ardel_user";
        demoText = demoLog.added();
    }
    // Dropped before the first check, because a failing QCOMPARE or QVERIFY returns from the slot
    // at once and would leave this database behind; cleanupTestCase() knows only m_db.
    Conn admin("dbname=postgres");
    admin.exec("set client_min_messages = warning");
    admin.exec("drop database if exists " + db + " with (force)");
    QCOMPARE(rc, 0);
    // The load's statements are in the log, the password is not.
    QVERIFY2(text.find("papel_senha") != std::string::npos, "the load's statements are not being logged");
    QVERIFY(text.find(password.toStdString()) == std::string::npos);
    // The whole password is not enough to search for, since quoting changes it. Inside an SQL
    // literal the start becomes Se''gr, and the backslash or the tab may be written differently
    // too, so the short beginning is looked for in both forms.
    QVERIFY(text.find("Se'gr") == std::string::npos && text.find("Se''gr") == std::string::npos);
    QVERIFY(works);
    // The load keeps the demo login's parameters out of the log: the call is
    // there, the password is not.
    QVERIFY(demoWorks);
    QVERIFY2(demoText.find("select ardel.set_role_ardel_user($1)") != std::string::npos,
             "the demo login's statements are not being logged");
    QVERIFY(demoText.find("Se'gr") == std::string::npos && demoText.find("Se''gr") == std::string::npos);
    QVERIFY(demoText.find(password.toStdString()) == std::string::npos);
}

// Joins three MD5 sums, of the billing view, the receivable titles and the average costs. Each row
// is cast to text as a whole, so a change in any column shows. The order by inside string_agg is
// needed because rows otherwise come in no fixed order and equal data could give different sums;
// custo_medio is ordered by the entire row.
std::string HostDbLoadTest::checksum(const Conn &c) const
{
    return c.text("select md5(string_agg(v::text, '|' order by v.sequencial_item_nota)) "
                  "from ardel_ven.v_relacao_faturamento v")
        + c.text("select md5(string_agg(t::text, '|' order by t.sequencial_titulo_receber)) from ardel_fin.titulo_receber t")
        + c.text("select md5(string_agg(m::text, '|' order by m)) from ardel_mat.custo_medio m");
}

void HostDbLoadTest::loadTwiceAndGenerate()
{
    const QString db = QString::fromStdString(m_db);
    QCOMPARE(run(QStringLiteral("load.sh"), {db}, m_env), 0);
    {
        // Demo data on the first load must not stop the second one.
        QCOMPARE(run(QStringLiteral("generate.sh"), {db, QStringLiteral("200")}, m_env), 0);
        Conn c(conninfo());
        // Besides the 200 generated items, a row inserted by hand is present when load.sh runs
        // again. The braces end this connection's life before that second load.
        c.exec("insert into ardel.clausula_in (chave, numero) values (2, 1)");
    }
    QCOMPARE(run(QStringLiteral("load.sh"), {db}, m_env), 0);
    {
        Conn c(conninfo());
        // The second load leaves an empty schema, not the 200 items of the first round, and the
        // password row has been replaced instead of added to.
        QCOMPARE(c.text("select count(*) from ardel_ven.item_nota_saida"), std::string("0"));
        QCOMPARE(c.text("select count(*) from ardel.papel_senha"), std::string("1"));
        // The clear password is stored nowhere.
        QCOMPARE(c.text("select count(*) from ardel.papel_senha where hash like '%LOADTEST7PW%'"), std::string("0"));
        // Uses a connection of its own, so the role change ends with the block and the later
        // queries run as the original user.
        c.exec("select ardel.set_role_ardel_user('LOADTEST7PW')");
    }

    QCOMPARE(run(QStringLiteral("generate.sh"), {db, QStringLiteral("400")}, m_env), 0);
    // This connection stays open across the next runs of generate.sh. The generator therefore has
    // to renew the rows in place; dropping the database would cut the connection off.
    Conn c(conninfo());
    QCOMPARE(c.text("select count(*) from ardel_ven.item_nota_saida"), std::string("400"));
    const std::string first = checksum(c);

    // Generating again gives the same rows.
    QCOMPARE(run(QStringLiteral("generate.sh"), {db, QStringLiteral("400")}, m_env), 0);
    QCOMPARE(checksum(c), first);
    // Set before the refusal checks, so a failure there does not make the remaining slots skip
    // data that is good.
    m_generated = true;

    // Bad sizes are refused before touching anything.
    QVERIFY(run(QStringLiteral("generate.sh"), {db, QStringLiteral("12a")}, m_env) != 0);
    QVERIFY(run(QStringLiteral("generate.sh"), {db, QStringLiteral("0")}, m_env) != 0);
    QCOMPARE(checksum(c), first);
}

// Each row is one query returning a single boolean, run separately by demoCases(). Adding a case
// needs only another row. Most cases use exists; those with bool_and also need matching rows,
// because over no rows bool_and gives null and not true.
void HostDbLoadTest::demoCases_data()
{
    QTest::addColumn<QString>("sql");   // true when the case is present

    const auto row = [](const char *name, const char *sql) { QTest::newRow(name) << QString::fromUtf8(sql); };
    row("several companies", "select count(distinct codigo_empresa) >= 3 from ardel_ven.nota_saida");
    row("a billed company not permitted to the demo login",
        "select exists (select from ardel_ven.nota_saida n where not exists "
        "(select from ardel.usuario_empresa u where u.usuario = 'ardel_demo' and u.codigo_empresa = n.codigo_empresa))");
    row("permitted companies for the demo login", "select count(*) = 3 from ardel.usuario_empresa where usuario = 'ardel_demo'");
    row("agents", "select count(distinct codigo_representante) >= 5 from ardel_ven.nota_saida");
    row("a note without agent", "select exists (select from ardel_ven.nota_saida where codigo_representante is null)");
    row("a sale without client",
        "select exists (select from ardel_ven.nota_saida where codigo_cliente is null and operacao_categoria = 'V')");
    // A head office is a client whose cgc equals its own cgc_matriz. A branch carries the same
    // cgc_matriz but a cgc of its own.
    row("a head office with branches",
        "select exists (select from ardel_fin.cliente m where m.cgc = m.cgc_matriz and exists "
        "(select from ardel_fin.cliente f where f.cgc_matriz = m.cgc and f.cgc <> f.cgc_matriz))");
    // Comparing with null gives null, so clients without a head office do not count here. They
    // have the next case to themselves.
    row("a billed branch", "select exists (select from ardel_ven.v_relacao_faturamento where cgc_matriz_cliente <> cgc_cliente)");
    row("a billed client without head office",
        "select exists (select from ardel_ven.v_relacao_faturamento where codigo_cliente is not null and cgc_matriz_cliente is null)");
    row("sold by unit", "select exists (select from ardel_ven.v_relacao_faturamento where codigo_unidade_medida = 'UN')");
    row("sold by KG", "select exists (select from ardel_ven.v_relacao_faturamento where codigo_unidade_medida = 'KG')");
    row("sold without unit", "select exists (select from ardel_ven.v_relacao_faturamento where codigo_unidade_medida is null)");
    row("complementary note with 0 units and 0 weight",
        "select exists (select from ardel_ven.v_relacao_faturamento v join ardel_ven.categoria_pedido c "
        "on c.sequencial_categoria_pedido = v.categoria_saida where c.nota_complemento = 1 "
        "and v.quantidade_unitaria = 0 and v.quantidade_peso = 0 and v.valor_produto_item > 0)");
    row("national and two foreign currencies", "select count(distinct codigo_indice) = 3 from ardel_ven.nota_saida");
    row("national currency is 1", "select moeda_nacional = 1 from ardel.config_ardel");
    // isodow runs from 1 for Monday to 7 for Sunday, so "< 6" keeps Monday to Friday, holidays
    // included. The year 2026 has 261 such days, which makes exactly 522 quotations for two
    // currencies.
    row("working-day quotations of both foreign currencies all year",
        "select count(*) = 2 * (select count(*) from generate_series(date '2026-01-01', date '2026-12-31', '1 day') d "
        "where extract(isodow from d) < 6) from ardel_fin.cotacao_indice where data between '2026-01-01' and '2026-12-31'");
    // Gives even the first billing day an earlier quotation to fall back on.
    row("a quotation before the first billing day",
        "select min(data) < (select min(data_faturamento) from ardel_ven.nota_saida) from ardel_fin.cotacao_indice");
    row("returns with a reason", "select exists (select from ardel_ven.v_relacao_faturamento "
        "where operacao_categoria = 'D' and codigo_motivo_devolucao_venda is not null and quantidade_devolvida > 0)");
    row("a return without reason", "select exists (select from ardel_ven.nota_saida "
        "where operacao_categoria = 'D' and codigo_motivo_devolucao_venda is null)");
    row("a weight-only return reason in use", "select exists (select from ardel_ven.v_relacao_faturamento v "
        "join ardel_ven.motivo_devolucao_venda m using (codigo_motivo_devolucao_venda) where m.quebra_peso <> 0)");
    row("returns on whole days", "select bool_and(data_faturamento = date_trunc('day', data_faturamento)) "
        "from ardel_ven.nota_saida where operacao_categoria = 'D'");
    row("sales with a time of day", "select exists (select from ardel_ven.nota_saida "
        "where operacao_categoria = 'V' and data_faturamento <> date_trunc('day', data_faturamento))");
    // A period whose upper bound is midnight at the start of its last day would lose this sale, as
    // would one that ends a second too early.
    row("a sale at the last second of a day", "select exists (select from ardel_ven.nota_saida "
        "where operacao_categoria = 'V' and data_faturamento::time = '23:59:59')");
    row("bonus deliveries", "select exists (select from ardel_ven.v_relacao_faturamento where operacao_categoria = 'B')");
    row("bonuses with an order and a client", "select exists (select from ardel_ven.nota_saida where operacao_categoria = 'B' "
        "and sequencial_pedido is not null and codigo_cliente is not null)");
    row("a bonus without order", "select exists (select from ardel_ven.nota_saida where operacao_categoria = 'B' "
        "and sequencial_pedido is null)");
    // What a controller checks first: costs for nearly all, in the unit the
    // statements multiply them by, and returns and bonuses a small part.
    row("a cost on the first day for nearly every product, not all",
        "select avg(case when exists (select from ardel_mat.custo_medio c where c.sequencial_produto = p.sequencial_produto "
        "and c.data <= date '2026-01-01') then 1 else 0 end) between 0.95 and 0.99 from ardel_ven.produto p");
    // For each sale the lateral join takes the latest cost not after the sale, for the same
    // company and warehouse 1; sales without such a cost drop out. Cost is multiplied by weight
    // for KG or no unit, otherwise by units. A cost of 5.00 for 10 units sold at 100.00 gives 0.5.
    // The median keeps single odd items from deciding the result, and index 1 keeps foreign
    // amounts out of the ratio.
    row("a sale's cost per unit measure is about half its value",
        "select percentile_cont(0.5) within group (order by c.custo_medio_composto * case when v.codigo_unidade_medida = 'KG' "
        "or v.codigo_unidade_medida is null then v.quantidade_peso else v.quantidade_unitaria end / v.valor_produto_item) "
        "between 0.4 and 0.65 from ardel_ven.v_relacao_faturamento v "
        "join lateral (select c.custo_medio_composto from ardel_mat.custo_medio c where c.sequencial_produto = v.sequencial_produto "
        "and c.codigo_empresa = v.codigo_empresa and c.codigo_almoxarifado = 1 and c.data <= v.data_faturamento "
        "order by c.data desc limit 1) c on true "
        "where v.operacao_categoria = 'V' and v.codigo_indice = 1 and v.quantidade_unitaria > 0");
    row("returns and bonuses a few per cent of the sales",
        "select sum(valor_produto_item) filter (where operacao_categoria = 'D') < 0.1 * sum(valor_produto_item) filter "
        "(where operacao_categoria in ('V', 'R')) and sum(valor_produto_item) filter (where operacao_categoria = 'B') "
        "< 0.1 * sum(valor_produto_item) filter (where operacao_categoria in ('V', 'R')) "
        "from ardel_ven.v_relacao_faturamento where codigo_indice = 1");
    row("transfers", "select exists (select from ardel_ven.v_relacao_faturamento where operacao_categoria = 'R')");
    row("cancelled notes", "select exists (select from ardel_ven.nota_saida where situacao_nota = 'C')");
    row("returned notes", "select exists (select from ardel_ven.nota_saida where situacao_nota = 'R')");
    // Grouping by calendar day and requiring bool_and means that no note of another category falls
    // on that day, so the day exists in the data only through its returns.
    row("a billing day with only returns", "select exists (select from ardel_ven.nota_saida group by data_faturamento::date "
        "having bool_and(operacao_categoria = 'D'))");
    row("a billing day with only bonuses", "select exists (select from ardel_ven.nota_saida group by data_faturamento::date "
        "having bool_and(operacao_categoria = 'B'))");
    row("receivable titles of sales notes", "select exists (select from ardel_fin.relacionamento_titulo_receber r "
        "join ardel_fin.titulo_receber t using (sequencial_titulo_receber) "
        "where t.data_vencimento_original > t.data_emissao)");
    row("a note with several titles", "select exists (select from ardel_fin.relacionamento_titulo_receber "
        "group by sequencial_nota_saida having count(*) > 1)");
    row("price tables, one cancelled", "select count(*) >= 3 and count(*) filter (where cancelado = 1) = 1 from ardel_ven.tabela_preco");
    row("a note under the cancelled table", "select exists (select from ardel_ven.nota_saida n join ardel_ven.tabela_preco t "
        "using (sequencial_tabela_preco) where t.cancelado = 1)");
    row("a note without price table", "select exists (select from ardel_ven.nota_saida where sequencial_tabela_preco is null)");
    row("sales regions", "select count(distinct sequencial_regiao_venda) >= 3 from ardel_ven.v_relacao_faturamento");
    row("client types", "select count(distinct sequencial_tipo_cliente) >= 3 from ardel_ven.v_relacao_faturamento");
    row("an inactive order category in use", "select exists (select from ardel_ven.nota_saida n join ardel_ven.categoria_pedido c "
        "on c.sequencial_categoria_pedido = n.categoria_saida where c.ativa = 0)");
    row("an inactive warehouse", "select count(*) filter (where ativo = 0) = 1 and count(*) >= 3 from ardel_mat.almoxarifado");
    row("cost history in every warehouse", "select count(distinct codigo_almoxarifado) = 3 from ardel_mat.custo_medio");
    // Grouped by product alone, so the earliest cost over all companies and warehouses must lie
    // after 1 January.
    row("a product without cost before its first", "select exists (select from ardel_mat.custo_medio group by sequencial_produto "
        "having min(data) > date '2026-01-01')");
    row("orders with items", "select exists (select from ardel_ven.pedido p join ardel_ven.item_pedido i using (sequencial_pedido))");
    row("other outputs, in no report", "select exists (select from ardel_ven.nota_saida where operacao_categoria = 'O')");
    // The upper bound is exclusive, so a sale late on 31 December still counts as 2026. Every one
    // of the twelve months must have at least one note.
    row("one year of billing", "select min(data_faturamento) >= '2026-01-01' and max(data_faturamento) < '2027-01-01' "
        "and count(distinct extract(month from data_faturamento)) = 12 from ardel_ven.nota_saida");
    // scale() counts the digits after the decimal point of a numeric: 12.30 has 2 and passes,
    // 12.345 has 3 and fails.
    row("money with at most two decimals", "select bool_and(scale(valor_produto_item) <= 2 and scale(valor_icms) <= 2) "
        "from ardel_ven.item_nota_saida");
    // With codes that never equal the internal sequence, a statement that joins on or shows the
    // wrong one of the two gives a visibly wrong result.
    row("line and product codes differ from their sequences",
        "select bool_and(p.codigo_produto <> p.sequencial_produto::text and l.codigo_linha <> l.sequencial_linha::text) "
        "from ardel_ven.produto p join ardel_ven.linha l using (sequencial_linha)");
}

void HostDbLoadTest::demoCases()
{
    if (!m_generated)
        QSKIP("no demo data: loadTwiceAndGenerate failed");
    QFETCH(QString, sql);
    Conn c(conninfo());
    // PostgreSQL writes a true boolean as "t" in text form. A case counts as present only on that
    // exact answer.
    QCOMPARE(c.text(sql.toStdString()), std::string("t"));
}

void HostDbLoadTest::viewHasOneRowPerItemAndEveryColumn_data()
{
    QTest::addColumn<QString>("column");
    const char *const columns[] = {
        "operacao_categoria", "codigo_empresa", "razao_social_empresa", "data_faturamento", "codigo_representante",
        "razao_social_representante", "codigo_produto", "sequencial_produto", "descricao_produto",
        "quantidade_unitaria", "quantidade_peso", "codigo_unidade_medida", "valor_produto_item", "comissao",
        "valor_frete", "valor_icms", "icms_st", "valor_ipi", "valor_pis", "valor_cofins", "desconto_item",
        "despesas_acessorias", "codigo_cliente", "nome_fantasia_cliente", "cgc_matriz_cliente", "numero_nota_fiscal",
        "serie_nota_fiscal", "sequencial_nota_saida", "codigo_indice", "numero_tabela", "sequencial_tabela_preco",
        "categoria_saida", "sequencial_pedido", "sequencial_linha", "situacao_nota", "sequencial_regiao_venda",
        "sequencial_tipo_cliente", "codigo_motivo_devolucao_venda", "quantidade_devolvida", "peso_devolvido",
        "descricao_categoria", "razao_social_cliente"};
    for (const char *c : columns)
        QTest::newRow(c) << QString::fromLatin1(c);
}

// Equal counts rule out both kinds of join mistake: an inner join would lose items, and a join
// matching several master rows would repeat them. The count is compared again for each column row,
// which is redundant but harmless.
void HostDbLoadTest::viewHasOneRowPerItemAndEveryColumn()
{
    if (!m_generated)
        QSKIP("no demo data: loadTwiceAndGenerate failed");
    QFETCH(QString, column);
    Conn c(conninfo());
    // Outer joins keep items of notes without client, agent or price table.
    QCOMPARE(c.text("select count(*) from ardel_ven.v_relacao_faturamento"),
             c.text("select count(*) from ardel_ven.item_nota_saida"));
    const std::string col = column.toStdString();
    // Existence is checked first, so the type query below has a row to read. PostgreSQL reports
    // the type as "double precision", hence the search for "double".
    QCOMPARE(c.text("select count(*) from information_schema.columns where table_schema = 'ardel_ven' "
                    "and table_name = 'v_relacao_faturamento' and column_name = '" + col + "'"),
             std::string("1"));
    // Money and quantities are never floating point.
    QVERIFY(c.text("select data_type from information_schema.columns where table_schema = 'ardel_ven' "
                   "and table_name = 'v_relacao_faturamento' and column_name = '" + col + "'")
            .find("double") == std::string::npos);
}

// Each row names a relation as schema.name and lists its columns separated by commas, without
// spaces, because masterColumns() splits the text and compares the pieces as they are.
void HostDbLoadTest::masterColumns_data()
{
    QTest::addColumn<QString>("relation");
    QTest::addColumn<QString>("columns");
    const auto row = [](const char *rel, const char *cols) {
        QTest::newRow(rel) << QString::fromLatin1(rel) << QString::fromLatin1(cols);
    };
    row("ardel.ardel_session", "name,c_value,n_value");
    row("ardel.clausula_in", "chave,numero,data,caracter");
    row("ardel.config_ardel", "moeda_nacional,codigo_pais_empresa,nomenclatura_registro_exterior");
    row("ardel.empresas_permitidas", "codigo_empresa");
    row("ardel_fis.empresa", "codigo_empresa,razao_social,uf,logotipo");
    row("ardel_fis.inconsistencia_contabilizacao", "codigo_empresa,data,chave,especie,documento,descricao_erro");
    row("ardel_fin.representante", "codigo_representante,razao_social,uf");
    row("ardel_fin.cliente", "codigo_cliente,id_entidade,razao_social,nome_fantazia,cgc,cgc_matriz");
    row("ardel_ven.entidade", "id_entidade,nome");
    row("ardel_ven.pedido", "sequencial_pedido,data_faturamento,codigo_empresa,sequencial_romaneio,codigo_cliente,codigo_representante");
    row("ardel_ven.item_pedido", "sequencial_pedido,sequencial_produto");
    row("ardel_ven.linha", "sequencial_linha,codigo_linha,descricao");
    row("ardel_ven.produto", "sequencial_produto,codigo_produto,descricao,sequencial_linha");
    row("ardel_mat.almoxarifado", "codigo_almoxarifado,nome,ativo");
    row("ardel_fin.regiao_venda", "sequencial_regiao_venda,nome");
    row("ardel_ven.categoria_pedido", "sequencial_categoria_pedido,descricao,nota_complemento,ativa");
    row("ardel_fin.tipo_cliente", "sequencial_tipo_cliente,codigo_tipo_cliente,descricao");
    row("ardel_ven.tabela_preco", "sequencial_tabela_preco,numero_tabela,descricao,cancelado");
    row("ardel_fin.indice", "codigo_indice,cifra,descricao");
    row("ardel_ven.motivo_devolucao_venda", "codigo_motivo_devolucao_venda,descricao,quebra_peso");
    row("ardel_fin.titulo_receber", "sequencial_titulo_receber,data_vencimento_original,data_emissao");
    row("ardel_fin.relacionamento_titulo_receber", "sequencial_nota_saida,sequencial_titulo_receber");
    row("public.dual", "dummy");
}

void HostDbLoadTest::masterColumns()
{
    if (!m_generated)
        QSKIP("no schema: loadTwiceAndGenerate failed");
    QFETCH(QString, relation);
    QFETCH(QString, columns);
    Conn c(conninfo());
    const QStringList parts = relation.split(u'.');
    for (const QString &col : columns.split(u',')) {
        // information_schema.columns covers views as well as tables, so a relation may be either.
        // Names are compared exactly, in the lower case PostgreSQL gives to unquoted identifiers.
        const std::string n = c.text("select count(*) from information_schema.columns where table_schema = '"
                                     + parts[0].toStdString() + "' and table_name = '" + parts[1].toStdString()
                                     + "' and column_name = '" + col.toStdString() + "'");
        QVERIFY2(n == "1", qPrintable(relation + u'.' + col + QStringLiteral(" missing")));
    }
}

void HostDbLoadTest::logoIsABitmap()
{
    if (!m_generated)
        QSKIP("no demo data: loadTwiceAndGenerate failed");
    Conn c(conninfo());
    // The binary column is fetched as hexadecimal text, which passes unchanged through the text
    // interface, and is turned back into bytes here.
    const std::string hex = c.text("select encode(logotipo, 'hex') from ardel_fis.empresa where codigo_empresa = 1");
    const QByteArray bytes = QByteArray::fromHex(QByteArray::fromStdString(hex));
    QVERIFY(bytes.startsWith("BM"));
    QImage img;
    QVERIFY(img.loadFromData(bytes, "BMP"));
    QCOMPARE(img.size(), QSize(96, 48));
    // Navy frame, light band inside.
    QCOMPARE(img.pixelColor(0, 0), QColor(0, 0, 128));
    QVERIFY(img.pixelColor(90, 24).lightness() > 200);
    // Three companies have no logo, so the null case stays in the demo data too.
    QCOMPARE(c.text("select count(*) from ardel_fis.empresa where logotipo is null"), std::string("3"));
}

// Runs last because it generates 300 items over the 400 the other slots were written against.
void HostDbLoadTest::countryCodeOption()
{
    if (!m_generated)
        QSKIP("no demo data: loadTwiceAndGenerate failed");
    QProcessEnvironment env = m_env;
    env.insert(QStringLiteral("ARDEL_CODIGO_PAIS"), QStringLiteral("5860"));
    QCOMPARE(run(QStringLiteral("generate.sh"), {QString::fromStdString(m_db), QStringLiteral("300")}, env), 0);
    Conn c(conninfo());
    // The country code follows the environment variable while the national currency stays 1. The
    // item count below shows that the new set replaced the old one: 300, not 700.
    QCOMPARE(c.text("select codigo_pais_empresa || '/' || moeda_nacional from ardel.config_ardel"), std::string("5860/1"));
    QCOMPARE(c.text("select count(*) from ardel_ven.item_nota_saida"), std::string("300"));
}

// The guiless main creates a QCoreApplication, so the test runs without a display. That is enough
// for QProcess and for decoding a QImage.
QTEST_GUILESS_MAIN(HostDbLoadTest)
#include "hostdb_load_test.moc"
