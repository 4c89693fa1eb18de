#pragma once

#include "session/db/connection.h"
#include "session/lang_dispatcher.h"
#include "session/localizer.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

namespace ardel {

// The shared data module: the connection "Data_Base" every query names, the
// language dispatcher and the toolkit text localizer. One instance, owned by
// the plug-in's application object.
//
// Deployment settings (environment), used only when the connection opens by
// itself before the host's parameters arrive:
//   ARDEL_DB_SERVER      SERVER NAME: libpq service name or connection string
//   ARDEL_DB_USER        USER NAME
//   ARDEL_DB_PASSWORD    PASSWORD
// and on every opening by itself:
//   ARDEL_ROLE_PASSWORD  password that enables the role ARDEL_USER
// and when the module starts:
//   ARDEL_REPORT_SERVER  where the report statements run, apart from the
//                        ERP's session (a hot standby, say): a libpq service
//                        name or connection string; unset, they run on
//                        "Data_Base"
// No password is ever logged, shown or put into an error text.
class TDataModule_Library final : public QObject
{
    Q_OBJECT
public:
    // exeDir: folder of the host's executable (default: this process's). A
    // translation file there that cannot be read makes the constructor raise.
    explicit TDataModule_Library(QObject *owner = nullptr, const QString &exeDir = {});
    ~TDataModule_Library() override;

    // The live instance (nullptr when none).
    static TDataModule_Library *current();

    // Connection "Data_Base"; closed until adopted or opened by itself.
    db::Connection Database1{QStringLiteral("Data_Base")};
    LangDispatcher *const siLangDispatcher_Main;
    Localizer cxLocalizer;

    // Connection "Relatorio": where the report statements run when a report
    // server is set. It logs in as the ERP's login would (same user, role
    // and settings) and only reads: every transaction on it is read-only, so
    // a hot standby serves it and a primary is never written through it.
    db::Connection ReportDatabase{QStringLiteral("Relatorio")};

    // Sets the report server (SERVER NAME of "Relatorio"); empty runs the
    // statements on "Data_Base" again. Closes "Relatorio".
    void setReportServer(const QString &server);
    // The connection name the report statements take.
    QString reportDatabaseName() const;

    // Switches the session's current company (on "Relatorio" too, when open).
    void SetEmpresa(double empresa);

    // The parameter list the connection starts with.
    static QStringList defaultParams();
    static QString translationFileName(const QString &exeDir);

private:
    friend class StatementConnection;
    void DataModuleCreate(const QString &exeDir);
    void Database1AfterConnect(db::Connection &sender);
    void ReportDatabaseAfterConnect(db::Connection &sender);
};

// The connection name the report statements take: the live data module's
// choice, "Data_Base" when there is none.
QString reportDatabaseName();

// A further session for report statements beside the named connection, so
// that a run's statements can run side by side: it logs in as that
// connection did, then sets itself up as the report connection does (every
// transaction read-only, the role, the date style, the named connection's
// current company) and follows SetEmpresa while it lives. Closed until
// first used.
class StatementConnection final : public db::Connection
{
public:
    // mirror: the connection whose login and company it takes when it logs
    // in; it must outlive this one.
    explicit StatementConnection(db::Connection &mirror);
    ~StatementConnection();
};

// A statement session beside the named connection; nullptr when no data
// module lives (nothing knows how to set one up) or no connection has that
// name.
std::unique_ptr<StatementConnection> statementConnection(const QString &databaseName);

} // namespace ardel
