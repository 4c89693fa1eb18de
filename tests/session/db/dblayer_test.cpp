/*
 * Drives the database layer against a real PostgreSQL scratch database and checks binding, typed
 * reads, error kinds, navigation, local filters, cached edits, forward-only cursors and connection
 * handling. One fixture step creates the tables, a function and a role for the whole run; another
 * gives each test a new Connection, which logs in when a query first opens. From then on a test
 * works through Query objects and looks at the session from outside with raw libpq handles or the
 * scratch database object. The six rows of vendas are shared state: statements aimed at them
 * either fail or match no row, and many expected figures depend on that.
 */
#include "session/db/connection.h"
#include "session/db/dberror.h"
#include "session/db/query.h"

#include "tests/support/scratchdb.h"

#include <libpq-fe.h>

#include <QTest>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

using namespace ardel::db;

// Qt Test finds the tests through the meta-object, so a function must stand among the private
// slots to run. A slot ending in _data fills the table for the slot of the same name without the
// suffix, which then runs once per row.
class DbLayerTest : public QObject
{
    Q_OBJECT
private slots:
    // Qt calls initTestCase and cleanupTestCase once around the whole run, but init before each
    // test function and again before each data row. Session settings such as datestyle or a
    // changed role therefore end with the connection that init replaces.
    void initTestCase();
    void cleanupTestCase();
    void init();

    void namesResolveWithoutCase();
    void bindingReachesServerTyped_data();
    void bindingReachesServerTyped();
    void stringParamConvertsLikeTheColumn();
    void dateTextFollowsSessionDateStyle();
    void valuesNeverBecomeStatementText();
    void unboundAndUnknownParametersRaise();
    void repeatedParameterTakesOneValue();
    void fieldTypesAndNulls();
    void numericReadsExactly();
    void serverErrorCarriesStateAndStatement();
    void errorMidResultLeavesConnectionUsable();
    void stateChoosesKind_data();
    void stateChoosesKind();
    void serverErrorsRaiseTheirKind_data();
    void serverErrorsRaiseTheirKind();
    void killedConnectionIsConnectionLost_data();
    void killedConnectionIsConnectionLost();
    void navigation();
    void emptyResult();
    void localFilterWalksOneDay();
    void filterOnTimestampsAndOperators_data();
    void filterOnTimestampsAndOperators();
    void filterNestingIsLimited_data();
    void filterNestingIsLimited();
    void cachedEditsStayLocal();
    void manyRowsAndWideValues();
    void opensByItselfOnceWithAfterConnect();
    void adoptionSkipsLoginAndLeavesHostUsable();
    void closeClosesQueries();
    void failedLoginNeverShowsPassword();
    void forwardOnlyWalksEveryRowHoldingABlock_data();
    void forwardOnlyWalksEveryRowHoldingABlock();
    void forwardOnlyReadsBehindOnlyFromTheStart();
    void forwardOnlyLetsOtherStatementsRunAndCommits();
    void forwardOnlyAfterAFailedStatementRollsBack();
    void firstOfARepeatedParameterCounts_data();
    void firstOfARepeatedParameterCounts();
    void localSettingsHoldForTheStatementAlone_data();
    void localSettingsHoldForTheStatementAlone();
    void localSettingsInsideTheCallersTransaction();
    void loginLikeTakesTheOtherSessionsLogin_data();
    void loginLikeTakesTheOtherSessionsLogin();

private:
    // Roles belong to the whole server and not to one database, so the scratch database's name is
    // built in to tell this role from that of another scratch database. It goes into SQL text
    // unquoted and must stay a plain identifier.
    std::string roleWithoutRights() const { return m_db->name() + "_sem_direitos"; }

    // Declared before m_conn so that it is destroyed after it: members go in reverse order, and
    // the session should end before the object that stands for its database.
    std::unique_ptr<testsupport::ScratchDb> m_db;
    // Null after a test has reset it to see what destruction does; init fills it again for the
    // next test.
    std::unique_ptr<Connection> m_conn;
};

namespace {

// Every kind the error matches, so that one in two hierarchies shows up.
QStringList kindsOf(const std::exception_ptr &e)
{
    // The object inside an exception_ptr can be reached only by throwing it again. The reference
    // in the catch keeps the dynamic type, which the casts below depend on.
    try {
        std::rethrow_exception(e);
    } catch (const DbError &err) {
        QStringList kinds;
        if (dynamic_cast<const ConnectionLost *>(&err))
            kinds << QStringLiteral("ConnectionLost");
        if (dynamic_cast<const IntegrityViolation *>(&err))
            kinds << QStringLiteral("IntegrityViolation");
        if (dynamic_cast<const DataException *>(&err))
            kinds << QStringLiteral("DataException");
        if (dynamic_cast<const InsufficientPrivilege *>(&err))
            kinds << QStringLiteral("InsufficientPrivilege");
        // Plain DbError is named only when no derived kind matched, so a one-element list with
        // another name proves that exactly one of the four kinds applies.
        return kinds.isEmpty() ? QStringList{QStringLiteral("DbError")} : kinds;
    } catch (...) {
        return {QStringLiteral("not a DbError")};
    }
}

// Keeps the error as a pointer so that a test can examine it more than once, first with kindsOf
// and then by rethrowing it. A null result means that f returned normally; check for that before
// rethrowing, since rethrowing a null pointer is undefined.
std::exception_ptr failureOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (...) {
        return std::current_exception();
    }
    return {};
}

// Ends the backend pid from the connection k once the backend waits on
// waitEvent (at once when it is empty), and waits until it has gone.
void terminateBackend(PGconn *k, int pid, const QByteArray &waitEvent)
{
    // Gives the first column of the first row, or an empty array when there is no row. The value
    // is copied before PQclear, because PQgetvalue points into the result that PQclear frees.
    auto scalar = [k](const QByteArray &sql) {
        PGresult *r = PQexec(k, sql.constData());
        const QByteArray v = PQntuples(r) > 0 ? QByteArray(PQgetvalue(r, 0, 0)) : QByteArray();
        PQclear(r);
        return v;
    };
    if (!waitEvent.isEmpty()) {
        const QByteArray sql =
            "select wait_event from pg_stat_activity where pid = " + QByteArray::number(pid);
        // Bounds the polling: if the backend does not reach the wait event within 30 seconds, the
        // loop ends and the termination goes ahead anyway, so a test cannot hang here.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (scalar(sql) != waitEvent && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The second argument makes the server wait up to 10000 ms for the backend to end before it
    // answers. When this returns in time, the victim's socket is closed and its client meets the
    // loss on the next read or write.
    scalar("select pg_terminate_backend(" + QByteArray::number(pid) + ", 10000)");
}

// The server's notice reaches the client in the middle of the rows; the
// client reads no further until the backend is gone.
struct KillOnNotice
{
    // Must be another connection than the victim's, which is in the middle of its own statement
    // when the notice arrives and cannot take a second one.
    PGconn *killer;
    int pid;
    QByteArray waitEvent;
    // Set after the first notice, so that a later one does not try to end the same backend again.
    // The test also reads it to prove that the kill came from inside the result.
    bool killed = false;
};

// libpq calls this on the thread that is reading the result. Blocking here stops that reading, so
// a server that goes on sending fills the socket buffers and ends up waiting in ClientWrite, which
// is the state one of the data rows waits for.
void killOnNotice(void *arg, const char *)
{
    auto *k = static_cast<KillOnNotice *>(arg);
    if (!k->killed)
        terminateBackend(k->killer, k->pid, k->waitEvent);
    k->killed = true;
}

} // namespace

void DbLayerTest::initTestCase()
{
    m_db = std::make_unique<testsupport::ScratchDb>();
    // Two rows fall on 1 December, three on the 2nd (ids 3 to 5) and one on the 3rd. Ids 3 and 5
    // sit at the edges of their day, 00:00 and 23:59:59. The column acumulado is the running total
    // within a day, 5.05, 6.05, 6.06 on the 2nd, and valor adds up to 43.36. Filters, counts and
    // sums further down use these figures.
    m_db->exec("create table public.vendas (id int, data_faturamento date, quando timestamp, valor numeric(15,2),"
               " acumulado numeric(15,2));"
               "insert into public.vendas values"
               " (1, '2026-12-01', '2026-12-01 08:00', 10.10, 10.10),"
               " (2, '2026-12-01', '2026-12-01 17:30', 20.20, 30.30),"
               " (3, '2026-12-02', '2026-12-02 00:00', 5.05, 5.05),"
               " (4, '2026-12-02', '2026-12-02 09:15', 1.00, 6.05),"
               " (5, '2026-12-02', '2026-12-02 23:59:59', 0.01, 6.06),"
               " (6, '2026-12-03', '2026-12-03 12:00', 7.00, 7.00);"
               "grant select on public.vendas to public;"
               "create table public.unicos (id int primary key);"
               "insert into public.unicos values (1);"
               "create table public.restrita (id int);"
               "create function public.avisa(g int) returns boolean language plpgsql"
               " as $$begin raise notice 'linha %', g; return true; end$$;"
               "create role " + roleWithoutRights() + " nologin;");
}

