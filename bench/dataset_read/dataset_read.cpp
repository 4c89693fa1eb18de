// dataset_read <floor|dataset> <rows> [conninfo]
// Reads "select * from bench_wide where id <= rows" once, either into a
// PGresult (the floor: libpq alone) or into a dataset of ours, and prints
// one line: mode rows seconds peak_rss_growth_bytes checksum client_cpu_seconds.
// Each mode runs in its own process so the peak of one never hides the other.

#include "session/db/connection.h"
#include "session/db/query.h"

#include <libpq-fe.h>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace {

long statusKb(const char *key)
{
    std::ifstream f("/proc/self/status");
    std::string line;
    while (std::getline(f, line)) {
        if (line.rfind(key, 0) == 0)
            return std::atol(line.c_str() + std::strlen(key));
    }
    return 0;
}

// A cheap checksum over a numeric and a text column of every row, so both
// modes prove they hold all the data.
struct Sum
{
    unsigned long long value = 0;
    void add(const char *s, int len)
    {
        for (int i = 0; i < len; ++i)
            value = value * 31 + static_cast<unsigned char>(s[i]);
    }
};

double cpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <floor|dataset> <rows> [conninfo]\n", argv[0]);
        return 2;
    }
    const std::string mode = argv[1];
    const long rows = std::atol(argv[2]);
    const std::string conninfo = argc > 3 ? argv[3] : "";
    const std::string sql = "select * from bench_wide where id <= " + std::to_string(rows) + "";

    PGconn *c = PQconnectdb(conninfo.c_str());
    if (PQstatus(c) != CONNECTION_OK) {
        std::fprintf(stderr, "%s", PQerrorMessage(c));
        return 1;
    }
    // Warm the server's cache, outside the measurement.
    PQclear(PQexec(c, ("select count(*) from (" + sql + ") s").c_str()));

    const long baseKb = statusKb("VmRSS:");
    Sum sum;
    long got = 0;
    const auto t0 = std::chrono::steady_clock::now();
    const double cpu0 = cpuSeconds();
    double seconds = 0, cpu = 0;
    if (mode == "floor") {
        PGresult *r = PQexecParams(c, sql.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 0);
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        cpu = cpuSeconds() - cpu0;
        if (PQresultStatus(r) != PGRES_TUPLES_OK) {
            std::fprintf(stderr, "%s", PQresultErrorMessage(r));
            return 1;
        }
        got = PQntuples(r);
        for (int i = 0; i < got; ++i) {
            sum.add(PQgetvalue(r, i, 1), PQgetlength(r, i, 1));
            sum.add(PQgetvalue(r, i, 100), PQgetlength(r, i, 100));
        }
        PQclear(r);
    } else {
        ardel::db::Connection conn(QStringLiteral("Bench"));
        conn.adopt(c);
        ardel::db::Query q(conn);
        q.setSql(QString::fromStdString(sql));
        q.open();
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        cpu = cpuSeconds() - cpu0;
        got = q.recordCount();
        const ardel::db::Field a = q.field(1), b = q.field(100);
        for (q.first(); !q.eof(); q.next()) {
            const QByteArray x = a.asDecimal().toLatin1();
            const QByteArray y = b.asString().toUtf8();
            sum.add(x.constData(), int(x.size()));
            sum.add(y.constData(), int(y.size()));
        }
        q.close();
        conn.release();
    }
    const long peakKb = statusKb("VmHWM:");
    PQfinish(c);
    std::printf("%s %ld %.3f %ld %llu %.3f\n", mode.c_str(), got, seconds, (peakKb - baseKb) * 1024L, sum.value, cpu);
    return got == rows ? 0 : 1;
}
