#pragma once

#include <QAbstractScrollArea>
#include <QString>

namespace ardel {

class PreviewSource;

// Screen viewer of a report: one page at a time on a scrolling surface, the
// page on the window colour with a margin around it over the button-shadow
// colour. Pages are painted by the report's own paint routine.
class PageViewer : public QAbstractScrollArea
{
    Q_OBJECT
public:
    enum class ZoomSetting { PageWidth, WholePage, Percentage };

    explicit PageViewer(QWidget *parent = nullptr);

    void setSource(PreviewSource *source); // not owned
    PreviewSource *source() const { return m_source; }

    // Space around the page, in pixels.
    static constexpr int kGap = 30;

    int pageCount() const;
    int absolutePageNo() const { return m_page + 1; } // 1-based
    void firstPage();
    void priorPage();
    void nextPage();
    void lastPage();
    // Out-of-range numbers go to the nearest page.
    void gotoPage(int absolutePageNo);
    // The source has new pages: show them and report the state.
    void refresh();

    ZoomSetting zoomSetting() const { return m_zoomSetting; }
    void setZoomSetting(ZoomSetting setting);
    int zoomPercentage() const { return m_percentage; }
    // Also switches the zoom setting to a percentage.
    void setZoomPercentage(int percent);
    // Effective scale of the page on screen.
    double pixelsPerMm() const;
    QRect pageRect() const; // in viewport coordinates

    QString status() const { return m_status; }
    void setStatus(const QString &status);
    // "Página n de m", with "…" and the fill's progress while pages come.
    void updateStatus();

    void print();

signals:
    void pageChanged(int absolutePageNo);
    void statusChanged(const QString &status);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    QSizeF currentPageMm() const;
    void updateScrollBars();
    void setPage(int index);

    PreviewSource *m_source = nullptr;
    int m_page = 0; // 0-based
    ZoomSetting m_zoomSetting = ZoomSetting::PageWidth;
    int m_percentage = 100;
    QString m_status;
};

} // namespace ardel