void DbLayerTest::cleanupTestCase()
{
    // The order matters: the session under test ends first, then the role is dropped while m_db
    // can still run a statement, and m_db goes last. The role needs its own drop because it would
    // outlive the database.
    m_conn.reset();
    m_db->exec("drop role if exists " + roleWithoutRights());
    m_db.reset();
}

void DbLayerTest::init()
{
    // The new connection is built before the assignment destroys the old one, so for a moment two
    // of the same name may exist. The later one wins the lookup, as namesResolveWithoutCase
    // checks, and it stays registered when the older one goes.
    m_conn = std::make_unique<Connection>(QStringLiteral("Data_Base"));
    // This stores the login and opens nothing; the session starts with the first query, so a test
    // can still change parameters or set an after-connect handler.
    m_conn->setParams({QStringLiteral("SERVER NAME=") + QString::fromStdString(m_db->conninfo())});
}

void DbLayerTest::namesResolveWithoutCase()
{
    QCOMPARE(findConnection(QStringLiteral("data_base")), m_conn.get());
    QCOMPARE(findConnection(QStringLiteral("DATA_BASE")), m_conn.get());
    // The query carries a third spelling of the name, so the lookup ignores case on this path as
    // well as in findConnection. The field name below is matched the same way.
    Query q(QStringLiteral("dAtA_bAsE"));
    q.setSql(QStringLiteral("select 1 as um"));
    q.open();
    QCOMPARE(q.fieldByName(QStringLiteral("UM")).asInteger(), 1);

    // Building a query on a name that nobody registered is no error in itself; the failure comes
    // with open().
    Query other(QStringLiteral("Outro_Banco"));
    other.setSql(QStringLiteral("select 1"));
    QVERIFY_THROWS_EXCEPTION(DbError, other.open());

    // A second connection of the same name hides the first while it lives.
    {
        Connection shadow(QStringLiteral("DATA_BASE"));
        QCOMPARE(findConnection(QStringLiteral("Data_Base")), &shadow);
    }
    QCOMPARE(findConnection(QStringLiteral("Data_Base")), m_conn.get());

    // A connection that goes away leaves the registry.
    m_conn.reset();
    QVERIFY(!findConnection(QStringLiteral("Data_Base")));
}

void DbLayerTest::bindingReachesServerTyped_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("text");
    // kind: 0 float, 1 small integer, 2 big integer, 3 string, 4 date, 5 date-time, 6 null, 7 decimal
    QTest::newRow("float as numeric") << 0 << "numeric" << "12.5";
    // Both integer rows go through setInteger; the value picks the type. 15 arrives as integer,
    // while 5000000000 is beyond the 32-bit limit of 2147483647 and arrives as bigint.
    QTest::newRow("integer") << 1 << "integer" << "15";
    QTest::newRow("big integer") << 2 << "bigint" << "5000000000";
    QTest::newRow("string") << 3 << "text" << "A1";
    QTest::newRow("date") << 4 << "date" << "2026-02-01";
    QTest::newRow("date-time") << 5 << "timestamp without time zone" << "2026-02-01 13:14:15";
    // The server reports text for a null without a type. Its text reads back as an empty string,
    // so the test needs isNull() as well to tell it from an empty value.
    QTest::newRow("null with string type") << 6 << "text" << "";
    QTest::newRow("decimal") << 7 << "numeric" << "1234567890123.45";
}

void DbLayerTest::bindingReachesServerTyped()
{
    QFETCH(int, kind);
    QFETCH(QString, type);
    QFETCH(QString, text);
    Query q;
    // The server itself reports the type it received and the text of the value it holds, so a
    // wrong binding cannot be hidden by the way the client reads fields. In the inner select
    // nothing else fixes the type, so an untyped string resolves to text there.
    q.setSql(QStringLiteral("select pg_typeof(v)::text as t, v::text as v from (select :valor as v) s"));
    // The reference points at the query's own parameter, which is found although the statement
    // spells it :valor.
    Param &p = q.paramByName(QStringLiteral("VALOR"));
    switch (kind) {
    case 0: p.setFloat(12.5); break;
    case 1: p.setInteger(15); break;
    case 2: p.setInteger(5000000000LL); break;
    case 3: p.setString(QStringLiteral("A1")); break;
    case 4: p.setDate(QDate(2026, 2, 1)); break;
    case 5: p.setDateTime(QDateTime(QDate(2026, 2, 1), QTime(13, 14, 15))); break;
    case 6: p.setNull(); break;
    case 7: p.setDecimal(QStringLiteral("1234567890123.45")); break;
    }
    q.open();
    QCOMPARE(q.fieldByName(QStringLiteral("t")).asString(), type);
    QCOMPARE(q.fieldByName(QStringLiteral("v")).asString(), text);
    QCOMPARE(q.fieldByName(QStringLiteral("v")).isNull(), kind == 6);
}

void DbLayerTest::stringParamConvertsLikeTheColumn()
{
    // Untyped text takes the column's type, as lookups by a typed code need.
    Query q;
    // Names made of digits are ordinary parameter names. If the values were declared as text,
    // PostgreSQL would refuse the comparisons, as it has no operator for numeric = text or date =
    // text.
    q.setSql(QStringLiteral("select id from vendas where valor = :1 and data_faturamento = :2"));
    q.paramByName(QStringLiteral("1")).setString(QStringLiteral("20.20"));
    q.paramByName(QStringLiteral("2")).setString(QStringLiteral("2026-12-01"));
    q.open();
    // Only id 2 has 20.20 on 1 December, so one row proves that both strings were converted.
    QCOMPARE(q.recordCount(), 1);
    QCOMPARE(q.field(0).asInteger(), 2);

    // A float binds as numeric, so it reaches a numeric-only procedure.
    Query c;
    // PostgreSQL has round with a number of places for numeric and not for double precision. As
    // numeric, 0.25 is a tie and rounds away from zero to 0.3.
    c.setSql(QStringLiteral("select round(:v, 1) as r"));
    c.paramByName(QStringLiteral("v")).setFloat(0.25);
    c.open();
    QCOMPARE(c.field(0).asDecimal(), QStringLiteral("0.3"));
}

void DbLayerTest::dateTextFollowsSessionDateStyle()
{
    Query set;
    // The setting belongs to the session and not to this Query, so it governs q as well, which
    // runs on the same connection.
    set.setSql(QStringLiteral("set datestyle = 'ISO, DMY'"));
    set.execSql();
    Query q;
    q.setSql(QStringLiteral("select count(*) as n, min(id) as primeiro from vendas where data_faturamento = :d"));
    // Sent as text and read by the server. With the day first it is 2 December, giving ids 3, 4
    // and 5, so the count is 3 and the lowest id 3. With the month first it would be 12 February
    // and match nothing.
    q.paramByName(QStringLiteral("d")).setString(QStringLiteral("02/12/2026"));
    q.open();
    QCOMPARE(q.fieldByName(QStringLiteral("n")).asInteger(), 3);
    QCOMPARE(q.fieldByName(QStringLiteral("primeiro")).asInteger(), 3);

    // Output in another style is still read back as the same date.
    set.setSql(QStringLiteral("set datestyle = 'SQL, DMY'"));
    set.execSql();
    q.setSql(QStringLiteral("select data_faturamento, quando from vendas where id = 5"));
    q.open();
    QCOMPARE(q.field(0).asDate(), QDate(2026, 12, 2));
    QCOMPARE(q.field(1).asDateTime(), QDateTime(QDate(2026, 12, 2), QTime(23, 59, 59)));
    // This style writes dates with dots, 02.12.2026. Both the typed reads and asString must come
    // out the same as before, the latter with slashes.
    set.setSql(QStringLiteral("set datestyle = 'German, DMY'"));
    set.execSql();
    // Opening again runs the unchanged statement anew, so the rows arrive in the style just set.
    q.open();
    QCOMPARE(q.field(0).asDate(), QDate(2026, 12, 2));
    QCOMPARE(q.field(1).asString(), QStringLiteral("02/12/2026 23:59:59"));
}

void DbLayerTest::valuesNeverBecomeStatementText()
{
    // Pasted into the statement, the quote would end the literal and the rest would run as SQL.
    // Bound as a value it comes back character for character, and the count in the same statement
    // still finds the six rows.
    const QString evil = QStringLiteral("x'; drop table vendas; --");
    Query q;
    q.setSql(QStringLiteral("select :v as v, (select count(*) from vendas) as n"));
    q.paramByName(QStringLiteral("v")).setString(evil);
    q.open();
    QCOMPARE(q.field(0).asString(), evil);
    QCOMPARE(q.field(1).asInteger(), 6);
}

void DbLayerTest::unboundAndUnknownParametersRaise()
{
    Query q;
    q.setSql(QStringLiteral("select :a, :b"));
    // Only a gets a value; the error must name b, so that whoever reads it knows which parameter
    // was forgotten.
    q.paramByName(QStringLiteral("a")).setInteger(1);
    try {
        q.open();
        QFAIL("an unbound parameter must raise");
    } catch (const DbError &e) {
        QVERIFY(e.message().contains(u"'b'"));
    }
    // Two ways to look up a name: paramByName raises when the statement has no such parameter,
    // findParam returns null.
    QVERIFY_THROWS_EXCEPTION(DbError, q.paramByName(QStringLiteral("c")));
    QVERIFY(!q.findParam(QStringLiteral("c")));
    // Values of names that stay survive a new statement text.
    q.setSql(QStringLiteral("select :A + 1 as r"));
    q.open();
    QCOMPARE(q.field(0).asInteger(), 2);
}

