#pragma once

#include "printing/engine/page_list.h"
#include "printing/preview_source.h"

#include <atomic>
#include <exception>
#include <thread>

namespace reportengine {
class Report;
} // namespace reportengine

namespace ardel {

class RunControl;

// A report filled on a thread of its own while the preview shows its
// pages as they come: page 1 as soon as it is filled. The fill checks the
// run's control between pages; stopping it also cancels the statement a
// band handler has in flight. The pages go with the source.
class BackgroundReportSource final : public PreviewSource
{
public:
    // The control is the run's (its connections, its counters); not owned.
    BackgroundReportSource(reportengine::Report &report, RunControl &control);
    // Stops the fill and waits for it.
    ~BackgroundReportSource() override;

    // Starts the fill and returns at once.
    void generate() override;
    int pageCount() const override { return m_pages.pageCount(); }
    QSizeF pageSizeMm(int index) const override;
    void paintPage(int index, QPainter &painter, double pixelsPerMm) const override;
    // Waits for the fill (the window answering), then prints in the
    // background with progress by page.
    void print(QWidget *parent) override;
    bool filling() const override { return m_running.load(std::memory_order_acquire); }
    QString progress() const override;
    void takeFailure() override;
    void stop() override;

private:
    reportengine::Report &m_report;
    RunControl &m_control;
    reportengine::PageList m_pages;
    std::thread m_thread;
    std::atomic<bool> m_running{false};
    std::exception_ptr m_failure; // written by the fill before m_running drops
};

} // namespace ardel
