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
    QStringList lines = text.split(u'\n');
    for (QString &l : lines) {
        if (l.endsWith(u'\r'))
            l.chop(1);
    }
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    d->params = lines;
}

QString Connection::paramValue(const QString &name) const
{
    for (const QString &l : d->params) {
        if (lineName(l).compare(name.trimmed(), Qt::CaseInsensitive) == 0) {
            const int eq = l.indexOf(u'=');
            return eq < 0 ? QString() : l.mid(eq + 1);
        }
    }
    return {};
}

void Connection::setAfterConnect(AfterConnect handler) { d->afterConnect = std::move(handler); }

bool Connection::isConnected() const { return d->conn != nullptr; }
bool Connection::isAdopted() const { return d->conn && d->adopted; }

void ConnectionPrivate::login()
{
    QByteArray server, user, password;
    for (const QString &l : params) {
        const QString n = lineName(l).toUpper();
        const int eq = l.indexOf(u'=');
        const QByteArray v = eq < 0 ? QByteArray() : l.mid(eq + 1).toUtf8();
        if (n == u"SERVER NAME")
            server = v;
        else if (n == u"USER NAME")
            user = v;
        else if (n == u"PASSWORD")
            password = v;
    }
    std::vector<const char *> keys, values;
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
    PGconn *c = PQconnectdbParams(keys.data(), values.data(), 1);
    password.fill('\0');
    if (!c)
        throwDbError(QStringLiteral("Sem memória para conectar"));
    if (PQstatus(c) != CONNECTION_OK) {
        // libpq's text names host, user and database, never the password.
        const QString msg = QString::fromUtf8(PQerrorMessage(c)).trimmed();
        PQfinish(c);
        throwDbError(msg, QStringLiteral("08001"));
    }
    PQsetClientEncoding(c, "UTF8");
    conn = c;
    adopted = false;
}

void Connection::open()
{
    if (d->conn)
        return;
    d->login();
    if (d->afterConnect)
        d->afterConnect(*this);
}

void Connection::adopt(pg_conn *handle)
{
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

} // namespace ardel::db