void DbLayerTest::repeatedParameterTakesOneValue()
{
    Query q;
    // Three spellings make one parameter, and the double colon before date must be read as a cast
    // and not as the start of a parameter. The value is not '0', so the date comparison decides
    // and finds id 6 alone.
    q.setSql(QStringLiteral("select count(*) from vendas where (:Dia = '0' or data_faturamento = :dia::date)"
                            " and :DIA <> 'x'"));
    QCOMPARE(q.paramCount(), 1);
    q.paramByName(QStringLiteral("dia")).setString(QStringLiteral("2026-12-03"));
    q.open();
    QCOMPARE(q.field(0).asInteger(), 1);
}

void DbLayerTest::fieldTypesAndNulls()
{
    m_db->exec("create table if not exists tipos_img (b bytea)");
    Query q;
    q.setSql(QStringLiteral(
        "select 1.5::float8 as f, 7::int2 as i2, 8::int4 as i4, 9::int8 as i8, 'texto'::varchar as s,"
        " date '2026-12-14' as d, timestamp '2026-12-14 10:11:12' as dt, true as b, '\\x00ff41'::bytea as blob,"
        " null::numeric as nn, null::text as ns, null::date as nd, 12.30::numeric(10,2) as n"));
    q.open();
    // Names are looked up in capitals but come back from the server in lower case. The three
    // integer widths share one type, numeric counts as Float beside float8, and a null still has
    // the type of its column.
    const struct
    {
        const char *name;
        FieldType type;
    } expected[] = {{"F", FieldType::Float},   {"I2", FieldType::Integer},   {"I4", FieldType::Integer},
                    {"I8", FieldType::Integer}, {"S", FieldType::String},     {"D", FieldType::Date},
                    {"DT", FieldType::DateTime}, {"B", FieldType::Boolean},   {"BLOB", FieldType::Blob},
                    {"NN", FieldType::Float},   {"NS", FieldType::String},    {"ND", FieldType::Date},
                    {"N", FieldType::Float}};
    // Keeps this table and the select list in step: a column added to one alone fails here, before
    // the loop compares by position.
    QCOMPARE(q.fieldCount(), int(std::size(expected)));
    for (size_t i = 0; i < std::size(expected); ++i) {
        QCOMPARE(q.fieldByName(QString::fromLatin1(expected[i].name)).type(), expected[i].type);
        QCOMPARE(q.field(int(i)).name(), QString::fromLatin1(expected[i].name).toLower());
    }
    QCOMPARE(q.fieldByName(QStringLiteral("f")).asFloat(), 1.5);
    QCOMPARE(q.fieldByName(QStringLiteral("i8")).asInteger(), 9);
    QCOMPARE(q.fieldByName(QStringLiteral("s")).asString(), QStringLiteral("texto"));
    QCOMPARE(q.fieldByName(QStringLiteral("d")).asDate(), QDate(2026, 12, 14));
    QCOMPARE(q.fieldByName(QStringLiteral("d")).asString(), QStringLiteral("14/12/2026"));
    QCOMPARE(q.fieldByName(QStringLiteral("dt")).asDateTime(), QDateTime(QDate(2026, 12, 14), QTime(10, 11, 12)));
    QCOMPARE(q.fieldByName(QStringLiteral("b")).asBoolean(), true);
    // The length is given because the value starts with a zero byte, at which a plain C string
    // would end.
    QCOMPARE(q.fieldByName(QStringLiteral("blob")).asBlob(), QByteArray("\x00\xff\x41", 3));
    // The server sends 12.30 for numeric(10,2); asString drops the trailing zero.
    QCOMPARE(q.fieldByName(QStringLiteral("n")).asString(), QStringLiteral("12.3"));
    for (const char *n : {"nn", "ns", "nd"}) {
        // Reading a null does not raise. It gives zero, an empty string or an invalid date, so
        // callers who must tell null from zero have to ask isNull().
        const Field f = q.fieldByName(QString::fromLatin1(n));
        QVERIFY(f.isNull());
        QCOMPARE(f.asFloat(), 0.0);
        QCOMPARE(f.asString(), QString());
        QVERIFY(!f.asDate().isValid());
    }
    QVERIFY(!q.fieldByName(QStringLiteral("f")).isNull());
    // Unlike a null, a name or an index outside the result is an error.
    QVERIFY_THROWS_EXCEPTION(DbError, q.fieldByName(QStringLiteral("nao_existe")));
    QVERIFY_THROWS_EXCEPTION(DbError, q.field(99));
}

void DbLayerTest::numericReadsExactly()
{
    Query q;
    q.setSql(QStringLiteral("select 12345678901234.56::numeric as m, -0.015::numeric as r, 0.1::numeric + 0.2 as s,"
                            " sum(valor) as total from vendas"));
    q.open();
    const Field m = q.fieldByName(QStringLiteral("m"));
    QCOMPARE(m.asDecimal(), QStringLiteral("12345678901234.56"));
    // Currency is an integer count of ten-thousandths: 12345678901234.56 times 10000 is
    // 123456789012345600. A double could not be relied on to keep that many digits.
    QCOMPARE(m.asCurrency(), Q_INT64_C(123456789012345600));
    QVERIFY(m.isNumeric());
    // Half away from zero at the fifth decimal.
    QCOMPARE(q.fieldByName(QStringLiteral("r")).asCurrency(), Q_INT64_C(-150));
    // Decimal arithmetic on the server gives exactly 0.3; by way of doubles, 0.1 + 0.2 would show
    // 0.30000000000000004.
    QCOMPARE(q.fieldByName(QStringLiteral("s")).asDecimal(), QStringLiteral("0.3"));
    QCOMPARE(q.fieldByName(QStringLiteral("total")).asDecimal(), QStringLiteral("43.36"));
    QCOMPARE(q.fieldByName(QStringLiteral("total")).asCurrency(), Q_INT64_C(433600));

    // Beyond fixed point range: an error, never a wrapped figure.
    q.setSql(QStringLiteral("select 99999999999999.9999::numeric as ok, 123456789012345.5::numeric as grande"));
    q.open();
    // Scaled by 10000 this is eighteen nines and is accepted. The other figure becomes
    // 1234567890123455000, nineteen digits, which a 64-bit integer could still hold, so the range
    // enforced here ends before that of the type.
    QCOMPARE(q.field(0).asCurrency(), Q_INT64_C(999999999999999999));
    QVERIFY_THROWS_EXCEPTION(DbError, q.field(1).asCurrency());
    // The refused conversion leaves the field readable, and the decimal text still gives the full
    // value.
    QCOMPARE(q.field(1).asDecimal(), QStringLiteral("123456789012345.5"));
}

void DbLayerTest::serverErrorCarriesStateAndStatement()
{
    Query q;
    q.setSql(QStringLiteral("select * from tabela_que_nao_existe where x = :x"));
    q.paramByName(QStringLiteral("x")).setInteger(1);
    try {
        q.open();
        QFAIL("must raise");
    } catch (const DbError &e) {
        QCOMPARE(e.sqlState(), QStringLiteral("42P01"));
        QVERIFY(e.message().contains(u"tabela_que_nao_existe"));
        // The error carries the statement as the caller wrote it, with :x in place, and not the
        // bound value or a form rewritten for the server.
        QCOMPARE(e.statement(), QStringLiteral("select * from tabela_que_nao_existe where x = :x"));
        QCOMPARE(QString::fromUtf8(e.what()), e.message());
    }
    QVERIFY(!q.isActive());
    Query x;
    // The literal cannot become an integer, so the insert fails before a row is written and vendas
    // keeps its six rows for the tests that count them.
    x.setSql(QStringLiteral("insert into vendas (id) values ('abc')"));
    try {
        x.execSql();
        QFAIL("must raise");
    } catch (const DbError &e) {
        QCOMPARE(e.sqlState(), QStringLiteral("22P02"));
    }
}

void DbLayerTest::errorMidResultLeavesConnectionUsable()
{
    Query q;
    // g = 1 gives 5 and g = 2 gives 10, then g = 3 divides by zero, so the error comes after good
    // rows have been produced.
    q.setSql(QStringLiteral("select 10 / (3 - g) as v from generate_series(1, 5) g"));
    try {
        q.open();
        QFAIL("must raise");
    } catch (const DbError &e) {
        QCOMPARE(e.sqlState(), QStringLiteral("22012"));
    }
    QVERIFY(!q.isActive());
    // The rows read before the error are not offered as a partial result: the query ends closed
    // and without fields.
    QCOMPARE(q.fieldCount(), 0);
    q.setSql(QStringLiteral("select count(*) from vendas"));
    q.open();
    QCOMPARE(q.field(0).asInteger(), 6);
}

