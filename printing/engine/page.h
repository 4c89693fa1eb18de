#pragma once

// The filled page model: what a report run produces, page by page, as lists
// of positioned primitives in millimetres from the paper's top-left corner.
// One routine paints a page onto any QPainter (screen, printer, PDF), so all
// devices show the same thing.

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QRgb>
#include <QSizeF>
#include <QString>

#include <memory>
#include <variant>
#include <vector>

class QPainter;

namespace reportengine {

// A font as a layout names it ("Arial", "Verdana"); sizes in points.
struct FontDesc
{
    QString family = QStringLiteral("Arial");
    double pointSize = 8;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool operator==(const FontDesc &) const = default;
};

// Text drawn from its baseline's left end. Positions were computed against
// the reference metrics, so wrapping and alignment do not depend on the
// device the page is painted on.
struct TextItem
{
    QPointF origin; // mm: left end of the baseline
    QString text;
    int font = 0;   // index in the font registry (fonts.h)
    QRgb color = 0xff000000;
};

struct LineItem
{
    QPointF from, to; // mm
    double width = 0.2; // mm
    QRgb color = 0xff000000;
};

struct RectItem
{
    QRectF rect; // mm
    bool filled = false;
    QRgb fill = 0xffffffff;
    double penWidth = 0; // mm; 0 draws no border
    QRgb pen = 0xff000000;
    double radius = 0;   // mm, rounded corners
    bool ellipse = false;
};

struct ImageItem
{
    QRectF rect; // mm
    QImage image;
};

struct CheckItem
{
    QRectF rect; // mm, the box
    bool checked = false;
    QRgb color = 0xff000000;
};

using PageItem = std::variant<TextItem, LineItem, RectItem, ImageItem, CheckItem>;

struct Page
{
    QSizeF size{210, 297}; // mm, as the paper lies (landscape: wider than high)
    int number = 0;        // 1-based
    std::vector<PageItem> items;
};

// Paints a page with its top-left corner at the painter's origin.
// pixelsPerMm: device pixels per millimetre (zoom of a viewer); fonts follow.
void paintPage(const Page &page, QPainter &painter, double pixelsPerMm);
// At the real size of the painter's device (its logical DPI).
void paintPage(const Page &page, QPainter &painter);

// Receives pages as a report run finishes them. Printer and PDF paint and
// drop each page; the screen keeps them.
class PageSink
{
public:
    virtual ~PageSink() = default;
    virtual void begin(int /*pageCountIfKnown*/) {}
    virtual void addPage(Page &&page) = 0;
    virtual void end() {}
};

// Pages kept in memory for the screen viewer.
class PageDocument : public PageSink
{
public:
    int pageCount() const { return int(m_pages.size()); }
    const Page &page(int index) const { return m_pages.at(index); } // 0-based
    QSizeF pageSize(int index) const { return m_pages.at(index).size; }
    void paintPage(int index, QPainter &painter, double pixelsPerMm) const;
    void paintPage(int index, QPainter &painter) const;

    void addPage(Page &&page) override { m_pages.push_back(std::move(page)); }
    void clear() { m_pages.clear(); }

private:
    std::vector<Page> m_pages;
};

} // namespace reportengine
