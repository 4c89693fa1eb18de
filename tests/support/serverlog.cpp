/*
 * Lets a test read what the server logged since a chosen moment, and prepares databases and logins
 * for tests of logging. A ServerLog remembers the log's size when made, so create it before the
 * action under test and call added() afterwards.
 */
#include "tests/support/serverlog.h"

#include "tests/support/scratchdb.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace testsupport {

ServerLog::ServerLog()
{
    const char *p = std::getenv("ARDEL_PG_LOG");
    if (p && *p) {
        m_path = p;
    } else {
        const char *host = std::getenv("PGHOST");
        m_path = std::string(host ? host : "") + "/server.log";
    }
    // Opening at the end makes tellg give the current size, the offset where added() starts
    // reading.
    std::ifstream f(m_path, std::ios::binary | std::ios::ate);
    m_exists = f.good();
    if (m_exists)
        m_start = static_cast<long long>(f.tellg());
}

std::string ServerLog::added() const
{
    std::ifstream f(m_path, std::ios::binary);
    if (!f)
        return {};
    f.seekg(m_start);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

void logEveryStatement(const ScratchDb &db)
{
    // Database settings reach only sessions started later, so connect after this call.
    db.exec("alter database \"" + db.name() + "\" set log_statement = 'all'");
    db.exec("alter database \"" + db.name() + "\" set log_min_duration_statement = 0");
}

// Keeps a reference to db, which must outlive this object because the destructor runs its SQL
// there.
LogSettingsLogin::LogSettingsLogin(const ScratchDb &db)
    : m_db(db), m_name("ardel_log_" + std::to_string(::getpid()) + "_" + db.name())
{
    db.exec("create role " + m_name + " login");
    db.exec("grant set on parameter log_statement, log_min_duration_statement, log_min_duration_sample, "
            "log_parameter_max_length, log_min_error_statement to " + m_name);
}

LogSettingsLogin::~LogSettingsLogin()
{
    try {
        // The role still holds grants, and PostgreSQL refuses to drop it until "drop owned"
        // removes them.
        m_db.exec("drop owned by " + m_name + "; drop role " + m_name);
    } catch (...) {
        // A leftover login dies with the private server.
    }
}

} // namespace testsupport
