/*
 * Keeps named database connections and opens their libpq sessions on demand. A process-wide
 * registry maps each case-folded name to the connections that carry it, and the lookups by name
 * read it. handle() is the path to a session: it calls open(), which logs in from the parameter
 * list or like another connection and then runs the after-connect handler. adopt() puts a foreign
 * handle in the same place, and the adopted flag decides whether close() finishes the session or
 * just forgets it.
 */
#include "session/db/db_p.h"

#include <QHash>

#include <algorithm>

namespace ardel::db {
namespace {

// Latest registration wins; dropping it uncovers the one before.
QHash<QString, QList<Connection *>> &registry()
{
    static QHash<QString, QList<Connection *>> r;
    return r;
}

QString key(const QString &name) { return name.toCaseFolded(); }

QString lineName(const QString &line)
{
    const int eq = line.indexOf(u'=');
    return (eq < 0 ? line : line.left(eq)).trimmed();
}

// The one lookup rule of the parameter list: the first line with that name.
// The login and paramValue() both use it, so what the module shows is what
// it connects with.
const QString *firstLine(const QStringList &params, const QString &name)
{
    // Both names are trimmed, so "USER NAME =x" matches "user name". The returned pointer leads
    // into params and holds until that list changes.
    for (const QString &l : params)
        if (lineName(l).compare(name.trimmed(), Qt::CaseInsensitive) == 0)
            return &l;
    return nullptr;
}

QString lineValue(const QString *line)
{
    if (!line)
        return {};
    // Splits at the first '=' and leaves the rest as is: "SERVER NAME=host=a port=5" gives "host=a
    // port=5", and a space after the '=' belongs to the value. A line without '=' has an empty
    // value.
    const int eq = line->indexOf(u'=');
    return eq < 0 ? QString() : line->mid(eq + 1);
}

} // namespace

Connection *findConnection(const QString &databaseName)
{
    const auto it = registry().constFind(key(databaseName));
    return (it == registry().cend() || it->isEmpty()) ? nullptr : it->last();
}

Connection &connectionByName(const QString &databaseName)
{
    if (Connection *c = findConnection(databaseName))
        return *c;
    throwDbError(QStringLiteral("Banco de dados '%1' não encontrado").arg(databaseName));
}

Connection::Connection(const QString &databaseName) : d(std::make_unique<ConnectionPrivate>())
{
    setDatabaseName(databaseName);
}

Connection::~Connection()
{
    close();
    setDatabaseName({});
}

QString Connection::databaseName() const { return d->name; }

// Leaves the old name's list, then joins the new one at its end. Setting the same name again
// therefore makes this connection the latest, the one findConnection() returns. An empty name only
// unregisters.
void Connection::setDatabaseName(const QString &name)
{
    auto &r = registry();
    if (!d->name.isEmpty()) {
        auto it = r.find(key(d->name));
        if (it != r.end()) {
            it->removeAll(this);
            if (it->isEmpty())
                r.erase(it);
        }
    }
    d->name = name;
    if (!name.isEmpty())
        r[key(name)].append(this);
}

QStringList Connection::params() const { return d->params; }
void Connection::setParams(const QStringList &lines) { d->params = lines; }

void Connection::setParamsText(const QString &text)
{
    // "A=1\r\nB=2\r\n" splits into three pieces, the last one empty; dropping it leaves two lines.
    // Empty text gives an empty list.
    QStringList lines = text.split(u'\n');
    for (QString &l : lines) {
        if (l.endsWith(u'\r'))
            l.chop(1);
    }
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    d->params = lines;
}

QString Connection::paramValue(const QString &name) const { return lineValue(firstLine(d->params, name)); }

void Connection::setAfterConnect(AfterConnect handler) { d->afterConnect = std::move(handler); }

bool Connection::isConnected() const { return d->conn != nullptr; }
bool Connection::isAdopted() const { return d->conn && d->adopted; }

namespace {

// Connects with the given libpq options and checks the session.
PGconn *connectWith(const std::vector<const char *> &keys, const std::vector<const char *> &values, bool expandDbname)
{
    PGconn *c = PQconnectdbParams(keys.data(), values.data(), expandDbname ? 1 : 0);
    if (!c)
        throwDbError(QStringLiteral("Sem memória para conectar"));
    if (PQstatus(c) != CONNECTION_OK) {
        // libpq's text names host, user and database, never the password.
        const QString msg = QString::fromUtf8(PQerrorMessage(c)).trimmed();
        PQfinish(c);
        throwDbError(msg, QStringLiteral("08001"));
    }
    // The layer converts text with toUtf8() and fromUtf8(), so the session must use UTF-8 whatever
    // the environment asks for.
    PQsetClientEncoding(c, "UTF8");
    return c;
}

} // namespace

void ConnectionPrivate::login()
{
    const QByteArray server = lineValue(firstLine(params, QStringLiteral("SERVER NAME"))).toUtf8();
    const QByteArray user = lineValue(firstLine(params, QStringLiteral("USER NAME"))).toUtf8();
    QByteArray password = lineValue(firstLine(params, QStringLiteral("PASSWORD"))).toUtf8();
    std::vector<const char *> keys, values;
    // The arrays hold bare pointers into the byte arrays above, which must live until
    // connectWith() returns. User and password come after dbname and so override those in a
    // connection string: libpq keeps the last value of a repeated option. Empty entries are left
    // out to let libpq's defaults apply.
    if (!server.isEmpty()) {
        const bool connString = server.contains('=') || server.startsWith("postgres");
        keys.push_back(connString ? "dbname" : "service");
        values.push_back(server.constData());
    }
    if (!user.isEmpty()) {
        keys.push_back("user");
        values.push_back(user.constData());
    }
    if (!password.isEmpty()) {
        keys.push_back("password");
        values.push_back(password.constData());
    }
    keys.push_back("fallback_application_name");
    values.push_back("ardel");
    keys.push_back(nullptr);
    values.push_back(nullptr);
    PGconn *c = nullptr;
    try {
        c = connectWith(keys, values, true);
    } catch (...) {
        password.fill('\0');
        throw;
    }
    password.fill('\0');
    conn = c;
    adopted = false;
}

void Connection::setLoginLike(Connection *other) { d->loginLike = other; }

// Does nothing when connected. The handler runs with d->conn already set, so a query it starts
// gets this session from handle() instead of logging in again.
void Connection::open()
{
    if (d->conn)
        return;
    if (d->loginLike)
        d->loginAs(*d->loginLike);
    else
        d->login();
    d->runAfterConnect(*this);
}

void ConnectionPrivate::runAfterConnect(Connection &self)
{
    if (!afterConnect)
        return;
    try {
        afterConnect(self);
    } catch (...) {
        // A session without what the handler sets up (the role, the date
        // style, the company) must not serve the next query: the next one
        // logs in again.
        self.close();
        throw;
    }
}

void ConnectionPrivate::loginAs(Connection &other)
{
    PQconninfoOption *opts = PQconninfo(other.handle());
    if (!opts)
        throwDbError(QStringLiteral("Sem memória para conectar"));
    // The values point into opts, which is therefore freed only after the connect attempt, on
    // success and failure alike. dbname is already a plain name here, hence no expansion.
    std::vector<const char *> keys, values;
    for (PQconninfoOption *o = opts; o->keyword; ++o) {
        if (o->val && *o->val) {
            keys.push_back(o->keyword);
            values.push_back(o->val);
        }
    }
    keys.push_back(nullptr);
    values.push_back(nullptr);
    PGconn *c = nullptr;
    try {
        c = connectWith(keys, values, false);
    } catch (...) {
        PQconninfoFree(opts);
        throw;
    }
    PQconninfoFree(opts);
    conn = c;
    adopted = false;
}

void Connection::adopt(pg_conn *handle)
{
    // The previous session goes first, so a rejected handle leaves the connection closed. A handle
    // inside an open transaction is accepted; only one with a command in progress counts as busy.
    close();
    if (!handle)
        return;
    if (PQstatus(handle) != CONNECTION_OK)
        throwDbError(QStringLiteral("A conexão recebida não está aberta"), QStringLiteral("08003"));
    if (PQtransactionStatus(handle) == PQTRANS_ACTIVE)
        throwDbError(QStringLiteral("A conexão recebida está ocupada"), QStringLiteral("08003"));
    d->conn = handle;
    d->adopted = true;
}

void Connection::closeDataSets()
{
    // Closing a query removes it from the list.
    while (!d->openQueries.empty())
        d->openQueries.back()->q->close();
}

void Connection::close()
{
    // Queries close while the handle still lives, since an open cursor is ended on it.
    closeDataSets();
    if (!d->conn)
        return;
    if (!d->adopted)
        PQfinish(d->conn);
    d->conn = nullptr;
    d->adopted = false;
}

pg_conn *Connection::handle()
{
    open();
    return d->conn;
}

qint64 Connection::rowsRead() const { return d->rowsRead.load(std::memory_order_relaxed); }

// Goes through handle(), so a closed connection logs in here. PQgetCancel() copies what a cancel
// needs, which lets send() run on another thread without using the PGconn.
CancelRequest::CancelRequest(Connection &connection) : m_cancel(PQgetCancel(connection.handle())) {}

CancelRequest::~CancelRequest()
{
    if (m_cancel)
        PQfreeCancel(m_cancel);
}

bool CancelRequest::send()
{
    if (!m_cancel)
        return false;
    char error[256];
    return PQcancel(m_cancel, error, int(sizeof error)) == 1;
}

} // namespace ardel::db
