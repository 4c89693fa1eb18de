/*
 * Shows one page of a PreviewSource at a time, scaled, centred or scrolled, and reports page and
 * status changes by signals. Page moves go through setPage, which keeps the index in range. The
 * scale is worked out afresh from the zoom setting, the page size and the viewport whenever it is
 * needed; pageRect and updateScrollBars both use it, so drawing and scroll ranges agree. Whatever
 * changes page, zoom or size must call updateScrollBars, which also asks for the repaint. An empty
 * page size stands for "no page" throughout.
 */
#include "printing/page_viewer.h"

#include "printing/preview_source.h"

#include <QPainter>
#include <QPaintEvent>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace ardel {
namespace {
constexpr int kLineIncrement = 8; // px per scroll-bar line
constexpr double kMmPerInch = 25.4;
} // namespace

PageViewer::PageViewer(QWidget *parent) : QAbstractScrollArea(parent)
{
    setFocusPolicy(Qt::NoFocus);
    // Always there, so that fitting the page width cannot make it come and go.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    verticalScrollBar()->setSingleStep(kLineIncrement);
    horizontalScrollBar()->setSingleStep(kLineIncrement);
    // paintEvent fills the whole viewport itself.
    viewport()->setAutoFillBackground(false);
}

void PageViewer::setSource(PreviewSource *source)
{
    m_source = source;
    m_page = 0;
    refresh();
}

int PageViewer::pageCount() const { return m_source ? m_source->pageCount() : 0; }

QSizeF PageViewer::currentPageMm() const
{
    if (!m_source || m_page >= m_source->pageCount())
        return {};
    return m_source->pageSizeMm(m_page);
}

// With 900 px of width and a page of 210 mm, PageWidth gives (900 - 60) / 210 = 4 px per mm.
// WholePage takes the smaller of the two fits. The floor of 1 px keeps the scale positive in a
// viewport smaller than its margins. Without a page the percentage scale is returned.
double PageViewer::pixelsPerMm() const
{
    const double natural = logicalDpiX() / kMmPerInch;
    const QSizeF mm = currentPageMm();
    if (m_zoomSetting == ZoomSetting::Percentage || mm.isEmpty())
        return natural * m_percentage / 100.0;
    const double byWidth = std::max(1, viewport()->width() - 2 * kGap) / mm.width();
    if (m_zoomSetting == ZoomSetting::PageWidth)
        return byWidth;
    const double byHeight = std::max(1, viewport()->height() - 2 * kGap) / mm.height();
    return std::min(byWidth, byHeight);
}

QRect PageViewer::pageRect() const
{
    const QSizeF mm = currentPageMm();
    if (mm.isEmpty())
        return {};
    const double ppm = pixelsPerMm();
    const int w = int(std::lround(mm.width() * ppm));
    const int h = int(std::lround(mm.height() * ppm));
    const int contentW = w + 2 * kGap;
    const int contentH = h + 2 * kGap;
    // A page that fits with its margins is centred; otherwise the scroll bar shifts it. A 1000 px
    // page in an 800 px viewport scrolls up to 260, where x is 30 - 260 = -230 and the right edge
    // at 770 leaves the margin of 30.
    const int x = contentW <= viewport()->width() ? (viewport()->width() - w) / 2
                                                  : kGap - horizontalScrollBar()->value();
    const int y = contentH <= viewport()->height() ? (viewport()->height() - h) / 2
                                                   : kGap - verticalScrollBar()->value();
    return {x, y, w, h};
}

void PageViewer::updateScrollBars()
{
    const QSizeF mm = currentPageMm();
    int contentW = 0, contentH = 0;
    if (!mm.isEmpty()) {
        const double ppm = pixelsPerMm();
        contentW = int(std::lround(mm.width() * ppm)) + 2 * kGap;
        contentH = int(std::lround(mm.height() * ppm)) + 2 * kGap;
    }
    const QSize vp = viewport()->size();
    horizontalScrollBar()->setRange(0, std::max(0, contentW - vp.width()));
    horizontalScrollBar()->setPageStep(vp.width());
    verticalScrollBar()->setRange(0, std::max(0, contentH - vp.height()));
    verticalScrollBar()->setPageStep(vp.height());
    // Needed even when the ranges stay the same, as the page shown may be another.
    viewport()->update();
}

void PageViewer::setPage(int index)
{
    const int count = pageCount();
    // Kept apart because std::clamp must not be given an upper bound of -1.
    if (count == 0)
        index = 0;
    else
        index = std::clamp(index, 0, count - 1);
    const bool changed = index != m_page;
    m_page = index;
    if (changed) {
        verticalScrollBar()->setValue(0);
        updateScrollBars();
    }
    // Done for an unchanged page too, as the page count may have grown. The signal comes last, so
    // receivers find page and status up to date.
    updateStatus();
    if (changed)
        emit pageChanged(absolutePageNo());
}

void PageViewer::firstPage() { setPage(0); }
void PageViewer::priorPage() { setPage(m_page - 1); }
void PageViewer::nextPage() { setPage(m_page + 1); }
void PageViewer::lastPage() { setPage(pageCount() - 1); }
void PageViewer::gotoPage(int absolutePageNo) { setPage(absolutePageNo - 1); }

void PageViewer::refresh()
{
    const int before = m_page;
    const int count = pageCount();
    m_page = count == 0 ? 0 : std::clamp(m_page, 0, count - 1);
    updateScrollBars();
    updateStatus();
    // Sent even for the same page number, so that listeners learn of new pages. Without pages it
    // is sent just when the index fell back to 0.
    if (m_page != before || count > 0)
        emit pageChanged(absolutePageNo());
}

void PageViewer::setZoomSetting(ZoomSetting setting)
{
    m_zoomSetting = setting;
    updateScrollBars();
}

void PageViewer::setZoomPercentage(int percent)
{
    // The lower bound keeps the scale above zero.
    m_percentage = std::clamp(percent, 1, 1000);
    m_zoomSetting = ZoomSetting::Percentage;
    updateScrollBars();
}

void PageViewer::setStatus(const QString &status)
{
    if (status == m_status)
        return;
    m_status = status;
    emit statusChanged(m_status);
}

void PageViewer::updateStatus()
{
    const int count = pageCount();
    // Without pages, a text given through setStatus stays.
    if (count == 0)
        return;
    QString text = tr("Página %1 de %2").arg(absolutePageNo()).arg(count);
    if (m_source->filling())
        text += QChar(0x2026) + QStringLiteral("   ") + m_source->progress();
    setStatus(text);
}

void PageViewer::print()
{
    if (m_source)
        m_source->print(window());
}

void PageViewer::paintEvent(QPaintEvent *)
{
    QPainter p(viewport());
    p.fillRect(viewport()->rect(), palette().color(QPalette::Dark));
    const QRect r = pageRect();
    // Also covers a missing source, so m_source can be used below.
    if (r.isEmpty())
        return;
    p.fillRect(r.translated(2, 2), palette().color(QPalette::Shadow));
    p.fillRect(r, palette().color(QPalette::Base));
    p.save();
    // Set before the translation, since r is in viewport coordinates; the source then paints with
    // the page's corner as origin.
    p.setClipRect(r);
    p.translate(r.topLeft());
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    m_source->paintPage(m_page, p, pixelsPerMm());
    p.restore();
}

void PageViewer::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
}

// Repaints in full instead of shifting pixels: pageRect reads the new scroll values.
void PageViewer::scrollContentsBy(int, int) { viewport()->update(); }

} // namespace ardel
