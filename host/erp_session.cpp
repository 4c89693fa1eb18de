#include "host/erp_session.h"

#include <libpq-fe.h>

#include <memory>

namespace ardelhost {

namespace {

using Result = std::unique_ptr<PGresult, decltype(&PQclear)>;

// One statement with text parameters; the server's message on failure.
bool run(pg_conn *conn, const char *sql, int n, const char *const *values, QString &serverError)
{
    Result r(PQexecParams(conn, sql, n, nullptr, values, nullptr, nullptr, 0), &PQclear);
    const auto st = PQresultStatus(r.get());
    if (st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK)
        return true;
    serverError = QString::fromUtf8(PQresultErrorMessage(r.get())).trimmed();
    if (serverError.isEmpty())
        serverError = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
    return false;
}

// Enables the role as the module does: the password is bound, and a server
// that logs statements with their parameters would still write it down, so
// the call runs in a transaction of its own with whatever statement logging
// the login may turn off turned off (a superuser, or a login granted SET on
// those settings); the rest is the DBA's settings (hostdb/README.md).
bool enableRole(pg_conn *conn, const char *password, QString &serverError)
{
    Result may(PQexec(conn, "select has_parameter_privilege('log_statement', 'SET'), "
                            "has_parameter_privilege('log_min_duration_statement', 'SET'), "
                            "has_parameter_privilege('log_min_duration_sample', 'SET'), "
                            "has_parameter_privilege('log_parameter_max_length', 'SET'), "
                            "has_parameter_privilege('log_min_error_statement', 'SET')"),
               &PQclear);
    if (PQresultStatus(may.get()) != PGRES_TUPLES_OK || PQntuples(may.get()) != 1) {
        serverError = QString::fromUtf8(PQresultErrorMessage(may.get())).trimmed();
        return false;
    }
    static const char *const hide[] = {
        "set local log_statement = 'none'",         "set local log_min_duration_statement = -1",
        "set local log_min_duration_sample = -1",   "set local log_parameter_max_length = 0",
        "set local log_min_error_statement = panic",
    };
    if (!run(conn, "begin", 0, nullptr, serverError))
        return false;
    bool ok = true;
    for (int i = 0; ok && i < 5; ++i)
        if (qstrcmp(PQgetvalue(may.get(), 0, i), "t") == 0)
            ok = run(conn, hide[i], 0, nullptr, serverError);
    // Anyone may keep the parameters out of the error log.
    ok = ok && run(conn, "set local log_parameter_max_length_on_error = 0", 0, nullptr, serverError);
    const char *values[] = {password};
    ok = ok && run(conn, "select ardel.set_role_ardel_user($1)", 1, values, serverError);
    ok = ok && run(conn, "commit", 0, nullptr, serverError);
    if (!ok) {
        // The first failure is the one to report.
        QString ignored;
        run(conn, "rollback", 0, nullptr, ignored);
    }
    return ok;
}

} // namespace

double companyNumber(const QString &company)
{
    bool ok = false;
    const double n = company.trimmed().toDouble(&ok);
    return ok ? n : 1;
}

bool setUpErpSession(pg_conn *conn, const QString &rolePassword, bool hasRolePassword, const QString &company,
                     QString &error)
{
    QString why;
    // The password travels as a bound value, never inside the statement.
    const QByteArray senha = rolePassword.toUtf8();
    if (!enableRole(conn, hasRolePassword ? senha.constData() : nullptr, why)) {
        error = hasRolePassword
                    ? QStringLiteral("Não foi possível habilitar o papel ARDEL_USER: %1").arg(why)
                    : QStringLiteral("Não foi possível habilitar o papel ARDEL_USER: a senha do papel "
                                     "(ARDEL_ROLE_PASSWORD) não foi informada.");
        return false;
    }
    if (!run(conn, "call ardel.set_nls_parameters()", 0, nullptr, why)) {
        error = QStringLiteral("Não foi possível ajustar o formato de datas da sessão: %1").arg(why);
        return false;
    }
    // Numbers as text take a decimal point.
    const QByteArray empresa = QByteArray::number(companyNumber(company), 'g', 17);
    const char *emp[] = {empresa.constData()};
    if (!run(conn, "call pkg_ardel.set_empresa($1)", 1, emp, why)) {
        error = QStringLiteral("Não foi possível definir a empresa atual (%1): %2")
                    .arg(QString::fromLatin1(empresa), why);
        return false;
    }
    return true;
}

QString handshakeFailureMessage(const QString &serverError, const QString &login)
{
    QString msg = QStringLiteral("Não foi possível gravar os parâmetros de conexão para o relatório "
                                 "(tabela ardel.ardel_session)");
    if (serverError.contains(QLatin1String("permission denied")))
        msg += QStringLiteral(": o usuário %1 não tem permissão de gravá-la; confira se o papel ARDEL_USER "
                              "foi habilitado (senha do papel em ARDEL_ROLE_PASSWORD).")
                   .arg(login);
    else
        msg += QStringLiteral(": ") + serverError;
    return msg;
}

} // namespace ardelhost
