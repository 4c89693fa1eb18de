/*
 * Paints the items of a filled page, placed in millimetres, onto a QPainter. The other paintPage
 * forms all end in the one that takes a Page and pixelsPerMm; it sets up a Painter, and std::visit
 * picks that struct's overload for each item. The Painter lives for one page and remembers the
 * font and pen it last set, so the item calls depend on each other: one that changes the pen for a
 * shape must clear penSet for the next text.
 */
#include "printing/engine/page.h"

#include "printing/engine/fonts.h"

#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>

namespace reportengine {

namespace {

struct Painter
{
    QPainter &p;
    double s; // px per mm
    double dpiY;
    std::vector<QFont> fonts;
    std::vector<char> haveFont;
    int currentFont = -1;
    QRgb currentPen = 0;
    bool penSet = false;

    QPointF pt(QPointF mm) const { return {mm.x() * s, mm.y() * s}; }
    QRectF rc(const QRectF &mm) const { return {mm.x() * s, mm.y() * s, mm.width() * s, mm.height() * s}; }

    void operator()(const TextItem &t)
    {
        if (t.font != currentFont) {
            if (size_t(t.font) >= fonts.size()) {
                fonts.resize(t.font + 1);
                haveFont.resize(t.font + 1, 0);
            }
            if (!haveFont[t.font]) {
                fonts[t.font] = FontRegistry::instance().paintFont(t.font, dpiY, s);
                haveFont[t.font] = 1;
            }
            p.setFont(fonts[t.font]);
            currentFont = t.font;
        }
        if (!penSet || currentPen != t.color) {
            p.setPen(QColor::fromRgba(t.color));
            currentPen = t.color;
            penSet = true;
        }
        p.drawText(pt(t.origin), t.text);
    }
    void operator()(const LineItem &l)
    {
        QPen pen(QColor::fromRgba(l.color));
        // A negative width becomes 0, which Qt draws as a line one pixel wide, not as nothing.
        pen.setWidthF(std::max(l.width * s, 0.0));
        pen.setCapStyle(Qt::FlatCap);
        p.setPen(pen);
        penSet = false;
        p.drawLine(pt(l.from), pt(l.to));
    }
    void operator()(const RectItem &r)
    {
        if (r.penWidth > 0) {
            QPen pen(QColor::fromRgba(r.pen));
            pen.setWidthF(r.penWidth * s);
            pen.setJoinStyle(Qt::MiterJoin);
            p.setPen(pen);
        } else {
            p.setPen(Qt::NoPen);
        }
        penSet = false;
        p.setBrush(r.filled ? QBrush(QColor::fromRgba(r.fill)) : QBrush(Qt::NoBrush));
        const QRectF box = rc(r.rect);
        if (r.ellipse)
            p.drawEllipse(box);
        else if (r.radius > 0)
            p.drawRoundedRect(box, r.radius * s, r.radius * s);
        else
            p.drawRect(box);
        p.setBrush(Qt::NoBrush);
    }
    void operator()(const ImageItem &i)
    {
        if (!i.image.isNull())
            p.drawImage(rc(i.rect), i.image);
    }
    void operator()(const CheckItem &c)
    {
        const QRectF box = rc(c.rect);
        QPen pen(QColor::fromRgba(c.color));
        // The outline is 0.2 mm but at least half a pixel: at 2 px per mm, 0.4 is raised to 0.5.
        pen.setWidthF(std::max(0.2 * s, 0.5));
        p.setPen(pen);
        penSet = false;
        p.setBrush(Qt::NoBrush);
        p.drawRect(box);
        if (c.checked) {
            // A tick inside the box.
            QPainterPath tick;
            // The points are fractions of the box, with y growing downwards: in a 10 px box the
            // tick runs from (2, 5.5) down to (4.2, 7.8) and up to (8.2, 2.2).
            tick.moveTo(box.left() + box.width() * 0.2, box.top() + box.height() * 0.55);
            tick.lineTo(box.left() + box.width() * 0.42, box.top() + box.height() * 0.78);
            tick.lineTo(box.left() + box.width() * 0.82, box.top() + box.height() * 0.22);
            QPen tp(QColor::fromRgba(c.color));
            tp.setWidthF(std::max(box.width() * 0.14, 0.8));
            p.setPen(tp);
            p.drawPath(tick);
        }
    }
};

} // namespace

// Items are painted in list order, so later ones cover earlier ones. The caller's pen, brush, font
// and render hints come back with restore.
void paintPage(const Page &page, QPainter &painter, double pixelsPerMm)
{
    QPaintDevice *dev = painter.device();
    const double dpiY = dev ? dev->logicalDpiY() : 96.0;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    Painter p{painter, pixelsPerMm, dpiY, {}, {}};
    for (const PageItem &item : page.items)
        std::visit(p, item);
    painter.restore();
}

void paintPage(const Page &page, QPainter &painter)
{
    QPaintDevice *dev = painter.device();
    const double dpiX = dev ? dev->logicalDpiX() : 96.0;
    // At 96 dpi this is about 3.78 px per mm.
    paintPage(page, painter, dpiX / 25.4);
}

void PageDocument::paintPage(int index, QPainter &painter, double pixelsPerMm) const
{
    // The qualified name is needed: a plain paintPage would find only the members of this class.
    // at() throws std::out_of_range for an index outside the document.
    reportengine::paintPage(m_pages.at(index), painter, pixelsPerMm);
}

void PageDocument::paintPage(int index, QPainter &painter) const
{
    reportengine::paintPage(m_pages.at(index), painter);
}

} // namespace reportengine