void DbLayerTest::stateChoosesKind_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("kind");
    // Classes 08, 22 and 23 are recognised by their first two characters, whereas in class 42 only
    // the complete code 42501 counts. The bare "08" stays plain, so a state that is too short is
    // not taken for a lost connection.
    const char *const rows[][2] = {
        {"08000", "ConnectionLost"},        {"08001", "ConnectionLost"},     {"08003", "ConnectionLost"},
        {"08006", "ConnectionLost"},        {"08P01", "ConnectionLost"},     {"23000", "IntegrityViolation"},
        {"23502", "IntegrityViolation"},    {"23503", "IntegrityViolation"}, {"23505", "IntegrityViolation"},
        {"23514", "IntegrityViolation"},    {"23P01", "IntegrityViolation"}, {"22000", "DataException"},
        {"22001", "DataException"},         {"22003", "DataException"},      {"22012", "DataException"},
        {"22P02", "DataException"},         {"42501", "InsufficientPrivilege"},
        // The rest of class 42, and classes next to the chosen ones, stay plain.
        {"42000", "DbError"},               {"42601", "DbError"},            {"42P01", "DbError"},
        {"42502", "DbError"},               {"24000", "DbError"},            {"21000", "DbError"},
        {"25P02", "DbError"},               {"2BP01", "DbError"},            {"09000", "DbError"},
        // The server's farewell only counts as lost once the link is gone.
        {"57P01", "DbError"},               {"57014", "DbError"},            {"40001", "DbError"},
        {"P0001", "DbError"},               {"", "DbError"},                 {"08", "DbError"},
    };
    for (const auto &r : rows)
        QTest::newRow(*r[0] ? r[0] : "no state") << QString::fromLatin1(r[0]) << QString::fromLatin1(r[1]);
}

void DbLayerTest::stateChoosesKind()
{
    QFETCH(QString, state);
    QFETCH(QString, kind);
    // Errors are made in two ways, one returning an exception_ptr and one throwing. Both must
    // choose the same kind, so the test sends the same state through each.
    const std::exception_ptr e = makeDbError(QStringLiteral("mensagem"), state, QStringLiteral("select :x"));
    QCOMPARE(kindsOf(e), QStringList{kind});
    try {
        throwDbError(QStringLiteral("mensagem"), state, QStringLiteral("select :x"));
    } catch (const DbError &err) {
        QCOMPARE(kindsOf(std::current_exception()), QStringList{kind});
        QCOMPARE(err.message(), QStringLiteral("mensagem"));
        QCOMPARE(QByteArray(err.what()), QByteArray("mensagem"));
        QCOMPARE(err.sqlState(), state);
        QCOMPARE(err.statement(), QStringLiteral("select :x"));
    }
}

void DbLayerTest::serverErrorsRaiseTheirKind_data()
{
    QTest::addColumn<QString>("statement");
    QTest::addColumn<bool>("asRole"); // without rights on restrita
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("kind");
    // The row with id 1 was put there by initTestCase, so this insert collides.
    QTest::newRow("unique violation") << "insert into unicos (id) values (1)" << false << "23505"
                                      << "IntegrityViolation";
    QTest::newRow("not null violation") << "insert into unicos (id) values (null)" << false << "23502"
                                        << "IntegrityViolation";
    QTest::newRow("division by zero while reading") << "select 10 / (3 - g) as v from generate_series(1, 5) g"
                                                    << false << "22012" << "DataException";
    QTest::newRow("invalid text for numeric") << "select 'doze'::numeric as v" << false << "22P02"
                                              << "DataException";
    // The column is numeric(15,2), which leaves 13 digits before the point, and 1e20 needs 21. The
    // insert fails, so the shared rows do not change.
    QTest::newRow("numeric out of range") << "insert into vendas (valor) values (1e20)" << false << "22003"
                                          << "DataException";
    // Nothing was granted on restrita, so a role without rights is refused. The table exists,
    // which keeps this apart from the unknown table below.
    QTest::newRow("permission denied on a table") << "select * from restrita" << true << "42501"
                                                  << "InsufficientPrivilege";
    QTest::newRow("unknown table") << "select * from tabela_que_nao_existe" << false << "42P01" << "DbError";
}

void DbLayerTest::serverErrorsRaiseTheirKind()
{
    QFETCH(QString, statement);
    QFETCH(bool, asRole);
    QFETCH(QString, state);
    QFETCH(QString, kind);
    if (asRole) {
        Query set;
        // The role holds for the rest of the session, including the closing count on vendas, which
        // works because select on that table was granted to public.
        set.setSql(QStringLiteral("set role ") + QString::fromStdString(roleWithoutRights()));
        set.execSql();
    }
    Query q;
    q.setSql(statement);
    // Statements that return rows go through open() and the others through execSql(), so both
    // paths are checked for the kind they raise.
    const bool select = statement.startsWith(u"select");
    const std::exception_ptr e = failureOf([&] { select ? q.open() : q.execSql(); });
    QVERIFY(e);
    QCOMPARE(kindsOf(e), QStringList{kind});
    try {
        std::rethrow_exception(e);
    } catch (const DbError &err) {
        QCOMPARE(err.sqlState(), state);
        QCOMPARE(err.statement(), statement);
        QVERIFY(!err.message().isEmpty());
    }
    QVERIFY(!q.isActive());
    // Nothing of it reaches the connection.
    q.setSql(QStringLiteral("select count(*) from vendas"));
    q.open();
    QCOMPARE(q.field(0).asInteger(), 6);
}

void DbLayerTest::killedConnectionIsConnectionLost_data()
{
    // Wait event of the victim when it is killed; empty: between statements.
    QTest::addColumn<QByteArray>("killWhen");
    QTest::newRow("between statements") << QByteArray();
    // Paused after the notice: the server says goodbye (57P01) and closes.
    QTest::newRow("while rows are read, server paused") << QByteArray("PgSleep");
    // Stuck sending the rows after the notice: it closes without a word.
    QTest::newRow("while rows are read, server sending") << QByteArray("ClientWrite");
}

void DbLayerTest::killedConnectionIsConnectionLost()
{
    QFETCH(QByteArray, killWhen);
    Query q;
    q.setSql(QStringLiteral("select pg_backend_pid()"));
    q.open();
    const int pid = int(q.field(0).asInteger());
    // A separate session, since a backend can be watched and ended only from outside while its own
    // client is busy. The deleter closes it on early returns too.
    std::unique_ptr<PGconn, decltype(&PQfinish)> killer(m_db->connect(), &PQfinish);
    KillOnNotice kill{killer.get(), pid, killWhen}; // lives as long as the connection
    std::exception_ptr e;
    if (!killWhen.isEmpty()) {
        // Some 4 MB of rows before the notice at row 20000: far more than
        // the socket buffers hold, so the client has been reading them.
        PQsetNoticeProcessor(m_conn->handle(), killOnNotice, &kill);
        q.setSql(QStringLiteral("select g, repeat('x', 200) as t,"
                                " case when g = 20000 and avisa(g) then 'aviso'"
                                "      when g = :pausa and pg_sleep(60) is null then 'nunca' end as s"
                                " from generate_series(1, 120000) g"));
        // With 20001 the row after the notice sleeps for 60 seconds, so the backend is found in
        // PgSleep. With 0 no g matches and the server goes on sending about 20 MB more, until the
        // client, held in the notice callback, makes it wait in ClientWrite.
        q.paramByName(QStringLiteral("pausa")).setInteger(killWhen == "PgSleep" ? 20001 : 0);
        e = failureOf([&] { q.open(); });
        // Without this the test could pass on some unrelated failure that came before the notice.
        QVERIFY(kill.killed);
    } else {
        terminateBackend(killer.get(), pid, {});
        // No row has id 0, so the update could not change the shared rows even if it reached the
        // server.
        q.setSql(QStringLiteral("update vendas set valor = :v where id = 0"));
        q.paramByName(QStringLiteral("v")).setInteger(1);
        e = failureOf([&] { q.execSql(); });
    }
    QVERIFY(e);
    try {
        std::rethrow_exception(e);
    } catch (const ConnectionLost &err) {
        // The same state is expected in the three cases, whether the server had sent its own
        // 57P01, had closed in silence, or had gone between two statements.
        QCOMPARE(err.sqlState(), QStringLiteral("08006"));
        QVERIFY(!err.message().isEmpty());
        QCOMPARE(err.statement(), q.sqlText());
    } catch (const DbError &err) {
        QFAIL(qPrintable(QStringLiteral("not ConnectionLost: %1 %2").arg(err.sqlState(), err.message())));
    }
    QCOMPARE(kindsOf(e), QStringList{QStringLiteral("ConnectionLost")});
    QVERIFY(!q.isActive());
    QCOMPARE(q.fieldCount(), 0);

    // Lost stays lost until the connection is closed; then it logs in anew.
    q.setSql(QStringLiteral("select 1"));
    // The query does not log in again by itself. A silent new session would lack whatever had been
    // set up in the old one, so the caller must ask for it with close().
    e = failureOf([&] { q.open(); });
    QCOMPARE(kindsOf(e), QStringList{QStringLiteral("ConnectionLost")});
    try {
        std::rethrow_exception(e);
    } catch (const DbError &err) {
        QCOMPARE(err.sqlState(), QStringLiteral("08006"));
    }
    m_conn->close();
    q.setSql(QStringLiteral("select pg_backend_pid()"));
    q.open();
    // A different process id shows that this is a new session.
    QVERIFY(q.field(0).asInteger() != pid);
}

