/*
 * Gives a test its own PostgreSQL database, cloned from a template on construction and dropped on
 * destruction. Creating and dropping go through the "postgres" database; the other calls open a
 * connection to the clone. Apart from connect(), which hands its connection to the caller, each
 * closes its own, so session state such as SET or temporary tables does not carry over between
 * calls.
 */
#include "tests/support/scratchdb.h"

#include <libpq-fe.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <thread>
#include <unistd.h>

namespace testsupport {
namespace {

// A variable that is set but empty counts as unset.
std::string envOr(const char *name, const char *fallback)
{
    const char *v = std::getenv(name);
    return (v && *v) ? std::string(v) : std::string(fallback);
}

// Doubles embedded quotes, so a"b becomes "a""b" and stays one identifier.
std::string quoteIdent(const std::string &s)
{
    std::string out = "\"";
    for (char c : s) {
        if (c == '"')
            out += '"';
        out += c;
    }
    return out + '"';
}

// Connection strings escape with a backslash, unlike SQL identifiers: it's becomes 'it\'s'.
std::string quoteConnValue(const std::string &s)
{
    std::string out = "'";
    for (char c : s) {
        if (c == '\'' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + '\'';
}

using ConnPtr = std::unique_ptr<PGconn, decltype(&PQfinish)>;

ConnPtr connectTo(const std::string &db)
{
    ConnPtr c(PQconnectdb(("dbname=" + quoteConnValue(db)).c_str()), &PQfinish);
    // A failed PQconnectdb still returns an object holding the error text; the smart pointer frees
    // it when the throw unwinds.
    if (PQstatus(c.get()) != CONNECTION_OK)
        throw std::runtime_error("connect to " + db + ": " + PQerrorMessage(c.get()));
    return c;
}

void run(PGconn *c, const std::string &sql)
{
    std::unique_ptr<PGresult, decltype(&PQclear)> r(PQexec(c, sql.c_str()), &PQclear);
    const auto st = PQresultStatus(r.get());
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK)
        throw std::runtime_error(std::string(PQresultErrorMessage(r.get())) + "\nstatement: " + sql);
}

} // namespace

std::string templateDbName() { return envOr("ARDEL_TEMPLATE_DB", "ardel_template"); }
std::string demoDbName() { return envOr("ARDEL_DEMO_DB", "ardel_demo"); }

ScratchDb::ScratchDb(const std::string &templateDb)
{
    static std::atomic<int> counter{0};
    const std::string templ = templateDb.empty() ? templateDbName() : templateDb;
    // The process id separates parallel test programs and the atomic counter separates objects
    // within one, giving t_4711_0, then t_4711_1.
    m_name = "t_" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
    // Under load the server may briefly refuse a connection, or another
    // test may be cloning the same template: retry for up to a minute.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (;;) {
        try {
            // Connects to "postgres" because a session on the template would itself block the
            // cloning. The connection closes before the sleep below.
            auto admin = connectTo("postgres");
            run(admin.get(), "CREATE DATABASE " + quoteIdent(m_name) + " TEMPLATE " + quoteIdent(templ));
            break;
        } catch (const std::runtime_error &) {
            if (std::chrono::steady_clock::now() > deadline)
                throw;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    }
}

ScratchDb::~ScratchDb()
{
    try {
        auto admin = connectTo("postgres");
        // FORCE ends sessions still open on the database, which would otherwise make the drop
        // fail.
        run(admin.get(), "DROP DATABASE IF EXISTS " + quoteIdent(m_name) + " WITH (FORCE)");
    } catch (...) {
        // A leftover scratch database dies with the private server.
    }
}

std::string ScratchDb::conninfo() const { return "dbname=" + quoteConnValue(m_name); }

pg_conn *ScratchDb::connect() const { return connectTo(m_name).release(); }

void ScratchDb::exec(const std::string &sql) const
{
    auto c = connectTo(m_name);
    run(c.get(), sql);
}

std::string ScratchDb::scalar(const std::string &sql) const
{
    auto c = connectTo(m_name);
    std::unique_ptr<PGresult, decltype(&PQclear)> r(PQexec(c.get(), sql.c_str()), &PQclear);
    if (PQresultStatus(r.get()) != PGRES_TUPLES_OK)
        throw std::runtime_error(std::string(PQresultErrorMessage(r.get())) + "\nstatement: " + sql);
    // Must come before PQgetvalue, which needs an existing row and returns an empty string for
    // null too.
    if (PQntuples(r.get()) == 0 || PQgetisnull(r.get(), 0, 0))
        return {};
    return PQgetvalue(r.get(), 0, 0);
}

} // namespace testsupport
