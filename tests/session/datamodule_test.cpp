/*
 * Tests the data module against scratch PostgreSQL databases: opening on first use, the role,
 * language and company steps that follow the login, and how its connection is adopted and
 * released. The set-up steps write to a trace table, which the tests read back over separate
 * connections to see which steps ran, in what order and as which user. Other tests read the server
 * log for the role password, or check the translation file and the language dispatcher. A new
 * module is built before each test function and destroyed after it, while the main scratch
 * database and its trace table serve the whole run.
 */
#include "session/datamodule.h"
#include "session/db/dberror.h"
#include "session/db/query.h"

#include "tests/support/scratchdb.h"
#include "tests/support/serverlog.h"

#include <libpq-fe.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>

using namespace ardel;

namespace {

// Restores an environment variable when the test ends.
class EnvGuard
{
public:
    // The name is kept as a pointer, so it must outlive the guard; string literals do. m_set is
    // needed because qgetenv gives an empty value both for an unset variable and for an empty one.
    explicit EnvGuard(const char *name) : m_name(name), m_set(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name)) {}
    ~EnvGuard()
    {
        if (m_set)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char *m_name;
    bool m_set;
    QByteArray m_old;
};

// Runs the SQL on a fresh connection, apart from the module's, and joins the cells of a row with a
// bar, as in "nls|ardel_user". libpq returns an empty string for SQL null, so callers use coalesce
// where a null must show. A query that fails has no tuples and gives an empty list.
QStringList rows(const testsupport::ScratchDb &db, const char *sql)
{
    PGconn *c = db.connect();
    PGresult *r = PQexec(c, sql);
    QStringList out;
    for (int i = 0; i < PQntuples(r); ++i) {
        QStringList cells;
        for (int j = 0; j < PQnfields(r); ++j)
            cells << QString::fromUtf8(PQgetvalue(r, i, j));
        out << cells.join(u'|');
    }
    PQclear(r);
    PQfinish(c);
    return out;
}

} // namespace

class DataModuleTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void currentInstanceAndDefaults();
    void opensByItselfWithTheThreeSteps_data();
    void opensByItselfWithTheThreeSteps();
    void refusedRolePasswordRaisesWithoutShowingIt();
    void rolePasswordStaysOutOfTheServerLog_data();
    void rolePasswordStaysOutOfTheServerLog();
    void adoptionRunsNoStepAndReleaseKeepsHost();
    void setEmpresaSwitchesTheCompany();
    void translationFile_data();
    void translationFile();
    void unreadableTranslationFileRaises();
    void languageDispatcherBelongsToTheModule();
    void printedConventionsFollowTheLanguage_data();
    void printedConventionsFollowTheLanguage();

private:
    // Lives for the whole run; init() empties its trace table between tests.
    std::unique_ptr<testsupport::ScratchDb> m_db;
    // Rebuilt by init(). Tests that need another directory, or that check destruction, reset it
    // themselves, and cleanup() copes with a null pointer.
    std::unique_ptr<TDataModule_Library> m_dm;
    // An empty directory, so the default module finds no translation file in it.
    QTemporaryDir m_noIni;
};

void DataModuleTest::initTestCase()
{
    // A failure here makes Qt Test skip the test functions, which is clearer than a refused login
    // in each of them.
    QVERIFY2(qEnvironmentVariableIsSet("ARDEL_ROLE_PASSWORD"), "the test command sets the role password");
    // The procedures run with the rights of their caller, which by then is ardel_user, hence the
    // grants to public on the table and its sequence. The identity column n records the order of
    // the steps. The false passed to set_config makes a value last for the session instead of the
    // transaction.
    m_db = std::make_unique<testsupport::ScratchDb>();
    // Each set-up step leaves a trace of who ran it and what it saw.
    m_db->exec(R"SQL(
create table public.passos (n bigint generated always as identity, passo text, usuario text, sessao text,
                            datestyle text, valor text);
grant select, insert on public.passos to public;
grant usage on all sequences in schema public to public;
create or replace procedure ardel.set_nls_parameters() language plpgsql as $$
begin
    insert into public.passos (passo, usuario, sessao) values ('nls', current_user, session_user);
    perform set_config('datestyle', 'ISO, DMY', false);
end $$;
create or replace procedure pkg_ardel.set_empresa(p_empresa numeric) language plpgsql as $$
begin
    insert into public.passos (passo, usuario, sessao, datestyle, valor)
    values ('empresa', current_user, session_user, current_setting('datestyle'), p_empresa::text);
    perform set_config('ardel.empresa', coalesce(p_empresa::text, ''), false);
end $$;
)SQL");
}

