#include "printing/background_source.h"

#include "printing/engine/report.h"
#include "printing/run_control.h"
#include "printing/run_progress.h"

#include <QThreadPool>
#include <QWidget>

namespace ardel {

namespace {

// Hands the pages on as they are filled; a cancelled run stops at the next page.
class CheckedSink final : public reportengine::PageSink
{
public:
    CheckedSink(reportengine::PageList &pages, RunControl &control) : m_pages(pages), m_control(control) {}
    void begin(int count) override { m_pages.begin(count); }
    void addPage(reportengine::Page &&page) override
    {
        m_control.throwIfCancelled();
        m_pages.addPage(std::move(page));
        m_control.pageDone();
    }
    void end() override { m_pages.end(); }

private:
    reportengine::PageList &m_pages;
    RunControl &m_control;
};

} // namespace

BackgroundReportSource::BackgroundReportSource(reportengine::Report &report, RunControl &control)
    : m_report(report), m_control(control)
{
}

BackgroundReportSource::~BackgroundReportSource()
{
    stop();
    // A year's pages take a good part of a second to free: not on the
    // window's thread. Then the heap's free pages go back to the system.
    auto pages = std::make_shared<std::vector<std::shared_ptr<const reportengine::Page>>>(m_pages.take());
    QThreadPool::globalInstance()->start([pages] {
        pages->clear();
        releaseFreedMemory();
    });
}

void BackgroundReportSource::generate()
{
    stop();
    m_failure = nullptr;
    m_running.store(true, std::memory_order_release);
    m_thread = std::thread([this] {
        try {
            CheckedSink sink(m_pages, m_control);
            m_report.run(sink);
        } catch (const RunCancelled &) {
        } catch (...) {
            // The server's answer to a cancel is no failure either.
            if (!m_control.cancelled())
                m_failure = std::current_exception();
        }
        m_running.store(false, std::memory_order_release);
    });
}

void BackgroundReportSource::stop()
{
    if (!m_thread.joinable())
        return;
    if (filling())
        m_control.cancel();
    m_thread.join();
}

QSizeF BackgroundReportSource::pageSizeMm(int index) const
{
    const auto p = m_pages.page(index);
    return p ? p->size : QSizeF();
}

void BackgroundReportSource::paintPage(int index, QPainter &painter, double pixelsPerMm) const
{
    if (const auto p = m_pages.page(index))
        reportengine::paintPage(*p, painter, pixelsPerMm);
}

QString BackgroundReportSource::progress() const { return m_control.progressText(); }

void BackgroundReportSource::takeFailure()
{
    if (filling() || !m_failure)
        return;
    std::exception_ptr f = std::exchange(m_failure, nullptr);
    std::rethrow_exception(f);
}

void BackgroundReportSource::print(QWidget *parent)
{
    QWidget *window = parent ? parent->window() : nullptr;
    try {
        if (filling())
            waitInBackground(window, m_control, [this] { return !filling(); },
                             QStringLiteral("Gerando o relatório"));
        // Printing fills the report again: never beside the preview's fill.
        stop();
        const std::unique_ptr<RunControl> control = m_control.again();
        printInBackground(window, m_report, *control);
    } catch (const RunCancelled &) {
    }
}

} // namespace ardel
