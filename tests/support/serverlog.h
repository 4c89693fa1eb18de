#pragma once

#include <string>

namespace testsupport {

// The private server's log (ARDEL_PG_LOG, set by the test command; else
// $PGHOST/server.log): what was written after this object was made. Other
// tests write there too, so look for text only your test can produce.
class ServerLog final
{
public:
    ServerLog();
    // Whether the log file could be found at all.
    bool exists() const { return m_exists; }
    const std::string &path() const { return m_path; }
    // Everything appended since construction.
    std::string added() const;

private:
    std::string m_path;
    long long m_start = 0;
    bool m_exists = false;
};

class ScratchDb;

// Every statement a new session on db runs is logged, as a slow one too,
// with its bound parameters (log_parameter_max_length left at its default).
void logEveryStatement(const ScratchDb &db);

// A login of its own (a name no other test uses) granted SET on the log
// settings the role call turns off, as a DBA grants them; dropped with its
// grants when the object goes away.
class LogSettingsLogin final
{
public:
    explicit LogSettingsLogin(const ScratchDb &db);
    ~LogSettingsLogin();
    LogSettingsLogin(const LogSettingsLogin &) = delete;
    LogSettingsLogin &operator=(const LogSettingsLogin &) = delete;
    const std::string &name() const { return m_name; }

private:
    const ScratchDb &m_db;
    std::string m_name;
};

} // namespace testsupport
