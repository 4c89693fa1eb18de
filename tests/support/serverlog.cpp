#include "tests/support/serverlog.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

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

} // namespace testsupport