void DataModuleTest::init()
{
    m_db->exec("truncate public.passos");
    m_dm = std::make_unique<TDataModule_Library>(nullptr, m_noIni.path());
}

void DataModuleTest::cleanup() { m_dm.reset(); }

void DataModuleTest::currentInstanceAndDefaults()
{
    QCOMPARE(TDataModule_Library::current(), m_dm.get());
    // The connection can be found by name as soon as the module exists, before anything has opened
    // it.
    QCOMPARE(db::findConnection(QStringLiteral("DATA_BASE")), &m_dm->Database1);
    QVERIFY(!m_dm->Database1.isConnected());
    QCOMPARE(m_dm->Database1.paramValue(QStringLiteral("DEFAULT COMPANY")), QStringLiteral("1"));
    QCOMPARE(m_dm->Database1.paramValue(QStringLiteral("SQLPASSTHRU MODE")), QStringLiteral("SHARED AUTOCOMMIT"));
    // An exact count, so adding or dropping a default parameter means changing this number.
    QCOMPARE(m_dm->Database1.params().size(), 21);
    QCOMPARE(m_dm->objectName(), QStringLiteral("DataModule_Library"));
    m_dm.reset();
    QVERIFY(!TDataModule_Library::current());
    // Destroying the module must also take its connection out of the lookup, or callers would get
    // a dangling pointer.
    QVERIFY(!db::findConnection(QStringLiteral("Data_Base")));
}

void DataModuleTest::opensByItselfWithTheThreeSteps_data()
{
    QTest::addColumn<QString>("company");
    QTest::addColumn<QString>("expected");
    QTest::newRow("12") << "DEFAULT COMPANY=12" << "12";
    QTest::newRow("abc gives 1") << "DEFAULT COMPANY=abc" << "1";
    QTest::newRow("missing gives 1") << "" << "1";
    QTest::newRow("empty gives 1") << "DEFAULT COMPANY=" << "1";
}

// The second trace row proves the order: it sees the date style "ISO, DMY" that the nls step has
// just set. With DEFAULT COMPANY=12 it reads "empresa|ardel_user|ardel_demo|ISO, DMY|12"; with
// abc, an empty value or no parameter it ends in 1.
void DataModuleTest::opensByItselfWithTheThreeSteps()
{
    QFETCH(QString, company);
    QFETCH(QString, expected);
    QStringList params{QStringLiteral("SERVER NAME=") + QString::fromStdString(m_db->conninfo()),
                       QStringLiteral("USER NAME=ardel_demo"), QStringLiteral("LANGUAGE=1")};
    // The "missing" row leaves the parameter out altogether, while the "empty" row passes it with
    // nothing after the equals sign.
    if (!company.isEmpty())
        params << company;
    m_dm->Database1.setParams(params);

    // Nothing opens the connection explicitly; opening the query does it.
    db::Query q;
    q.setSql(QStringLiteral("select session_user as s, current_user as u, pkg_ardel.get_empresa() as e"));
    q.open();
    QCOMPARE(q.fieldByName(QStringLiteral("s")).asString(), QStringLiteral("ardel_demo"));
    // session_user stays the login while current_user is the role, so both must be read to see
    // that the role step ran.
    QCOMPARE(q.fieldByName(QStringLiteral("u")).asString(), QStringLiteral("ardel_user"));
    QCOMPARE(q.fieldByName(QStringLiteral("e")).asString(), expected);

    // Role before the language settings, both before the company.
    QCOMPARE(rows(*m_db, "select passo, usuario, sessao, coalesce(datestyle, '-'), coalesce(valor, '-')"
                         " from public.passos order by n"),
             (QStringList{QStringLiteral("nls|ardel_user|ardel_demo|-|-"),
                          QStringLiteral("empresa|ardel_user|ardel_demo|ISO, DMY|") + expected}));
    // Once per opening.
    q.open();
    // Still one row for each of the two steps: a second query on an open connection must not
    // repeat them.
    QCOMPARE(rows(*m_db, "select count(*) from public.passos"), QStringList{QStringLiteral("2")});
}

