#include "printing/report_source.h"

#include "printing/engine/report.h"

namespace ardel {

void ReportPreviewSource::generate()
{
    m_pages.clear();
    // Pages go into the document as they are finished, so a run that fails
    // leaves the ones made before it.
    m_report.run(m_pages);
}

void ReportPreviewSource::paintPage(int index, QPainter &painter, double pixelsPerMm) const
{
    m_pages.paintPage(index, painter, pixelsPerMm);
}

void ReportPreviewSource::print(QWidget *parent) { m_report.printToPrinter(parent); }

} // namespace ardel
