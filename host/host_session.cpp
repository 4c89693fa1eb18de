/*
 * Wraps one libpq connection and prepares the parameter rows that hand it over to the module.
 * connect() has to succeed before exec(), query() or writeHandshake() can do their work;
 * handshakeParams() also accepts an unconnected session and then leaves the default server and
 * user values empty. Query results are held in a Result, which clears them on each return path,
 * and the connection itself is closed by the destructor.
 */
#include "host/host_session.h"

#include <libpq-fe.h>

#include <memory>

namespace ardelhost {

namespace {

// Quotes a value for a connection string, where a backslash escapes a quote or another backslash:
// it's becomes 'it\'s', and an empty value becomes '', which is still valid there.
QString quoteValue(const QString &v)
{
    QString out = QStringLiteral("'");
    for (QChar c : v) {
        if (c == QLatin1Char('\'') || c == QLatin1Char('\\'))
            out += QLatin1Char('\\');
        out += c;
    }
    return out + QLatin1Char('\'');
}

using Result = std::unique_ptr<PGresult, decltype(&PQclear)>;

} // namespace

HostSession::~HostSession()
{
    if (m_conn)
        PQfinish(m_conn);
}

bool HostSession::hasPassword(const QString &conninfo)
{
    if (conninfo.isEmpty())
        return false;
    char *err = nullptr;
    PQconninfoOption *opts = PQconninfoParse(conninfo.toUtf8().constData(), &err);
    if (err)
        PQfreemem(err);
    // An unparsable string counts as carrying no password; connect() passes it on and PQconnectdb
    // reports what is wrong with it.
    if (!opts)
        return false;
    bool found = false;
    // PQconninfoParse lists the known options but fills in values just for those written in the
    // string, so a PGPASSWORD in the environment is not counted, nor is an empty password.
    for (PQconninfoOption *o = opts; o->keyword; ++o)
        if (qstrcmp(o->keyword, "password") == 0 && o->val && *o->val)
            found = true;
    PQconninfoFree(opts);
    return found;
}

bool HostSession::connect(const QString &conninfo, QString &error)
{
    if (hasPassword(conninfo)) {
        error = QStringLiteral("a password in --conninfo is refused; use PGPASSWORD or the password file");
        return false;
    }
    m_conn = PQconnectdb(conninfo.toUtf8().constData());
    if (PQstatus(m_conn) != CONNECTION_OK) {
        // The message belongs to the connection, so it is copied before PQfinish, which a failed
        // connection needs as well. Nulling m_conn keeps the destructor from closing it twice.
        error = QString::fromUtf8(PQerrorMessage(m_conn)).trimmed();
        PQfinish(m_conn);
        m_conn = nullptr;
        return false;
    }
    PQsetClientEncoding(m_conn, "UTF8");
    return true;
}

QString HostSession::login() const
{
    return m_conn ? QString::fromUtf8(PQuser(m_conn)) : QString();
}

bool HostSession::exec(const QString &sql, QString &error)
{
    // PQexec takes several statements separated by semicolons and returns the result of the last
    // one run.
    Result r(PQexec(m_conn, sql.toUtf8().constData()), &PQclear);
    const auto st = PQresultStatus(r.get());
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) {
        error = QString::fromUtf8(PQresultErrorMessage(r.get())).trimmed();
        return false;
    }
    return true;
}

bool HostSession::query(const QString &sql, QStringList &rows, QString &error)
{
    Result r(PQexec(m_conn, sql.toUtf8().constData()), &PQclear);
    if (PQresultStatus(r.get()) != PGRES_TUPLES_OK) {
        error = QString::fromUtf8(PQresultErrorMessage(r.get())).trimmed();
        return false;
    }
    for (int i = 0; i < PQntuples(r.get()); ++i) {
        QStringList cols;
        for (int j = 0; j < PQnfields(r.get()); ++j)
            cols << (PQgetisnull(r.get(), i, j) ? QStringLiteral("<null>")
                                                : QString::fromUtf8(PQgetvalue(r.get(), i, j)));
        // Appends without clearing rows first. NULL is spelled out above so that it can be told
        // from empty text.
        rows << cols.join(QLatin1Char('|'));
    }
    return true;
}