// When the role step is refused, the opening as a whole must fail, the error must not carry the
// password in its message, statement or what() text, and the connection must end up closed.
void DataModuleTest::refusedRolePasswordRaisesWithoutShowingIt()
{
    EnvGuard guard("ARDEL_ROLE_PASSWORD");
    const QByteArray wrong = "SENHAERRADA123QX";
    qputenv("ARDEL_ROLE_PASSWORD", wrong);
    m_dm->Database1.setParams({QStringLiteral("SERVER NAME=") + QString::fromStdString(m_db->conninfo()),
                               QStringLiteral("USER NAME=ardel_demo")});
    db::Query q;
    q.setSql(QStringLiteral("select 1"));
    try {
        q.open();
        QFAIL("a refused role password must raise");
    } catch (const db::DbError &e) {
        QVERIFY(!e.message().contains(QString::fromLatin1(wrong)));
        QVERIFY(!e.statement().contains(QString::fromLatin1(wrong)));
        QVERIFY(!QByteArray(e.what()).contains(wrong));
        // 28P01 is PostgreSQL's code for an invalid password, so an unrelated failure, such as an
        // unreachable server, does not pass for the refusal.
        QCOMPARE(e.sqlState(), QStringLiteral("28P01"));
    }
    // Closed: no session of the login is left without the role, and the
    // later steps never ran.
    QVERIFY(!m_dm->Database1.isConnected());
    QCOMPARE(rows(*m_db, "select count(*) from public.passos"), QStringList{QStringLiteral("0")});
    const char *left = "select count(*) from pg_stat_activity where usename = 'ardel_demo' "
                       "and datname = current_database()";
    // The server ends a session a little after the client has gone, so this polls up to 100 times
    // with 50 ms between tries, about 5 seconds, before the final comparison.
    for (int i = 0; i < 100 && rows(*m_db, left) != QStringList{QStringLiteral("0")}; ++i)
        QTest::qWait(50);
    QCOMPARE(rows(*m_db, left), QStringList{QStringLiteral("0")});
    // The next query tries again and is refused again.
    q.setSql(QStringLiteral("select current_user"));
    QVERIFY_THROWS_EXCEPTION(db::DbError, q.open());
    QVERIFY(!m_dm->Database1.isConnected());
}

void DataModuleTest::rolePasswordStaysOutOfTheServerLog_data()
{
    // The database logs every statement with its parameters; what the DBA
    // set for the login decides whether the call shows at all.
    QTest::addColumn<QString>("login"); // empty: the test command's superuser
    QTest::addColumn<QString>("dba");   // {db} is the database
    QTest::addColumn<bool>("right");
    // Whether a log line of the module's session must name the role call. It is compared where the
    // password is right, since that is when a session stays open to take a process id from.
    QTest::addColumn<bool>("callLogged");
    // SET on a parameter lets an ordinary login change it for its own session, as a superuser can.
    // The call is then expected to be absent from the log.
    const QString grant = "grant set on parameter log_statement, log_min_duration_statement, log_min_duration_sample, "
                          "log_parameter_max_length, log_min_error_statement to ardel_demo";
    // Here the login cannot switch the logging off, so the call does show, but a maximum length of
    // 0 keeps parameter values out of the line.
    const QString roleSetting = "alter role ardel_demo in database {db} set log_parameter_max_length = 0";
    QTest::newRow("superuser") << "" << "" << true << false;
    QTest::newRow("superuser, wrong password") << "" << "" << false << false;
    QTest::newRow("login granted the log settings") << "ardel_demo" << grant << true << false;
    QTest::newRow("login granted the log settings, wrong password") << "ardel_demo" << grant << false << false;
    QTest::newRow("login without parameters in its log") << "ardel_demo" << roleSetting << true << true;
    QTest::newRow("login without parameters in its log, wrong password")
        << "ardel_demo" << roleSetting << false << true;
}

