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

} // namespace testsupport