HostSession::Params HostSession::handshakeParams(const HostSession &s, const QString &language,
                                                 const QString &company, const QStringList &overrides)
{
    QString server;
    if (s.m_conn) {
        const QString host = QString::fromUtf8(PQhost(s.m_conn));
        if (!host.isEmpty())
            server += QStringLiteral("host=") + quoteValue(host) + QLatin1Char(' ');
        server += QStringLiteral("port=") + quoteValue(QString::fromUtf8(PQport(s.m_conn)));
        server += QStringLiteral(" dbname=") + quoteValue(QString::fromUtf8(PQdb(s.m_conn)));
    }
    const QString user = s.m_conn ? QString::fromUtf8(PQuser(s.m_conn)) : QString();
    Params p{
        {QStringLiteral("SERVER NAME"), server},
        {QStringLiteral("NET PROTOCOL"), QStringLiteral("TNS")},
        {QStringLiteral("OPEN MODE"), QStringLiteral("READ/WRITE")},
        {QStringLiteral("SCHEMA CACHE SIZE"), QStringLiteral("8")},
        {QStringLiteral("LANGDRIVER"), QStringLiteral("BLLT1PT0")},
        {QStringLiteral("SQLQRYMODE"), QStringLiteral("SERVER")},
        {QStringLiteral("SQLPASSTHRU MODE"), QStringLiteral("SHARED AUTOCOMMIT")},
        {QStringLiteral("SCHEMA CACHE TIME"), QStringLiteral("-1")},
        {QStringLiteral("MAX ROWS"), QStringLiteral("-1")},
        {QStringLiteral("BATCH COUNT"), QStringLiteral("200")},
        {QStringLiteral("ENABLE SCHEMA CACHE"), QStringLiteral("FALSE")},
        {QStringLiteral("SCHEMA CACHE DIR"), QString()},
        {QStringLiteral("ENABLE BCD"), QStringLiteral("FALSE")},
        {QStringLiteral("ENABLE INTEGERS"), QStringLiteral("FALSE")},
        {QStringLiteral("LIST SYNONYMS"), QStringLiteral("NONE")},
        {QStringLiteral("ROWSET SIZE"), QStringLiteral("20")},
        {QStringLiteral("BLOBS TO CACHE"), QStringLiteral("6144")},
        {QStringLiteral("BLOB SIZE"), QStringLiteral("8192")},
        {QStringLiteral("USER NAME"), user},
        {QStringLiteral("DEFAULT COMPANY"), company},
        {QStringLiteral("LANGUAGE"), language},
    };
    for (const QString &o : overrides) {
        // The split is at the first '=', so the value may hold more of them: SERVER NAME=host=db
        // gives the name SERVER NAME and the value host=db. MAX ROWS= stores an empty value,
        // whereas MAX ROWS alone removes the entry.
        const int eq = o.indexOf(QLatin1Char('='));
        const QString name = eq < 0 ? o : o.left(eq);
        auto it = std::find_if(p.begin(), p.end(), [&](const auto &kv) { return kv.first == name; });
        if (eq < 0) {
            if (it != p.end())
                p.erase(it);
        } else if (it != p.end()) {
            it->second = o.mid(eq + 1);
        } else {
            p.push_back({name, o.mid(eq + 1)});
        }
    }
    return p;
}

bool HostSession::writeHandshake(const Params &params, QString &error)
{
    int n = 0;
    for (const auto &kv : params) {
        const QByteArray name = (QStringLiteral("*BDE*") + kv.first).toUtf8();
        const QByteArray value = kv.second.toUtf8();
        // Counted from 1 over the list as it stands, so dropping a parameter moves the later ones
        // up by one.
        const QByteArray pos = QByteArray::number(++n);
        // These pointers borrow from the byte arrays above, which must live until PQexecParams
        // returns. With no types given, the server infers them from the columns, so the position
        // can go as text.
        const char *values[] = {name.constData(), value.constData(), pos.constData()};
        Result r(PQexecParams(m_conn,
                              "insert into ardel.ardel_session (name, c_value, n_value) values ($1, $2, $3)", 3,
                              nullptr, values, nullptr, nullptr, 0),
                 &PQclear);
        if (PQresultStatus(r.get()) != PGRES_COMMAND_OK) {
            error = QString::fromUtf8(PQresultErrorMessage(r.get())).trimmed();
            return false;
        }
    }
    return true;
}

} // namespace ardelhost