// Uses a scratch database of its own, since it changes the stored role password and the logging
// settings. It opens the module's connection with a right or wrong password, then searches the new
// log text for both passwords and for the role call.
void DataModuleTest::rolePasswordStaysOutOfTheServerLog()
{
    QFETCH(QString, login);
    QFETCH(QString, dba);
    QFETCH(bool, right);
    QFETCH(bool, callLogged);
    testsupport::ScratchDb db;
    // Process id and time make the strings unique to this row, so text left in the log by other
    // runs cannot match.
    const std::string tag = std::to_string(QCoreApplication::applicationPid()) + "X" +
                            std::to_string(QDateTime::currentMSecsSinceEpoch());
    const std::string secret = "SEGREDOCERTO" + tag, wrong = "SEGREDOERRADO" + tag;
    const std::string revoke = "revoke set on parameter log_statement, log_min_duration_statement, "
                               "log_min_duration_sample, log_parameter_max_length, log_min_error_statement "
                               "from ardel_demo";
    // This statement contains the password itself, so it has to run before statement logging is
    // switched on below. Cost 4 is the lowest bcrypt allows and keeps the test quick.
    db.exec("update ardel.papel_senha set hash = crypt('" + secret + "', gen_salt('bf', 4))");
    if (!dba.isEmpty())
        db.exec(QString(dba).replace("{db}", QString::fromStdString(db.name())).toStdString());
    // Parameter grants belong to the whole server and would survive the scratch database. The
    // destructor also runs when a failed check returns early, and being declared after db it runs
    // while db still exists. It swallows exceptions because one leaving a destructor would end the
    // process.
    struct Revoke
    {
        const testsupport::ScratchDb &db;
        std::string sql;
        ~Revoke() { try { db.exec(sql); } catch (...) { } }
    } revokeAfter{db, revoke};
    // A database setting applies to sessions started afterwards, so this must come before the
    // module connects.
    db.exec("alter database " + db.name() + " set log_statement = 'all'");

    testsupport::ServerLog log;
    QVERIFY2(log.exists(), log.path().c_str());
    EnvGuard guard("ARDEL_ROLE_PASSWORD");
    qputenv("ARDEL_ROLE_PASSWORD", QByteArray::fromStdString(right ? secret : wrong));
    m_dm->Database1.setParams({QStringLiteral("SERVER NAME=") + QString::fromStdString(db.conninfo()),
                               QStringLiteral("USER NAME=") + login});
    db::Query q;
    q.setSql(QStringLiteral("select current_user"));
    // Stays 0 when the opening is refused, which skips the search for the session's own lines.
    int pid = 0;
    if (right) {
        q.open();
        QCOMPARE(q.field(0).asString(), QStringLiteral("ardel_user"));
        pid = PQbackendPID(m_dm->Database1.handle());
    } else {
        QVERIFY_THROWS_EXCEPTION(db::DbError, q.open());
    }
    // The log does record this database's statements.
    const std::string marker = "marcador" + tag;
    db.scalar("select '" + marker + "'");
    const std::string text = log.added();
    // Without this the two absence checks below would also pass on a log that records nothing.
    QVERIFY2(text.find(marker) != std::string::npos, "statements are not being logged");
    QVERIFY(text.find(secret) == std::string::npos);
    QVERIFY(text.find(wrong) == std::string::npos);
    if (pid) {
        // Lines of the module's session: log_line_prefix shows "[pid]".
        bool found = false;
        const std::string mine = "[" + std::to_string(pid) + "]";
        std::size_t at = 0;
        while (at < text.size()) {
            // The last line may lack a newline; find then returns npos, and min cuts it to the
            // text size. For "ab\ncd" the lines are 0 to 2 and 3 to 5, after which at is 6 and the
            // loop ends.
            const std::size_t end = std::min(text.find('\n', at), text.size());
            const std::string line = text.substr(at, end - at);
            if (line.find(mine) != std::string::npos && line.find("SET_ROLE_ARDEL_USER") != std::string::npos)
                found = true;
            at = end + 1;
        }
        QCOMPARE(found, callLogged);
    }
    // db is local and goes before cleanup() destroys the module, so the session on it is ended
    // here.
    m_dm->Database1.close();
}