void DbLayerTest::navigation()
{
    Query q;
    q.setSql(QStringLiteral("select id from vendas order by id"));
    q.open();
    QCOMPARE(q.recordCount(), 6);
    QVERIFY(q.bof());
    QVERIFY(!q.eof());
    QList<int> seen;
    // Standing on the last row is not yet eof; it takes one more next(), which leaves the position
    // on row 6. That is why the loop sees the six rows and the field can still be read afterwards.
    while (!q.eof()) {
        seen << int(q.field(0).asInteger());
        q.next();
    }
    QCOMPARE(seen, (QList<int>{1, 2, 3, 4, 5, 6}));
    QCOMPARE(q.field(0).asInteger(), 6); // stays on the last row

    // last() reports eof at once, unlike reaching the same row with next().
    q.last();
    QVERIFY(q.eof());
    QCOMPARE(q.recNo(), 6);
    QCOMPARE(q.field(0).asInteger(), 6);
    // The end is not a position of its own, so one step back from it lands on row 5 and not on row
    // 6.
    q.prior();
    QVERIFY(!q.eof());
    QCOMPARE(q.field(0).asInteger(), 5);
    q.first();
    QVERIFY(q.bof());
    // Stepping back from the first row is no error and changes nothing.
    q.prior();
    QVERIFY(q.bof());
    QCOMPARE(q.field(0).asInteger(), 1);
    q.next();
    QVERIFY(!q.bof());
    QCOMPARE(q.field(0).asInteger(), 2);
    // Record numbers count from 1.
    q.setRecNo(4);
    QCOMPARE(q.field(0).asInteger(), 4);

    q.close();
    QVERIFY(!q.isActive());
    QVERIFY(q.eof());
    // A closed query answers eof() with true, but moving in it raises.
    QVERIFY_THROWS_EXCEPTION(DbError, q.next());
}

void DbLayerTest::emptyResult()
{
    Query q;
    q.setSql(QStringLiteral("select id, valor from vendas where id < 0"));
    // With no rows, both ends are reported together and the record number is 0. Fields still exist
    // and read as null, so code that prints a total from an empty result works without a special
    // case.
    q.open();
    QVERIFY(q.isEmpty());
    QVERIFY(q.eof());
    QVERIFY(q.bof());
    QCOMPARE(q.recNo(), 0);
    QVERIFY(q.field(1).isNull());
    QCOMPARE(q.field(1).asFloat(), 0.0);
    q.last();
    QVERIFY(q.eof());
    // Reading without a row is allowed, writing is not: there is no row to hold the value.
    QVERIFY_THROWS_EXCEPTION(DbError, q.field(0).setInteger(1));
}

void DbLayerTest::localFilterWalksOneDay()
{
    Query set;
    set.setSql(QStringLiteral("set datestyle = 'ISO, DMY'"));
    set.execSql();
    Query q;
    q.setSql(QStringLiteral("select id, data_faturamento, acumulado from vendas order by id"));
    q.open();
    q.setFiltered(false);
    q.setFilter(QStringLiteral("data_faturamento = '02/12/2026'"));
    QCOMPARE(q.recordCount(), 6); // not yet on
    // Switching the filter on puts the position on the first matching row: ids 3, 4 and 5 remain
    // and id 3 is current.
    q.setFiltered(true);
    QCOMPARE(q.recordCount(), 3);
    QCOMPARE(q.field(0).asInteger(), 3);
    q.last();
    QCOMPARE(q.field(0).asInteger(), 5);
    QCOMPARE(q.fieldByName(QStringLiteral("acumulado")).asDecimal(), QStringLiteral("6.06"));

    // The day's text comes from the field itself, as the report builds it.
    q.setFiltered(false);
    // first() and five steps lead to row 6, the only one on 3 December. The filter text built from
    // its date must therefore find exactly that row again.
    q.first();
    q.next();
    q.next();
    q.next();
    q.next();
    q.next();
    q.setFilter(QStringLiteral("data_faturamento = '") + q.fieldByName(QStringLiteral("data_faturamento")).asString()
                + QStringLiteral("'"));
    q.setFiltered(true);
    QCOMPARE(q.recordCount(), 1);
    QCOMPARE(q.field(0).asInteger(), 6);

    q.setFiltered(false);
    q.setFilter(QStringLiteral("data_faturamento = '25/12/2026'"));
    q.setFiltered(true);
    QVERIFY(q.isEmpty());
    QVERIFY(q.eof());
    // A filter that matches nothing behaves like an empty result: last() does not raise and the
    // fields read as null.
    q.last();
    QVERIFY(q.fieldByName(QStringLiteral("acumulado")).isNull());
    QCOMPARE(q.fieldByName(QStringLiteral("acumulado")).asFloat(), 0.0);

    // Switching the filter off brings back the six rows and starts at the first one.
    q.setFiltered(false);
    QCOMPARE(q.recordCount(), 6);
    QCOMPARE(q.field(0).asInteger(), 1);

    // A bad expression raises and names the fault.
    q.setFilter(QStringLiteral("coluna_x = '1'"));
    QVERIFY_THROWS_EXCEPTION(DbError, q.setFiltered(true));
}

void DbLayerTest::filterOnTimestampsAndOperators_data()
{
    QTest::addColumn<QString>("expr");
    QTest::addColumn<QList<int>>("ids");
    // A date without a time compares with a timestamp as midnight, so id 3 matches and the later
    // rows of the same day, 4 and 5, do not.
    QTest::newRow("timestamp at midnight") << "quando = '02/12/2026'" << QList<int>{3};
    QTest::newRow("timestamp with time") << "quando = '01/12/2026 17:30:00'" << QList<int>{2};
    // The upper limit is left out, which takes in a whole day whatever the time; the row on 3
    // December stays outside.
    QTest::newRow("date range") << "data_faturamento >= '02/12/2026' and data_faturamento < '03/12/2026'"
                                << QList<int>{3, 4, 5};
    // Id 3 holds exactly 5.05 and must not pass a strict comparison.
    QTest::newRow("number") << "valor > 5.05" << QList<int>{1, 2, 6};
    // The negated part lets ids 1 and 6 through and the other adds 4. Operators are accepted in
    // either case, and NOT covers the whole parenthesis.
    QTest::newRow("or, not, parentheses") << "not (id <> 1 and id <> 6) OR (id = 4)" << QList<int>{1, 4, 6};
    QTest::newRow("empty expression") << "" << QList<int>{1, 2, 3, 4, 5, 6};
}

void DbLayerTest::filterOnTimestampsAndOperators()
{
    QFETCH(QString, expr);
    QFETCH(QList<int>, ids);
    Query q;
    q.setSql(QStringLiteral("select id, data_faturamento, quando, valor from vendas order by id"));
    q.open();
    q.setFilter(expr);
    q.setFiltered(true);
    QList<int> seen;
    for (q.first(); !q.eof(); q.next())
        seen << int(q.field(0).asInteger());
    QCOMPARE(seen, ids);
}

void DbLayerTest::filterNestingIsLimited_data()
{
    // Nesting (parentheses and NOT) stops at 256 levels with an error instead
    // of running the stack out; long AND / OR chains are not nesting.
    QTest::addColumn<QString>("expr");
    QTest::addColumn<QList<int>>("ids"); // empty: the expression is refused
    auto parens = [](int n, const QString &inner) { return QString(n, u'(') + inner + QString(n, u')'); };
    auto nots = [](int n, const QString &inner) { return QStringLiteral("not ").repeated(n) + inner; };
    QTest::newRow("256 parentheses") << parens(256, QStringLiteral("id = 2")) << QList<int>{2};
    QTest::newRow("257 parentheses") << parens(257, QStringLiteral("id = 2")) << QList<int>{};
    QTest::newRow("256 nots") << nots(256, QStringLiteral("id = 2")) << QList<int>{2};
    QTest::newRow("257 nots") << nots(257, QStringLiteral("id = 2")) << QList<int>{};
    // 128 parentheses and 129 nots make 257 levels. Neither reaches the limit alone, so the two
    // must share one count.
    QTest::newRow("nots inside parentheses") << parens(128, nots(129, QStringLiteral("id = 2"))) << QList<int>{};
    QTest::newRow("100000 parentheses") << parens(100000, QStringLiteral("id = 2")) << QList<int>{};
    // The depth limit must strike first, at level 257, before the missing closing parentheses
    // could be reported.
    QTest::newRow("100000 open, never closed") << QString(100000, u'(') << QList<int>{};
    QTest::newRow("100000 nots") << nots(100000, QStringLiteral("id = 2")) << QList<int>{};
    // 100000 terms stand side by side on one level. Here the last term alone matches a row, and in
    // the next case the leading terms hold for the six rows, so a chain cut short would give
    // another result.
    QTest::newRow("100000 terms joined by or")
        << QStringLiteral("id = 0 or ").repeated(99999) + QStringLiteral("id = 3") << QList<int>{3};
    QTest::newRow("100000 terms joined by and")
        << QStringLiteral("id <> 0 and ").repeated(99999) + QStringLiteral("id = 4") << QList<int>{4};
}

