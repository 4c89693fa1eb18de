#pragma once

#include "printing/preview_source.h"

#include "printing/engine/page.h"

namespace reportengine {
class Report;
} // namespace reportengine

namespace ardel {

// A report of the engine as the preview shows it: generated into pages kept
// in memory, each painted by the engine's own paint routine, printed on the
// printer that the installed printer provider gives (the print dialog in
// the module).
class ReportPreviewSource final : public PreviewSource
{
public:
    explicit ReportPreviewSource(reportengine::Report &report) : m_report(report) {}

    void generate() override;
    int pageCount() const override { return m_pages.pageCount(); }
    QSizeF pageSizeMm(int index) const override { return m_pages.pageSize(index); }
    void paintPage(int index, QPainter &painter, double pixelsPerMm) const override;
    void print(QWidget *parent) override;

    reportengine::Report &report() const { return m_report; }

private:
    reportengine::Report &m_report;
    reportengine::PageDocument m_pages;
};

} // namespace ardel
