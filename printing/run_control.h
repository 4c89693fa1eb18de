#pragma once

// One run of a report off the window's thread, as the window and the work
// share it: the flag the work checks between statements and pages, the
// server-side cancel of every connection the run reads through, and the
// counters the progress line shows. Everything here may be called from
// either thread, except watch(), which comes before the work starts.
//
// Why a worker thread and not libpq's asynchronous calls driven by the
// event loop: a run is more than one statement. The band handlers open
// returns and totals statements in the middle of the fill, and the fill
// itself is long plain code; only a thread keeps the window live through
// both without turning the engine inside out. The connection stays single
// flight: the print base form's guard drops a second action, and the run
// freezes the controls whose leave checks would use the connection.

#include <QElapsedTimer>
#include <QString>

#include <atomic>
#include <exception>
#include <memory>
#include <mutex>
#include <vector>

namespace ardel::db {
class CancelRequest;
class Connection;
} // namespace ardel::db

namespace ardel {

// Ends the work of a cancelled run: not a failure, nothing is shown.
class RunCancelled final : public std::exception
{
public:
    const char *what() const noexcept override { return "Run cancelled"; }
};

class RunControl
{
public:
    RunControl(); // starts the clock
    ~RunControl();
    RunControl(const RunControl &) = delete;
    RunControl &operator=(const RunControl &) = delete;

    // A connection the run reads through: its rows count as read from now,
    // and cancel() stops its statement. The cancel request is taken now,
    // while nothing else uses the connection.
    void watch(db::Connection &connection);
    // A new control over the same connections, for a later run (printing
    // what a preview shows).
    std::unique_ptr<RunControl> again() const;

    // Sets the flag and asks the server of every watched connection to stop
    // the statement it runs. May be called again: a statement that started
    // just after the first request is stopped by the next.
    void cancel();
    bool cancelled() const { return m_cancelled.load(std::memory_order_acquire); }
    // Throws RunCancelled once cancel() was called.
    void throwIfCancelled() const;

    qint64 rowsRead() const;
    void pageDone() { m_pages.fetch_add(1, std::memory_order_relaxed); }
    int pages() const { return m_pages.load(std::memory_order_relaxed); }
    qint64 elapsedMs() const { return m_clock.elapsed(); }
    // "12.345 linhas lidas, 3 páginas, 2,4 s": rows while nothing is filled
    // yet, pages once there are.
    QString progressText() const;

private:
    struct Watched;
    std::atomic<bool> m_cancelled{false};
    std::atomic<int> m_pages{0};
    mutable std::mutex m_mutex; // m_watched: a connection may join while a run goes on
    std::vector<std::unique_ptr<Watched>> m_watched;
    QElapsedTimer m_clock;
};

// Hands the heap's free pages back to the system after a large run: freed
// pages and rows would otherwise stay in the process's resident size.
void releaseFreedMemory();
// The same on a thread of the global pool: on a large heap it takes a while.
void releaseFreedMemoryLater();

} // namespace ardel