void DbLayerTest::filterNestingIsLimited()
{
    QFETCH(QString, expr);
    QFETCH(QList<int>, ids);
    Query q;
    q.setSql(QStringLiteral("select id from vendas order by id"));
    q.open();
    q.setFilter(expr);
    if (ids.isEmpty()) {
        try {
            q.setFiltered(true);
            QFAIL("the expression was taken");
        } catch (const DbError &e) {
            // The message must name the limit; otherwise a syntax error would pass for the refusal
            // tested here.
            QVERIFY2(QString::fromUtf8(e.what()).contains(QStringLiteral("256 níveis")), e.what());
        }
        return;
    }
    q.setFiltered(true);
    QList<int> seen;
    for (q.first(); !q.eof(); q.next())
        seen << int(q.field(0).asInteger());
    QCOMPARE(seen, ids);
}

void DbLayerTest::cachedEditsStayLocal()
{
    Query q;
    q.setSql(QStringLiteral("select 0 as sel, id from vendas order by id"));
    q.open();
    // An edit goes to the current row, so the position is set before it. Rows 2, 5 and 6 are
    // touched.
    q.setRecNo(2);
    q.fieldByName(QStringLiteral("SEL")).setInteger(1);
    q.setRecNo(5);
    q.fieldByName(QStringLiteral("SEL")).setInteger(1);
    // The later edit replaces the earlier one, which takes row 5 out of the choice again.
    q.fieldByName(QStringLiteral("SEL")).setInteger(0);
    q.setRecNo(6);
    q.fieldByName(QStringLiteral("SEL")).setInteger(1);
    QList<int> chosen;
    for (q.first(); !q.eof(); q.next())
        if (q.fieldByName(QStringLiteral("sel")).asInteger() == 1)
            chosen << int(q.field(1).asInteger());
    QCOMPARE(chosen, (QList<int>{2, 6}));
    // A filter sees the edited values.
    q.setFilter(QStringLiteral("sel = 1"));
    q.setFiltered(true);
    QCOMPARE(q.recordCount(), 2);
    q.setFiltered(false);
    // Nothing reached the database: reopening starts clean.
    q.open();
    for (q.first(); !q.eof(); q.next())
        QCOMPARE(q.fieldByName(QStringLiteral("sel")).asInteger(), 0);
}

void DbLayerTest::manyRowsAndWideValues()
{
    Query q;
    // The contents follow from the row number, so a lost, repeated or shifted row shows up. The
    // text has g mod 50 characters, v is null for multiples of 7 and otherwise g hundredths, and
    // row 777 alone carries three million characters.
    q.setSql(QStringLiteral("select g as id, repeat('x', g % 50) as t, case when g % 7 = 0 then null else g * 0.01 end as v,"
                            " case when g = 777 then repeat('y', 3000000) end as grande"
                            " from generate_series(1, 60000) g order by g"));
    q.open();
    QCOMPARE(q.recordCount(), 60000);
    qint64 cents = 0;
    int nulls = 0;
    for (q.first(); !q.eof(); q.next()) {
        const int id = int(q.field(0).asInteger());
        QCOMPARE(q.field(1).asString().size(), id % 50);
        if (q.field(2).isNull())
            ++nulls;
        else
            cents += q.field(2).asCurrency() / 100;
        if (id == 777)
            QCOMPARE(q.field(3).asString().size(), 3000000);
        else if (id % 1000 == 0)
            QVERIFY(q.field(3).isNull());
    }
    // Integer division gives 8571, the number of multiples of 7 up to 60000.
    QCOMPARE(nulls, 60000 / 7);
    qint64 expected = 0;
    for (int g = 1; g <= 60000; ++g)
        if (g % 7)
            expected += g;
    QCOMPARE(cents, expected);
}

void DbLayerTest::opensByItselfOnceWithAfterConnect()
{
    int calls = 0;
    // The handler stays on the connection after this function returns but refers to its local
    // counter, so no login may happen on that connection later than that.
    m_conn->setAfterConnect([&](Connection &c) {
        ++calls;
        // Bound to the connection passed in, this query runs in the session being opened and does
        // not start the handler again; the count of 1 below shows it.
        Query q(c);
        q.setSql(QStringLiteral("set application_name = 'depois_de_conectar'"));
        q.execSql();
    });
    QVERIFY(!m_conn->isConnected());
    Query q;
    q.setSql(QStringLiteral("select current_setting('application_name')"));
    q.open();
    QCOMPARE(calls, 1);
    QCOMPARE(q.field(0).asString(), QStringLiteral("depois_de_conectar"));
    QVERIFY(m_conn->isConnected());
    QVERIFY(!m_conn->isAdopted());
    // The session is already there, so opening again neither logs in nor repeats the set-up.
    q.open();
    QCOMPARE(calls, 1);

    // A failing handler raises into the opener and closes the session it
    // opened; the next query logs in again.
    m_conn->close();
    int pid = 0;
    calls = 0;
    m_conn->setAfterConnect([&](Connection &c) {
        ++calls;
        // The process id is noted while the handle exists, because after the failure the test can
        // only ask the server whether that backend is still there.
        pid = PQbackendPID(c.handle());
        Query f(c);
        f.setSql(QStringLiteral("select 1/0"));
        f.open();
    });
    QVERIFY_THROWS_EXCEPTION(DbError, q.open());
    QVERIFY(!m_conn->isConnected());
    QVERIFY(pid > 0);
    const std::string alive = "select count(*) from pg_stat_activity where pid = " + std::to_string(pid);
    // The backend ends a little after the client has closed its side, so the check repeats for up
    // to 100 times 50 ms, five seconds.
    for (int i = 0; i < 100 && m_db->scalar(alive) != "0"; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    QCOMPARE(m_db->scalar(alive), std::string("0"));
    // The failure is not remembered: the next open logs in again and runs the handler a second
    // time, which fails too.
    QVERIFY_THROWS_EXCEPTION(DbError, q.open());
    QCOMPARE(calls, 2);
    QVERIFY(!m_conn->isConnected());
}

void DbLayerTest::firstOfARepeatedParameterCounts_data()
{
    // SERVER NAME twice: the one shown by paramValue() is the one the login
    // uses, whichever of the two is the good one.
    QTest::addColumn<bool>("goodFirst");
    QTest::newRow("good first") << true;
    QTest::newRow("good last") << false;
}

void DbLayerTest::firstOfARepeatedParameterCounts()
{
    QFETCH(bool, goodFirst);
    const QString good = QStringLiteral("SERVER NAME=") + QString::fromStdString(m_db->conninfo());
    // Other case and a space before the equals sign still make this the same parameter as SERVER
    // NAME, so the two entries do compete.
    const QString bad = QStringLiteral("server name =host=/nonexistent dbname=nada");
    m_conn->setParams(goodFirst ? QStringList{good, bad} : QStringList{bad, good});
    // Everything after the first equals sign is taken, since the connection string itself contains
    // more of them.
    QCOMPARE(m_conn->paramValue(QStringLiteral("SERVER NAME")),
             (goodFirst ? good : bad).section(u'=', 1));
    Query q;
    q.setSql(QStringLiteral("select current_database()"));
    if (goodFirst) {
        q.open();
        QCOMPARE(q.field(0).asString(), QString::fromStdString(m_db->name()));
    } else {
        // There is no falling back to the good entry: with the bad one first the login fails.
        QVERIFY_THROWS_EXCEPTION(DbError, q.open());
        QVERIFY(!m_conn->isConnected());
    }
}

void DbLayerTest::adoptionSkipsLoginAndLeavesHostUsable()
{
    // The test owns this handle to the end; adopting it lends it to the connection, and PQfinish
    // at the bottom is left to the test.
    PGconn *host = m_db->connect();
    PQclear(PQexec(host, "set application_name = 'hospedeiro'"));
    int calls = 0;
    m_conn->setAfterConnect([&](Connection &) { ++calls; });
    m_conn->adopt(host);
    QVERIFY(m_conn->isAdopted());
    Query q;
    q.setSql(QStringLiteral("select current_setting('application_name')"));
    q.open();
    QCOMPARE(q.field(0).asString(), QStringLiteral("hospedeiro"));
    // The handler belongs to sessions the connection opens itself. Running it on an adopted one
    // would change settings of the host.
    QCOMPARE(calls, 0);
    // Giving the handle back closes the queries on it but not the session, which must then still
    // take statements straight through libpq.
    m_conn->release();
    QVERIFY(!m_conn->isConnected());
    QVERIFY(!q.isActive());
    QCOMPARE(PQstatus(host), CONNECTION_OK);
    PGresult *r = PQexec(host, "select 41 + 1");
    QCOMPARE(PQresultStatus(r), PGRES_TUPLES_OK);
    QCOMPARE(QByteArray(PQgetvalue(r, 0, 0)), QByteArray("42"));
    PQclear(r);

    // A null handle adopts nothing: the next query logs in by itself.
    m_conn->adopt(nullptr);
    QVERIFY(!m_conn->isConnected());
    q.open();
    QCOMPARE(calls, 1);
    QVERIFY(!m_conn->isAdopted());

    // A handle that is no longer open is refused as a connection failure.
    PGconn *dead = PQconnectdb("dbname=banco_que_nao_existe");
    QVERIFY_THROWS_EXCEPTION(ConnectionLost, m_conn->adopt(dead));
    PQfinish(dead);
    QVERIFY(!m_conn->isAdopted());

    // Destroying the connection while adopted still leaves the host alone.
    m_conn->adopt(host);
    // The query q outlives its connection here as well and is destroyed at the end of the
    // function.
    m_conn.reset();
    r = PQexec(host, "select 1");
    QCOMPARE(PQresultStatus(r), PGRES_TUPLES_OK);
    PQclear(r);
    PQfinish(host);
}

void DbLayerTest::closeClosesQueries()
{
    Query a, b;
    a.setSql(QStringLiteral("select 1"));
    b.setSql(QStringLiteral("select 2"));
    a.open();
    b.open();
    // Closes the results but keeps the session, while close() further down ends both.
    m_conn->closeDataSets();
    QVERIFY(!a.isActive());
    QVERIFY(!b.isActive());
    QVERIFY(m_conn->isConnected());
    a.open();
    m_conn->close();
    QVERIFY(!a.isActive());
    QVERIFY(!m_conn->isConnected());
}

void DbLayerTest::failedLoginNeverShowsPassword()
{
    const QString secret = QStringLiteral("Segredo-9f8e7d");
    Connection c(QStringLiteral("Login_Ruim"));
    // One parameter per line, split at the first equals sign, so a value may contain more of them.
    // The final line break must not count as a fourth entry.
    c.setParamsText(QStringLiteral("SERVER NAME=dbname=banco_que_nao_existe\nUSER NAME=usuario_x\nPASSWORD=")
                    + secret + QStringLiteral("\n"));
    QCOMPARE(c.params().size(), 3);
    QCOMPARE(c.paramValue(QStringLiteral("user name")), QStringLiteral("usuario_x"));
    Query q(QStringLiteral("login_ruim"));
    q.setSql(QStringLiteral("select 1"));
    try {
        q.open();
        QFAIL("must raise");
    } catch (const ConnectionLost &e) {
        // A login that fails has state 08001, which sets it apart from 08006 for a session that
        // was lost later. Both are raised as ConnectionLost.
        QCOMPARE(e.sqlState(), QStringLiteral("08001"));
        QVERIFY(!e.message().isEmpty());
        // libpq may quote connection details in its messages, so the password is looked for in
        // each text the error exposes: message, what() and statement.
        QVERIFY(!e.message().contains(secret));
        QVERIFY(!QString::fromUtf8(e.what()).contains(secret));
        QVERIFY(!e.statement().contains(secret));
    }
    QVERIFY(!c.isConnected());
}

QTEST_GUILESS_MAIN(DbLayerTest)
namespace {

// Row g holds g itself, g mod 7 characters and half of g, so each value can be worked out from the
// position. With 0 as the upper end the series is empty.
const QString kSeries = QStringLiteral("select g, repeat('x', mod(g, 7)) as t, g * 0.5 as meio "
                                       "from generate_series(1, %1) g order by g");

} // namespace

// Rows arrive block by block: every row comes once and in order, the row
// after the current one is always known while more remain (what a report
// looking one row ahead needs), and no more than a block and a row behind
// the current one is held.
void DbLayerTest::forwardOnlyWalksEveryRowHoldingABlock_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("block");
    QTest::newRow("empty") << 0 << 10;
    QTest::newRow("one") << 1 << 10;
    // 9, 10 and 11 rows against a block of 10 cover the end of data just before, at and just after
    // a block boundary. 2503 rows end with a part block of three.
    QTest::newRow("one short of a block") << 9 << 10;
    QTest::newRow("exactly a block") << 10 << 10;
    QTest::newRow("a block and one") << 11 << 10;
    QTest::newRow("many blocks") << 2503 << 100;
    QTest::newRow("smallest block") << 7 << 2;
}

