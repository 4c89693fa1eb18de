#include "session/datamodule.h"

#include "session/db/dberror.h"
#include "session/db/query.h"
#include "session/qt_translations.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace ardel {

namespace {

TDataModule_Library *g_current = nullptr;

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
    DataModuleCreate(exeDir.isEmpty() ? QCoreApplication::applicationDirPath() : exeDir);
    g_current = this;
}

TDataModule_Library::~TDataModule_Library()
{
    if (g_current == this)
        g_current = nullptr;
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

void TDataModule_Library::Database1AfterConnect(db::Connection &sender)
{
    db::Query q(sender);
    // The password is bound, so it never appears in the statement text.
    q.setSql(QStringLiteral("SELECT ARDEL.SET_ROLE_ARDEL_USER(:senha)"));
    if (qEnvironmentVariableIsSet("ARDEL_ROLE_PASSWORD"))
        q.paramByName(QStringLiteral("senha")).setString(setting("ARDEL_ROLE_PASSWORD"));
    else
        q.paramByName(QStringLiteral("senha")).setNull();
    q.execSql();
    q.clearParams();

    q.setSql(QStringLiteral("CALL ARDEL.SET_NLS_PARAMETERS()"));
    q.execSql();

    bool ok = false;
    double empresa = sender.paramValue(QStringLiteral("DEFAULT COMPANY")).trimmed().toDouble(&ok);
    if (!ok)
        empresa = 1;
    q.setSql(QStringLiteral("CALL PKG_ARDEL.SET_EMPRESA(:empresa)"));
    q.paramByName(QStringLiteral("empresa")).setFloat(empresa);
    q.execSql();
}

void TDataModule_Library::SetEmpresa(double empresa)
{
    db::Query q;
    q.setSql(QStringLiteral("CALL PKG_ARDEL.SET_EMPRESA(:empresa)"));
    q.paramByName(QStringLiteral("empresa")).setFloat(empresa);
    q.execSql();
}

} // namespace ardel
