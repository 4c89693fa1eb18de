#include "session/datamodule.h"

#include "session/db/dberror.h"
#include "session/db/query.h"
#include "session/qt_translations.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <algorithm>

namespace ardel {

namespace {

TDataModule_Library *g_current = nullptr;
// The statement sessions alive, kept in step with SetEmpresa.
std::vector<StatementConnection *> g_statementConnections;

QString setting(const char *name)
{
    return qEnvironmentVariable(name);
}

} // namespace

TDataModule_Library::TDataModule_Library(QObject *owner, const QString &exeDir)
    : QObject(owner), siLangDispatcher_Main(new LangDispatcher(this))
{
    setObjectName(QStringLiteral("DataModule_Library"));
    // Qt's own texts follow the module's language.
    auto *qtTexts = new QtTranslations(this);
    qtTexts->apply(siLangDispatcher_Main->activeLanguage());
    connect(siLangDispatcher_Main, &LangDispatcher::languageChanged, qtTexts, &QtTranslations::apply);
    Database1.setParams(defaultParams());
    Database1.setAfterConnect([this](db::Connection &c) { Database1AfterConnect(c); });
    ReportDatabase.setAfterConnect([this](db::Connection &c) { ReportDatabaseAfterConnect(c); });
    setReportServer(setting("ARDEL_REPORT_SERVER"));
    DataModuleCreate(exeDir.isEmpty() ? QCoreApplication::applicationDirPath() : exeDir);
    g_current = this;
}

TDataModule_Library::~TDataModule_Library()
{
    if (g_current == this)
        g_current = nullptr;
    ReportDatabase.close();
    Database1.close();
}

TDataModule_Library *TDataModule_Library::current() { return g_current; }

QStringList TDataModule_Library::defaultParams()
{
    return {
        QStringLiteral("SERVER NAME=") + setting("ARDEL_DB_SERVER"),
        QStringLiteral("NET PROTOCOL=TNS"),
        QStringLiteral("OPEN MODE=READ/WRITE"),
        QStringLiteral("SCHEMA CACHE SIZE=8"),
        QStringLiteral("LANGDRIVER=BLLT1PT0"),
        QStringLiteral("SQLQRYMODE=SERVER"),
        QStringLiteral("SQLPASSTHRU MODE=SHARED AUTOCOMMIT"),
        QStringLiteral("SCHEMA CACHE TIME=-1"),
        QStringLiteral("MAX ROWS=-1"),
        QStringLiteral("BATCH COUNT=200"),
        QStringLiteral("ENABLE SCHEMA CACHE=FALSE"),
        QStringLiteral("SCHEMA CACHE DIR="),
        QStringLiteral("ENABLE BCD=FALSE"),
        QStringLiteral("ENABLE INTEGERS=FALSE"),
        QStringLiteral("LIST SYNONYMS=NONE"),
        QStringLiteral("ROWSET SIZE=20"),
        QStringLiteral("BLOBS TO CACHE=6144"),
        QStringLiteral("BLOB SIZE=8192"),
        QStringLiteral("USER NAME=") + setting("ARDEL_DB_USER"),
        QStringLiteral("PASSWORD=") + setting("ARDEL_DB_PASSWORD"),
        QStringLiteral("DEFAULT COMPANY=1"),
    };
}

QString TDataModule_Library::translationFileName(const QString &exeDir)
{
    QString dir = exeDir;
    if (!dir.endsWith(u'/'))
        dir += u'/';
    return dir + QStringLiteral("traducaodevexpress.ini");
}

void TDataModule_Library::DataModuleCreate(const QString &exeDir)
{
    const QString file = translationFileName(exeDir);
    if (!QFileInfo::exists(file))
        return;
    cxLocalizer.loadFromFile(file);
    cxLocalizer.setLanguageIndex(1);
    cxLocalizer.setActive(true);
}

namespace {

// Enables the role. The password is bound, so it never appears in the
// statement text; and a server that logs statements with their parameters
// would still write it down, so the call runs in a transaction of its own
// with the statement log turned off where the login may do that (superuser,
// or granted SET on those settings). Where it may not, the DBA's settings
// decide (hostdb/README.md).
// readWrite: the transaction is read-write whatever the session's default;
// a login without the membership needs it for the grant and revoke.
void enableRole(db::Query &q, bool readWrite = false)
{
    q.setSql(QStringLiteral("SELECT has_parameter_privilege('log_statement', 'SET') AS s, "
                            "has_parameter_privilege('log_min_duration_statement', 'SET') AS d, "
                            "has_parameter_privilege('log_min_duration_sample', 'SET') AS a, "
                            "has_parameter_privilege('log_parameter_max_length', 'SET') AS p, "
                            "has_parameter_privilege('log_min_error_statement', 'SET') AS e"));
    q.open();
    QStringList hide;
    if (q.fieldByName(QStringLiteral("s")).asBoolean())
        hide << QStringLiteral("SET LOCAL log_statement = 'none'");
    if (q.fieldByName(QStringLiteral("d")).asBoolean())
        hide << QStringLiteral("SET LOCAL log_min_duration_statement = -1");
    if (q.fieldByName(QStringLiteral("a")).asBoolean())
        hide << QStringLiteral("SET LOCAL log_min_duration_sample = -1");
    if (q.fieldByName(QStringLiteral("p")).asBoolean())
        hide << QStringLiteral("SET LOCAL log_parameter_max_length = 0");
    if (q.fieldByName(QStringLiteral("e")).asBoolean())
        hide << QStringLiteral("SET LOCAL log_min_error_statement = panic");
    q.close();
    // Anyone may keep the parameters out of the error log.
    hide << QStringLiteral("SET LOCAL log_parameter_max_length_on_error = 0");

    q.setSql(readWrite ? QStringLiteral("BEGIN READ WRITE") : QStringLiteral("BEGIN"));
    q.execSql();
    try {
        for (const QString &statement : hide) {
            q.setSql(statement);
            q.execSql();
        }
        q.setSql(QStringLiteral("SELECT ARDEL.SET_ROLE_ARDEL_USER(:senha)"));
        if (qEnvironmentVariableIsSet("ARDEL_ROLE_PASSWORD"))
            q.paramByName(QStringLiteral("senha")).setString(setting("ARDEL_ROLE_PASSWORD"));
        else
            q.paramByName(QStringLiteral("senha")).setNull();
        q.execSql();
        q.clearParams();
        q.setSql(QStringLiteral("COMMIT"));
        q.execSql();
    } catch (...) {
        q.clearParams();
        try {
            q.setSql(QStringLiteral("ROLLBACK"));
            q.execSql();
        } catch (...) {
            // The first failure is the one to report.
        }
        throw;
    }
}

void setEmpresa(db::Query &q, double empresa)
{
    q.setSql(QStringLiteral("CALL PKG_ARDEL.SET_EMPRESA(:empresa)"));
    q.paramByName(QStringLiteral("empresa")).setFloat(empresa);
    q.execSql();
}

} // namespace

void TDataModule_Library::Database1AfterConnect(db::Connection &sender)
{
    db::Query q(sender);
    enableRole(q);

    q.setSql(QStringLiteral("CALL ARDEL.SET_NLS_PARAMETERS()"));
    q.execSql();

    bool ok = false;
    double empresa = sender.paramValue(QStringLiteral("DEFAULT COMPANY")).trimmed().toDouble(&ok);
    if (!ok)
        empresa = 1;
    setEmpresa(q, empresa);
}

void TDataModule_Library::setReportServer(const QString &server)
{
    ReportDatabase.close();
    ReportDatabase.setParams(server.trimmed().isEmpty()
                                 ? QStringList()
                                 : QStringList{QStringLiteral("SERVER NAME=") + server.trimmed(),
                                               QStringLiteral("USER NAME=") + setting("ARDEL_DB_USER"),
                                               QStringLiteral("PASSWORD=") + setting("ARDEL_DB_PASSWORD")});
}

QString TDataModule_Library::reportDatabaseName() const
{
    return ReportDatabase.paramValue(QStringLiteral("SERVER NAME")).isEmpty() ? Database1.databaseName()
                                                                              : ReportDatabase.databaseName();
}

namespace {

// A session that only reads, set up as the ERP's: its role, date style and
// the company of source (when connected; else 1).
void readOnlySetUp(db::Connection &sender, db::Connection *source)
{
    db::Query q(sender);
    // Before anything else: nothing this connection runs may write.
    q.setSql(QStringLiteral("SET default_transaction_read_only = on"));
    q.execSql();
    // A read-only server cannot grant the role for the session: the login
    // must hold it already there.
    q.setSql(QStringLiteral("SELECT pg_is_in_recovery() AS r, pg_has_role(session_user, 'ardel_user', 'MEMBER') AS m, "
                            "session_user AS u"));
    q.open();
    const bool standby = q.fieldByName(QStringLiteral("r")).asBoolean();
    const bool member = q.fieldByName(QStringLiteral("m")).asBoolean();
    const QString user = q.fieldByName(QStringLiteral("u")).asString();
    q.close();
    if (standby && !member)
        throw db::DbError(QStringLiteral("O servidor de relatórios é somente leitura: o usuário %1 precisa ser membro "
                                         "do papel ARDEL_USER nele (GRANT ardel_user TO %1 no servidor principal).")
                              .arg(user));
    // The companies a login may see follow the login: the statements must
    // run as the ERP session's own, at its current company.
    double empresa = 1;
    if (source) {
        db::Query e(*source);
        e.setSql(QStringLiteral("SELECT session_user AS u, PKG_ARDEL.GET_EMPRESA() AS empresa"));
        e.open();
        const QString erpUser = e.fieldByName(QStringLiteral("u")).asString();
        if (erpUser != user)
            throw db::DbError(QStringLiteral("O servidor de relatórios deve ser acessado pelo usuário da sessão do ERP "
                                             "(%1), não por %2.")
                                  .arg(erpUser, user));
        if (!e.fieldByName(QStringLiteral("empresa")).isNull())
            empresa = e.fieldByName(QStringLiteral("empresa")).asFloat();
    }
    // On a primary a login without the membership gets it by a grant and
    // revoke within the role call's own transaction: the one write this
    // session makes.
    enableRole(q, !standby && !member);

    q.setSql(QStringLiteral("CALL ARDEL.SET_NLS_PARAMETERS()"));
    q.execSql();
    setEmpresa(q, empresa);
}

} // namespace

void TDataModule_Library::ReportDatabaseAfterConnect(db::Connection &sender)
{
    readOnlySetUp(sender, Database1.isConnected() ? &Database1 : nullptr);
}

void TDataModule_Library::SetEmpresa(double empresa)
{
    db::Query q;
    setEmpresa(q, empresa);
    if (ReportDatabase.isConnected()) {
        db::Query r(ReportDatabase);
        setEmpresa(r, empresa);
    }
    for (StatementConnection *c : g_statementConnections) {
        if (c->isConnected()) {
            db::Query r(*c);
            setEmpresa(r, empresa);
        }
    }
}

QString reportDatabaseName()
{
    const TDataModule_Library *m = TDataModule_Library::current();
    return m ? m->reportDatabaseName() : QStringLiteral("Data_Base");
}

StatementConnection::StatementConnection(db::Connection &mirror)
{
    setLoginLike(&mirror);
    // The mirror's company as it is when this one logs in; SetEmpresa
    // keeps it in step afterwards.
    setAfterConnect([&mirror](db::Connection &c) { readOnlySetUp(c, &mirror); });
    g_statementConnections.push_back(this);
}

StatementConnection::~StatementConnection()
{
    close();
    std::erase(g_statementConnections, this);
}

std::unique_ptr<StatementConnection> statementConnection(const QString &databaseName)
{
    if (!TDataModule_Library::current())
        return nullptr;
    db::Connection *mirror = db::findConnection(databaseName);
    if (!mirror)
        return nullptr;
    return std::make_unique<StatementConnection>(*mirror);
}

} // namespace ardel