void DbLayerTest::forwardOnlyWalksEveryRowHoldingABlock()
{
    QFETCH(int, rows);
    QFETCH(int, block);
    Query q;
    q.setSql(kSeries.arg(rows));
    // The mode and the block size are chosen before opening, because they decide how the statement
    // is run.
    q.setForwardOnly(true, block);
    QVERIFY(q.forwardOnly());
    q.open();
    QCOMPARE(q.isEmpty(), rows == 0);
    QCOMPARE(q.eof(), rows == 0);
    QStringList names;
    // The names must be known even when no row arrives.
    for (const QString &n : q.fieldNames())
        names << n;
    QCOMPARE(names, (QStringList{QStringLiteral("g"), QStringLiteral("t"), QStringLiteral("meio")}));
    int expected = 1;
    while (!q.eof()) {
        QCOMPARE(q.recNo(), expected);
        QCOMPARE(int(q.field(0).asInteger()), expected);
        QCOMPARE(q.field(1).asString(), QString(expected % 7, QLatin1Char('x')));
        // The decimal keeps its scale, so row 2 reads 1.0, while asString drops such a zero.
        QCOMPARE(q.field(2).asDecimal(), QString::number(expected * 0.5, 'f', 1));
        // One beyond the current row is known while more remain...
        QCOMPARE(q.recordCount() > q.recNo(), expected < rows);
        QVERIFY(q.recordCount() <= rows);
        // ... and a row looked at ahead can be left again.
        if (expected < rows) {
            // Looking ahead at a block's end may fetch the next block. The row left behind must
            // survive that, or the step back would fail.
            q.setRecNo(expected + 1);
            QCOMPARE(int(q.field(0).asInteger()), expected + 1);
            q.setRecNo(expected);
            QCOMPARE(int(q.field(0).asInteger()), expected);
        }
        QVERIFY(q.recordCount() - q.recNo() <= block + 1);
        ++expected;
        q.next();
    }
    QCOMPARE(expected - 1, rows);
    if (rows > 0)
        QCOMPARE(int(q.field(0).asInteger()), rows); // stays on the last row
    // The walk is over: the session is out of the cursor's transaction.
    QCOMPARE(PQtransactionStatus(m_conn->handle()), PQTRANS_IDLE);
    q.close();
}

void DbLayerTest::forwardOnlyReadsBehindOnlyFromTheStart()
{
    Query q;
    q.setSql(kSeries.arg(500));
    q.setForwardOnly(true, 50);
    q.open();
    // 119 steps from row 1 lead to row 120.
    for (int i = 1; i < 120; ++i)
        q.next();
    QCOMPARE(q.field(0).asInteger(), 120);
    q.prior();
    QCOMPARE(q.field(0).asInteger(), 119);
    // Row 60 is 59 rows behind the current one, more than the block of 50 and one row that may be
    // held, so it is gone and asking for it raises.
    QVERIFY_THROWS_EXCEPTION(DbError, q.setRecNo(60));
    // A filter would have to look at rows that are no longer held or not yet read, so it is
    // refused.
    QVERIFY_THROWS_EXCEPTION(DbError, q.setFiltered(true));
    // Further on is read up to there; the first row reads the statement again.
    q.setRecNo(333);
    QCOMPARE(q.field(0).asInteger(), 333);
    q.first();
    QCOMPARE(q.recNo(), 1);
    QCOMPARE(q.field(0).asInteger(), 1);
    q.next();
    QCOMPARE(q.field(0).asInteger(), 2);
    q.last();
    // Once the end has been read, the record count is the real total.
    QCOMPARE(q.recNo(), 500);
    QCOMPARE(q.recordCount(), 500);
    QCOMPARE(q.field(0).asInteger(), 500);
    // A local filter is refused before opening too.
    Query f;
    f.setSql(QStringLiteral("select 1"));
    f.setFilter(QStringLiteral("x = 1"));
    // On a closed query the filter is stored without being evaluated, so the refusal comes from
    // setForwardOnly() itself, whichever of the two is set first.
    f.setFiltered(true);
    QVERIFY_THROWS_EXCEPTION(DbError, f.setForwardOnly(true));
}

// While the cursor is open, other statements run on the connection (the
// report's handlers open their own queries while the rows stream); what
// they write is committed once the rows run out.
void DbLayerTest::forwardOnlyLetsOtherStatementsRunAndCommits()
{
    // Emptied first, so that the counts below start from zero.
    m_db->exec("create table if not exists public.marcas (n int); delete from public.marcas;");
    Query q;
    q.setSql(kSeries.arg(300));
    q.setForwardOnly(true, 40);
    q.open();
    Query other;
    other.setSql(QStringLiteral("insert into marcas values (:n)"));
    Query sum;
    sum.setSql(QStringLiteral("select count(*) from marcas"));
    int n = 0;
    for (; !q.eof(); q.next()) {
        if (++n % 100 == 0) {
            other.paramByName(QStringLiteral("n")).setInteger(n);
            other.execSql();
            sum.open();
            // The query runs in the same transaction as the inserts and sees them before they are
            // committed: one row at n = 100, two at n = 200.
            QCOMPARE(sum.field(0).asInteger(), n / 100);
        }
    }
    QCOMPARE(n, 300);
    // Read through m_db, outside the session under test, where uncommitted rows would not show.
    // Finding the three values proves the commit.
    QCOMPARE(QString::fromStdString(m_db->scalar("select string_agg(n::text, ',' order by n) from public.marcas")),
             QStringLiteral("100,200,300"));

    // Closed before the end: the cursor's transaction is committed too.
    q.open();
    other.paramByName(QStringLiteral("n")).setInteger(400);
    other.execSql();
    // 300 rows do not fit in a block of 40, so the cursor and its transaction are still open after
    // open().
    QCOMPARE(PQtransactionStatus(m_conn->handle()), PQTRANS_INTRANS);
    q.close();
    QCOMPARE(PQtransactionStatus(m_conn->handle()), PQTRANS_IDLE);
    QCOMPARE(QString::fromStdString(m_db->scalar("select count(*) from public.marcas where n = 400")),
             QStringLiteral("1"));
}

