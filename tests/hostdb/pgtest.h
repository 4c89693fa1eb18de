#pragma once

// Small libpq helpers for the host database tests.

#include <libpq-fe.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace hostdbtest {

struct PgError
{
    std::string sqlstate;
    std::string message;   // PQresultErrorMessage: "ERROR:  ...\nDETAIL: ..."
};

class Conn
{
public:
    explicit Conn(const std::string &conninfo)
        : m_conn(PQconnectdb(conninfo.c_str()), &PQfinish)
    {
        if (PQstatus(m_conn.get()) != CONNECTION_OK)
            throw std::runtime_error("connect: " + std::string(PQerrorMessage(m_conn.get())));
    }

    PGconn *get() const { return m_conn.get(); }

    // Runs sql; throws with the server's text on failure.
    void exec(const std::string &sql) const
    {
        if (auto e = tryExec(sql))
            throw std::runtime_error(e->message + "\nstatement: " + sql);
    }

    // First column of the first row; nullopt for null or no row.
    std::optional<std::string> value(const std::string &sql) const
    {
        const Result r = rows(PQexec(m_conn.get(), sql.c_str()), sql);
        if (PQntuples(r.get()) == 0 || PQgetisnull(r.get(), 0, 0))
            return std::nullopt;
        return std::string(PQgetvalue(r.get(), 0, 0));
    }

    std::string text(const std::string &sql) const { return value(sql).value_or("<null>"); }

    // First column of every row, a line each (an EXPLAIN's plan).
    std::string lines(const std::string &sql) const
    {
        const Result r = rows(PQexec(m_conn.get(), sql.c_str()), sql);
        std::string all;
        for (int i = 0; i < PQntuples(r.get()); ++i)
            all += std::string(PQgetvalue(r.get(), i, 0)) + "\n";
        return all;
    }

    // One text parameter, untyped, as the module's layer sends text.
    std::optional<std::string> value1(const std::string &sql, const std::string *param) const
    {
        const char *values[1] = {param ? param->c_str() : nullptr};
        const Result r =
            rows(PQexecParams(m_conn.get(), sql.c_str(), 1, nullptr, values, nullptr, nullptr, 0), sql);
        if (PQntuples(r.get()) == 0 || PQgetisnull(r.get(), 0, 0))
            return std::nullopt;
        return std::string(PQgetvalue(r.get(), 0, 0));
    }

    // The error a statement fails with; nullopt when it succeeds.
    std::optional<PgError> tryExec(const std::string &sql) const
    {
        Result r(PQexec(m_conn.get(), sql.c_str()), &PQclear);
        const auto st = PQresultStatus(r.get());
        if (st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK)
            return std::nullopt;
        const char *state = PQresultErrorField(r.get(), PG_DIAG_SQLSTATE);
        return PgError{state ? state : "", PQresultErrorMessage(r.get())};
    }

    std::optional<PgError> tryExec1(const std::string &sql, const std::string &param) const
    {
        const char *values[1] = {param.c_str()};
        Result r(PQexecParams(m_conn.get(), sql.c_str(), 1, nullptr, values, nullptr, nullptr, 0), &PQclear);
        const auto st = PQresultStatus(r.get());
        if (st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK)
            return std::nullopt;
        const char *state = PQresultErrorField(r.get(), PG_DIAG_SQLSTATE);
        return PgError{state ? state : "", PQresultErrorMessage(r.get())};
    }

private:
    using Result = std::unique_ptr<PGresult, decltype(&PQclear)>;

    // Takes a query's result; throws with the server's text unless it has rows.
    static Result rows(PGresult *res, const std::string &sql)
    {
        Result r(res, &PQclear);
        if (PQresultStatus(r.get()) != PGRES_TUPLES_OK)
            throw std::runtime_error(std::string(PQresultErrorMessage(r.get())) + "\nstatement: " + sql);
        return r;
    }
    std::unique_ptr<PGconn, decltype(&PQfinish)> m_conn;
};

// Literal for a libpq connection-string value.
inline std::string connValue(const std::string &s)
{
    std::string out = "'";
    for (char c : s) {
        if (c == '\'' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + '\'';
}

} // namespace hostdbtest
