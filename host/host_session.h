#pragma once

#include <QPair>
#include <QString>
#include <QStringList>

#include <vector>

struct pg_conn;

namespace ardelhost {

// The ERP's own database session: the one whose handle the plug-in adopts.
class HostSession
{
public:
    HostSession() = default;
    ~HostSession();
    HostSession(const HostSession &) = delete;
    HostSession &operator=(const HostSession &) = delete;

    // conninfo empty: the libpq environment alone. A connection string that
    // carries a password is refused: it would sit in the clear in the
    // process list.
    bool connect(const QString &conninfo, QString &error);
    pg_conn *handle() const { return m_conn; }
    // The login name the session connected as.
    QString login() const;

    bool exec(const QString &sql, QString &error);
    // Each row's columns joined by '|'.
    bool query(const QString &sql, QStringList &rows, QString &error);

    using Params = std::vector<QPair<QString, QString>>;
    // The connection parameters handed to the module, in the database
    // layer's order: where this session is (as a connection string without
    // password), who it is, the layer's settings, the company and the
    // interface language. No password: the module finds one through libpq's
    // own sources if it ever logs in by itself. overrides: "NAME=value"
    // replaces or appends, a bare "NAME" drops the parameter.
    static Params handshakeParams(const HostSession &s, const QString &language, const QString &company,
                                  const QStringList &overrides);
    // One row per parameter: name "*BDE*" + NAME, n_value its position.
    bool writeHandshake(const Params &params, QString &error);

    // Whether a libpq connection string names a password.
    static bool hasPassword(const QString &conninfo);

private:
    pg_conn *m_conn = nullptr;
};

} // namespace ardelhost
