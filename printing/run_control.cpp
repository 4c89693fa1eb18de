/*
 * Tracks one report run so that it can be cancelled and its progress shown. Connections are
 * registered with watch(), which notes their row counts at that moment; progress is the growth
 * since then. The list of connections is guarded by a mutex, while cancellation is an atomic flag.
 */
#include "printing/run_control.h"

#include "session/db/connection.h"

#include <QLocale>
#include <QThreadPool>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace ardel {

struct RunControl::Watched
{
    db::Connection *connection;
    // Rows read before the watch began. With a base of 500 and a count of 620 now, this connection
    // adds 120.
    qint64 base;
    std::unique_ptr<db::CancelRequest> cancel;
};

RunControl::RunControl() { m_clock.start(); }
// Defined here, where Watched is complete, as unique_ptr needs that to delete it.
RunControl::~RunControl() = default;

// Only the address is kept, so the connection must outlive this object.
void RunControl::watch(db::Connection &connection)
{
    auto w = std::make_unique<Watched>();
    w->connection = &connection;
    w->base = connection.rowsRead();
    w->cancel = std::make_unique<db::CancelRequest>(connection);
    const std::lock_guard lock(m_mutex);
    m_watched.push_back(std::move(w));
}

// The copy watches the same connections with a new clock, new bases and no cancellation. watch()
// locks the copy's mutex, not the one held here.
std::unique_ptr<RunControl> RunControl::again() const
{
    auto next = std::make_unique<RunControl>();
    const std::lock_guard lock(m_mutex);
    for (const auto &w : m_watched)
        next->watch(*w->connection);
    return next;
}

void RunControl::cancel()
{
    // Raised before the requests go out, so the flag is already set when a query breaks off
    // because of them.
    m_cancelled.store(true, std::memory_order_release);
    const std::lock_guard lock(m_mutex);
    for (const auto &w : m_watched)
        w->cancel->send();
}

void RunControl::throwIfCancelled() const
{
    if (cancelled())
        throw RunCancelled();
}

qint64 RunControl::rowsRead() const
{
    const std::lock_guard lock(m_mutex);
    qint64 n = 0;
    for (const auto &w : m_watched)
        n += w->connection->rowsRead() - w->base;
    return n;
}

// For example, 12345 rows, one page and 2500 ms give "12.345 linhas lidas, 1 página, 2,5 s". The
// page part is left out while there are none.
QString RunControl::progressText() const
{
    const QLocale pt(QLocale::Portuguese, QLocale::Brazil);
    const QString seconds = pt.toString(double(elapsedMs()) / 1000.0, 'f', 1) + QStringLiteral(" s");
    const int p = pages();
    const QString rows = pt.toString(rowsRead()) + QStringLiteral(" linhas lidas");
    if (p == 0)
        return rows + QStringLiteral(", ") + seconds;
    return rows + QStringLiteral(", ") + pt.toString(p) + (p == 1 ? QStringLiteral(" página, ") : QStringLiteral(" páginas, "))
         + seconds;
}

void releaseFreedMemory()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

void releaseFreedMemoryLater()
{
    // Runs on a pool thread, so the caller does not wait for the trim.
    QThreadPool::globalInstance()->start([] { releaseFreedMemory(); });
}

} // namespace ardel