// An adopted connection keeps the user and company it came with: still postgres, with a null
// company and an empty trace table. The host stays its owner throughout and finishes it at the
// end.
void DataModuleTest::adoptionRunsNoStepAndReleaseKeepsHost()
{
    PGconn *host = m_db->connect();
    m_dm->Database1.adopt(host);
    db::Query q;
    q.setSql(QStringLiteral("select current_user, pkg_ardel.get_empresa()"));
    q.open();
    QCOMPARE(q.field(0).asString(), QStringLiteral("postgres"));
    QVERIFY(q.field(1).isNull());
    m_dm->Database1.close();
    QVERIFY(!q.isActive());
    QCOMPARE(rows(*m_db, "select count(*) from public.passos"), QStringList{QStringLiteral("0")});
    // A real round trip to the server shows that close() left the host's connection usable.
    PGresult *r = PQexec(host, "select 1");
    QCOMPARE(PQresultStatus(r), PGRES_TUPLES_OK);
    PQclear(r);
    // Destroying the module only releases the handle as well.
    m_dm->Database1.adopt(host);
    m_dm.reset();
    QCOMPARE(PQstatus(host), CONNECTION_OK);
    // PQstatus reports just what the client side knows, so a query confirms that the session is
    // alive.
    r = PQexec(host, "select 1");
    QCOMPARE(PQresultStatus(r), PGRES_TUPLES_OK);
    PQclear(r);
    PQfinish(host);
}

void DataModuleTest::setEmpresaSwitchesTheCompany()
{
    PGconn *host = m_db->connect();
    m_dm->Database1.adopt(host);
    // Adoption sets no company, and 33 differs from the default of 1, so the value read back can
    // come from this call alone.
    m_dm->SetEmpresa(33);
    db::Query q;
    q.setSql(QStringLiteral("select pkg_ardel.get_empresa()"));
    q.open();
    QCOMPARE(q.field(0).asInteger(), 33);
    m_dm->Database1.close();
    PQfinish(host);
}

void DataModuleTest::translationFile_data()
{
    QTest::addColumn<QString>("content"); // "" = no file
    QTest::addColumn<bool>("active");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("today");
    // Index -1 means no language is selected, and text() then returns the caller's fallback.
    QTest::newRow("no file") << QString() << false << -1 << "fallback";
    // The index counts sections from 0, so 1 picks Espanol and Today reads "Hoy".
    QTest::newRow("second language")
        << "; traducao\n[Portugues]\nToday=Hoje\n\n[Espanol]\nToday=Hoy\nCancel=Cancelar\n" << true << 1 << "Hoy";
    // With one section, index 1 does not exist and the index drops to 0.
    QTest::newRow("single language lowered to it") << "[Portugues]\nToday=Hoje\n" << true << 0 << "Hoje";
    // The file is there, so the localizer is active, yet it holds no section to select.
    QTest::newRow("no language") << "; nothing\n" << true << -1 << "fallback";
}

