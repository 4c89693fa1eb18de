#pragma once

#include <string>

struct pg_conn;

namespace testsupport {

// A private database cloned from the schema-only template that the test
// command loads (ARDEL_TEMPLATE_DB, default "ardel_template"), so each test
// writes its own small fixture without seeing another test's rows.
// Dropped when the object goes away. Server is reached through PGHOST etc.
class ScratchDb final
{
public:
    explicit ScratchDb(const std::string &templateDb = {});
    ~ScratchDb();
    ScratchDb(const ScratchDb &) = delete;
    ScratchDb &operator=(const ScratchDb &) = delete;

    const std::string &name() const { return m_name; }
    // libpq connection string selecting this database (the rest from env).
    std::string conninfo() const;
    // A new connection the caller owns (PQfinish). Throws on failure.
    pg_conn *connect() const;
    // Runs one or more statements on a short-lived connection; throws
    // std::runtime_error with the server's message on failure.
    void exec(const std::string &sql) const;
    // First column of the first row as text ("" for null or no row).
    std::string scalar(const std::string &sql) const;

private:
    std::string m_name;
};

// Name of the template / demo databases the test command prepares.
std::string templateDbName();
std::string demoDbName();

} // namespace testsupport
