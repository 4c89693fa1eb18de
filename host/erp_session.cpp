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
    const char *role[] = {hasRolePassword ? senha.constData() : nullptr};
    if (!run(conn, "select ardel.set_role_ardel_user($1)", 1, role, why)) {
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