void DbLayerTest::forwardOnlyAfterAFailedStatementRollsBack()
{
    Query q;
    q.setSql(kSeries.arg(300));
    q.setForwardOnly(true, 40);
    q.open();
    Query bad;
    bad.setSql(QStringLiteral("select 1 / 0"));
    // The failure happens inside the cursor's transaction, and PostgreSQL then refuses further
    // statements in it until it is rolled back.
    QVERIFY_THROWS_EXCEPTION(DataException, bad.open());
    // The rows held are still readable; the next block is not.
    QCOMPARE(q.field(0).asInteger(), 1);
    // Row 200 lies beyond the block already held and would need a fetch, which the failed
    // transaction no longer allows.
    QVERIFY_THROWS_EXCEPTION(DbError, q.setRecNo(200));
    // close() must end the failed transaction without raising; otherwise the next statement on
    // this connection would be refused as well.
    q.close();
    QCOMPARE(PQtransactionStatus(m_conn->handle()), PQTRANS_IDLE);
    Query good;
    good.setSql(QStringLiteral("select 7"));
    good.open();
    QCOMPARE(good.field(0).asInteger(), 7);
    // A statement that fails to declare leaves no transaction behind.
    Query wrong;
    wrong.setSql(QStringLiteral("select * from nao_existe"));
    wrong.setForwardOnly(true);
    QVERIFY_THROWS_EXCEPTION(DbError, wrong.open());
    QCOMPARE(PQtransactionStatus(m_conn->handle()), PQTRANS_IDLE);
}

namespace {

// Puts its own statement into q and closes it again, so a query passed in keeps neither its old
// text nor an open result. The expression becomes part of the statement text, so it must be fixed
// SQL and not a value.
QString sessionValue(Query &q, const char *expression)
{
    q.setSql(QStringLiteral("select %1").arg(QLatin1String(expression)));
    q.open();
    const QString v = q.field(0).asString();
    q.close();
    return v;
}

} // namespace

void DbLayerTest::localSettingsHoldForTheStatementAlone_data()
{
    QTest::addColumn<bool>("forwardOnly");
    QTest::newRow("whole") << false;
    QTest::newRow("forward-only") << true;
}

// A statement with settings runs in a read-only transaction of its own,
// under them; the session before and after is as it was, also when the
// statement or a setting fails.
void DbLayerTest::localSettingsHoldForTheStatementAlone()
{
    QFETCH(bool, forwardOnly);
    Query plain;
    const QString before = sessionValue(plain, "current_setting('work_mem')");
    // If the session already had this value, the comparisons below would prove nothing.
    QVERIFY(before != QLatin1String("77MB"));
    // Taken after sessionValue() has caused the login, so that there is a session to look at.
    PGconn *c = m_conn->handle();

    Query q;
    q.setSql(QStringLiteral("select current_setting('work_mem') as w, current_setting('transaction_read_only') as r, g "
                            "from generate_series(1, 5) g"));
    // Five rows in blocks of two keep the cursor open after open(), which the transaction check
    // needs.
    q.setForwardOnly(forwardOnly, 2);
    q.setLocalSettings({{QStringLiteral("work_mem"), QStringLiteral("77MB")}});
    q.open();
    QCOMPARE(q.fieldByName(QStringLiteral("w")).asString(), QStringLiteral("77MB"));
    QCOMPARE(q.fieldByName(QStringLiteral("r")).asString(), QStringLiteral("on"));
    // A whole result is already in memory when open() returns, so its transaction is over. A
    // forward-only one lasts until the rows run out or the query is closed.
    QCOMPARE(PQtransactionStatus(c), forwardOnly ? PQTRANS_INTRANS : PQTRANS_IDLE);
    int rows = 0;
    for (q.first(); !q.eof(); q.next())
        ++rows;
    QCOMPARE(rows, 5);
    q.close();
    QCOMPARE(PQtransactionStatus(c), PQTRANS_IDLE);
    QCOMPARE(sessionValue(plain, "current_setting('work_mem')"), before);

    // Nothing it runs may write (a cursor reads only a select).
    m_db->exec("create sequence if not exists public.lidos; select setval('public.lidos', 1, false);");
    Query w;
    // Advancing a sequence counts as a write, which a read-only transaction refuses with 25006. A
    // rollback does not undo nextval, so is_called still being false proves that it did not run.
    w.setSql(QStringLiteral("select nextval('public.lidos') as n"));
    w.setForwardOnly(forwardOnly, 2);
    w.setLocalSettings({{QStringLiteral("work_mem"), QStringLiteral("77MB")}});
    try {
        w.open();
        QFAIL("a write went through");
    } catch (const DbError &e) {
        QCOMPARE(e.sqlState(), QStringLiteral("25006"));
    }
    QCOMPARE(PQtransactionStatus(c), PQTRANS_IDLE);
    QCOMPARE(QString::fromStdString(m_db->scalar("select is_called from public.lidos")), QStringLiteral("f"));

    // A value the server refuses.
    q.setLocalSettings({{QStringLiteral("work_mem"), QStringLiteral("muito")}});
    QVERIFY_THROWS_EXCEPTION(DbError, q.open());
    QVERIFY(!q.isActive());
    QCOMPARE(PQtransactionStatus(c), PQTRANS_IDLE);
    QCOMPARE(sessionValue(plain, "current_setting('work_mem')"), before);
}

// Inside a transaction the caller began, the settings are left out: they
// would outlast the statement.
void DbLayerTest::localSettingsInsideTheCallersTransaction()
{
    Query plain;
    const QString before = sessionValue(plain, "current_setting('work_mem')");
    plain.setSql(QStringLiteral("BEGIN"));
    plain.execSql();
    Query q;
    q.setSql(QStringLiteral("select current_setting('work_mem') as w"));
    q.setLocalSettings({{QStringLiteral("work_mem"), QStringLiteral("77MB")}});
    q.open();
    QCOMPARE(q.field(0).asString(), before);
    // The caller's transaction must still be open: the statement may neither commit nor roll back
    // what it did not begin.
    QCOMPARE(PQtransactionStatus(m_conn->handle()), PQTRANS_INTRANS);
    plain.setSql(QStringLiteral("ROLLBACK"));
    plain.execSql();
}

void DbLayerTest::loginLikeTakesTheOtherSessionsLogin_data()
{
    QTest::addColumn<bool>("adopted");
    QTest::newRow("opened by itself") << false;
    QTest::newRow("adopted") << true;
}

// A second session of the same login beside another, whichever way that
// one became connected, with its own after-connect set-up.
void DbLayerTest::loginLikeTakesTheOtherSessionsLogin()
{
    QFETCH(bool, adopted);
    // These connections have no name, so the queries below are bound to them by reference.
    Connection other;
    PGconn *host = nullptr;
    if (adopted) {
        host = m_db->connect();
        other.adopt(host);
    } else {
        other.setParams({QStringLiteral("SERVER NAME=") + QString::fromStdString(m_db->conninfo())});
    }
    Connection side;
    // This notes whose login to use and opens nothing; the login comes with the first query on
    // side.
    side.setLoginLike(&other);
    int setUps = 0;
    side.setAfterConnect([&setUps](Connection &c) {
        ++setUps;
        Query q(c);
        q.setSql(QStringLiteral("set application_name = 'ao_lado'"));
        q.execSql();
    });
    QVERIFY(!side.isConnected());
    Query a(other), b(side);
    const QString who = QStringLiteral("concat_ws('|', session_user, current_database(), "
                                       "current_setting('application_name'))");
    // The query on side runs before the one on other. In the row without adoption, other has not
    // logged in yet, so its login must be usable before it has a session.
    const QString mine = sessionValue(b, qPrintable(who));
    QVERIFY(side.isConnected());
    QCOMPARE(setUps, 1);
    const QStringList theirs = sessionValue(a, qPrintable(who)).split(u'|');
    // User and database must agree; the third part, the application name, differs because the
    // set-up ran on side.
    QCOMPARE(mine.split(u'|').mid(0, 2), theirs.mid(0, 2));
    QCOMPARE(mine.split(u'|').at(2), QStringLiteral("ao_lado"));
    QVERIFY(PQbackendPID(side.handle()) != PQbackendPID(other.handle()));
    // Closed, it logs in the same way again.
    side.close();
    QCOMPARE(sessionValue(b, "session_user"), theirs.at(0));
    // The second login repeats the set-up as well, so a session opened again is prepared like the
    // first.
    QCOMPARE(setUps, 2);
    side.close();
    // Closed before PQfinish, so that other does not go on holding a handle that has been freed.
    other.close();
    if (host)
        PQfinish(host);
}

#include "dblayer_test.moc"