void DataModuleTest::translationFile()
{
    QFETCH(QString, content);
    QFETCH(bool, active);
    QFETCH(int, index);
    QFETCH(QString, today);
    // The module from init() goes first, so that two modules never exist side by side.
    m_dm.reset();
    QTemporaryDir dir;
    // A null content means no file; the block also closes f, which writes its data out before the
    // module reads it.
    if (!content.isNull()) {
        QFile f(dir.filePath(QStringLiteral("traducaodevexpress.ini")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content.toUtf8());
    }
    m_dm = std::make_unique<TDataModule_Library>(nullptr, dir.path());
    QCOMPARE(m_dm->cxLocalizer.isActive(), active);
    QCOMPARE(m_dm->cxLocalizer.languageIndex(), index);
    QCOMPARE(m_dm->cxLocalizer.text(QStringLiteral("Today"), QStringLiteral("fallback")), today);
    if (active)
        QCOMPARE(m_dm->cxLocalizer.fileName(), dir.filePath(QStringLiteral("traducaodevexpress.ini")));
}

void DataModuleTest::unreadableTranslationFileRaises()
{
    // With the earlier module gone, a null current() at the end shows that the failed constructor
    // left no pointer to itself behind.
    m_dm.reset();
    QTemporaryDir dir;
    // Exists, but is no readable file.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("traducaodevexpress.ini")));
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, TDataModule_Library(nullptr, dir.path()));
    QVERIFY(!TDataModule_Library::current());
}

void DataModuleTest::languageDispatcherBelongsToTheModule()
{
    LangDispatcher *d = m_dm->siLangDispatcher_Main;
    // As a QObject child, the dispatcher is deleted along with the module.
    QCOMPARE(d->parent(), m_dm.get());
    QCOMPARE(d->objectName(), QStringLiteral("siLangDispatcher_Main"));
    QCOMPARE(d->activeLanguage(), 1);
    QSignalSpy spy(d, &LangDispatcher::languageChanged);
    d->setActiveLanguage(3);
    QCOMPARE(spy.size(), 1);
    QCOMPARE(d->languageName(), QStringLiteral("English"));
}

// How a page prints numbers and dates in each language, whatever the
// process's locale; a language the host cannot name prints as the first.
void DataModuleTest::printedConventionsFollowTheLanguage_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("number"); // -1234567.5 with grouping, two decimals
    QTest::addColumn<QString>("day");    // Saturday
    QTest::newRow("Portuguese") << 1 << "-1.234.567,50" << "sábado";
    QTest::newRow("Spanish") << 2 << "-1.234.567,50" << "sábado";
    QTest::newRow("English") << 3 << "-1,234,567.50" << "Saturday";
    QTest::newRow("none given") << 0 << "-1.234.567,50" << "sábado";
    QTest::newRow("out of range") << 4 << "-1.234.567,50" << "sábado";
}

void DataModuleTest::printedConventionsFollowTheLanguage()
{
    QFETCH(int, language);
    QFETCH(QString, number);
    QFETCH(QString, day);
    // A default-constructed QLocale holds the current default, kept here to be put back at the
    // end.
    const QLocale before;
    // The default is set to conventions that differ from the expected ones. If English fell back
    // on it, the number would come out as -1.234.567,50 instead of -1,234,567.50.
    QLocale::setDefault(language == 3 ? QLocale(QLocale::German) : QLocale(QLocale::English));
    const QLocale l = LangDispatcher::locale(language);
    QCOMPARE(l.toString(-1234567.5, 'f', 2), number);
    // Qt counts weekdays from Monday as 1, so 6 is Saturday.
    QCOMPARE(l.dayName(6), day);
    LangDispatcher *d = m_dm->siLangDispatcher_Main;
    d->setActiveLanguage(language);
    // For 0 and 4 just the static locale() is checked; what the dispatcher itself holds then is
    // left open.
    if (language >= 1 && language <= 3)
        QCOMPARE(d->locale(), l);
    QLocale::setDefault(before);
}

QTEST_GUILESS_MAIN(DataModuleTest)
#include "datamodule_test.moc"
