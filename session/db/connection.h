#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

struct pg_conn;
struct pg_cancel;

namespace ardel::db {

class Query;
class ConnectionPrivate;

// One database connection, reachable by name from every Query that names it
// (names compare without regard to case).
//
// It becomes connected in one of two ways:
//  - adopt(): an open PGconn owned by someone else; no login, no after-connect
//    handler; close()/release() only drop our use of it.
//  - opening by itself: a query needs the connection while it is closed; it
//    logs in from the parameter list, without prompting, and then runs the
//    after-connect handler.
//
// Parameter list: "NAME=value" lines; names compare without regard to case;
// of a name given twice the first line counts. Only these reach libpq,
// everything else is kept but ignored:
//   SERVER NAME  a libpq service name (pg_service.conf), the counterpart of a
//                network alias; or, when it contains '=' or starts with
//                "postgres", a libpq connection string / URI
//   USER NAME    user
//   PASSWORD     password (never logged, shown or put into an error text)
// Whatever they leave out comes from the PG* environment variables.
class Connection
{
public:
    // Registers the connection under databaseName (empty: not registered).
    explicit Connection(const QString &databaseName = {});
    ~Connection(); // closes; an adopted handle is only released
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    QString databaseName() const;
    void setDatabaseName(const QString &name);

    QStringList params() const;
    void setParams(const QStringList &lines);
    // One line per parameter; a trailing line break gives no extra line.
    void setParamsText(const QString &text);
    // Value of the first line whose name matches; empty when there is none.
    // The login reads the list by the same rule.
    QString paramValue(const QString &name) const;

    using AfterConnect = std::function<void(Connection &)>;
    void setAfterConnect(AfterConnect handler);

    bool isConnected() const;
    bool isAdopted() const;

    // Logs in from the parameter list and runs the after-connect handler. A
    // failing handler closes the connection it opened and raises.
    void open();
    // From now on, opening by itself logs in with the libpq options other's
    // live session used (server, database, user, password; other opens by
    // itself when closed) instead of the parameter list: a second session of
    // the same login beside other, whatever way other became connected.
    // Null goes back to the parameter list. other must outlive this one.
    void setLoginLike(Connection *other);
    // Uses an open handle of the host. Null adopts nothing (the connection
    // stays closed). A handle that is not usable raises and leaves it closed.
    void adopt(pg_conn *handle);
    // Closes every open query on this connection and then the connection; an
    // adopted handle is handed back untouched.
    void close();
    void release() { close(); }
    void closeDataSets();

    // The live handle (opening by itself when closed).
    pg_conn *handle();

    // Rows the statements on this connection have received so far; may be
    // read from any thread (a run's progress line reads it while the run's
    // thread reads rows).
    qint64 rowsRead() const;

private:
    friend class Query;
    friend class QueryPrivate;
    std::unique_ptr<ConnectionPrivate> d;
};

// Asks the server to stop the statement a connection runs, from any thread.
// Taken from the connection while nothing else uses it; sent while a
// statement runs on another thread, which then fails with the server's
// "canceling statement" (SQLSTATE 57014).
class CancelRequest
{
public:
    explicit CancelRequest(Connection &connection);
    ~CancelRequest();
    CancelRequest(const CancelRequest &) = delete;
    CancelRequest &operator=(const CancelRequest &) = delete;
    // True when the request reached the server; a statement may have ended
    // meanwhile, and an idle connection ignores it.
    bool send();

private:
    pg_cancel *m_cancel = nullptr;
};

// Registry of named connections.
Connection *findConnection(const QString &databaseName);
// Throws DbError when no connection has that name.
Connection &connectionByName(const QString &databaseName);

} // namespace ardel::db
