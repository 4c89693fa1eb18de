// Output: filled pages painted onto screen, printer and PDF.

#include "printing/engine/fonts.h"
#include "printing/engine/page.h"
#include "printing/engine/report.h"

#include <QFileDevice>
#include <QGlyphRun>
#include <QPageLayout>
#include <QPageSize>
#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QPrinter>
#include <QRawFont>

#include <functional>
#include <stdexcept>
#include <utility>

namespace reportengine {

// ---- painting ---------------------------------------------------------------

namespace {

// Visitor that paints one page, called by std::visit once per item. It remembers which font and
// pen it last set on p, so texts in one style skip those calls. This holds only while nothing else
// changes the font or pen of p between items.
struct Painter
{
    QPainter &p;
    double s; // px per mm
    double dpiY;
    // Screen pixels: a font there advances by whole pixels per glyph, which
    // makes a line up to a fifth wider or narrower than the layout measured
    // it (right-aligned figures then cross their cells' borders). There the
    // glyphs go where the font's design puts them at the exact size.
    bool placeGlyphs;
    std::vector<QFont> fonts;
    std::vector<char> haveFont;
    std::vector<QRawFont> rawFonts;
    int currentFont = -1;
    QRgb currentPen = 0;
    // False until a text sets its pen, and again after each line, box or check mark, since those
    // put their own pen on p. Otherwise a text whose colour equals currentPen would be drawn with
    // the shape's pen.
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
            // A default-built QFont looks like any other, so haveFont tells which slots are
            // filled. Resizing for index 5 also makes slots 0 to 4, which stay unmarked until they
            // are used.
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
        // Both ways of drawing use the pen set above. When drawPlaced returns false it has drawn
        // nothing yet, so drawText does not double the text.
        if (!placeGlyphs || !drawPlaced(t))
            p.drawText(pt(t.origin), t.text);
    }
    // False when the font lacks a glyph: drawText falls back to another font.
    bool drawPlaced(const TextItem &t)
    {
        if (size_t(t.font) >= rawFonts.size())
            rawFonts.resize(t.font + 1);
        QRawFont &raw = rawFonts[t.font];
        // An invalid entry means not loaded yet. A font that fails to load is tried again at its
        // next text, and each time drawText takes over.
        if (!raw.isValid()) {
            raw = QRawFont::fromFont(FontRegistry::instance().font(t.font));
            if (!raw.isValid())
                return false;
            // Points to millimetres to pixels, without rounding: 9 pt is 3.175 mm, which at 4 px
            // per mm is 12.7 px.
            raw.setPixelSize(FontRegistry::instance().desc(t.font).pointSize / 72.0 * 25.4 * s);
        }
        const QList<quint32> glyphs = raw.glyphIndexesForString(t.text);
        // Glyph 0 stands for a missing character. The counts differ, for instance, when one
        // character takes two QChars, as those outside the basic plane do; that text goes to
        // drawText too.
        if (glyphs.size() != t.text.size() || glyphs.contains(0u))
            return false;
        const QList<QPointF> advances = raw.advancesForGlyphIndexes(glyphs, QRawFont::UseDesignMetrics);
        QList<QPointF> positions;
        positions.reserve(glyphs.size());
        double x = 0;
        // Each glyph starts where the advances before it end: advances of 5.5, 6.25 and 4 give the
        // x positions 0, 5.5 and 11.75, counted from the text's origin.
        for (const QPointF &a : advances) {
            positions.append(QPointF(x, 0));
            x += a.x();
        }
        QGlyphRun run;
        run.setRawFont(raw);
        run.setGlyphIndexes(glyphs);
        run.setPositions(positions);
        run.setUnderline(FontRegistry::instance().desc(t.font).underline);
        p.drawGlyphRun(pt(t.origin), run);
        return true;
    }
    void operator()(const LineItem &l)
    {
        QPen pen(QColor::fromRgba(l.color));
        pen.setWidthF(std::max(l.width * s, 0.0));
        // Flat ends stop at the end points; the default square cap would lengthen the line by half
        // its width at each end.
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
        // The border is centred on this rectangle's edge, so half of penWidth falls outside it.
        // For an ellipse, radius is ignored.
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
        pen.setWidthF(std::max(0.2 * s, 0.5));
        p.setPen(pen);
        penSet = false;
        p.setBrush(Qt::NoBrush);
        p.drawRect(box);
        if (c.checked) {
            // A tick inside the box.
            QPainterPath tick;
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

void paintPage(const Page &page, QPainter &painter, double pixelsPerMm)
{
    QPaintDevice *dev = painter.device();
    const double dpiY = dev ? dev->logicalDpiY() : 96.0;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    const int type = dev ? dev->devType() : 0;
    const bool raster = type == QInternal::Image || type == QInternal::Pixmap || type == QInternal::Widget;
    Painter p{painter, pixelsPerMm, dpiY, raster, {}, {}, {}};
    for (const PageItem &item : page.items)
        std::visit(p, item);
    painter.restore();
}

void paintPage(const Page &page, QPainter &painter)
{
    QPaintDevice *dev = painter.device();
    const double dpiX = dev ? dev->logicalDpiX() : 96.0;
    paintPage(page, painter, dpiX / 25.4);
}

void PageDocument::paintPage(int index, QPainter &painter, double pixelsPerMm) const
{
    reportengine::paintPage(m_pages.at(index), painter, pixelsPerMm);
}

void PageDocument::paintPage(int index, QPainter &painter) const
{
    reportengine::paintPage(m_pages.at(index), painter);
}

// ---- devices ----------------------------------------------------------------

namespace {

Report::ScreenViewer &screenViewer()
{
    static Report::ScreenViewer v;
    return v;
}

PrinterProvider *&installedPrinterProvider()
{
    static PrinterProvider *p = nullptr;
    return p;
}

// QPageSize gets the sheet upright and the orientation turns it: 297 x 210 becomes 210 x 297 with
// Landscape. A square sheet counts as portrait. ExactMatch keeps the size as given instead of
// taking a standard size near it.
QPageLayout layoutFor(QSizeF sizeMm)
{
    const bool landscape = sizeMm.width() > sizeMm.height();
    const QSizeF portrait = landscape ? sizeMm.transposed() : sizeMm;
    return QPageLayout(QPageSize(portrait, QPageSize::Millimeter, QString(), QPageSize::ExactMatch),
                       landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                       QPageLayout::Millimeter);
}

// Paints pages as they come and lets them go.
class PaintingSink : public PageSink
{
public:
    // The device is held by reference and must outlive the sink. The page limits are 1-based and
    // inclusive; 0 leaves that side open.
    PaintingSink(QPagedPaintDevice &device, std::function<double()> pxPerMm, int fromPage = 0, int toPage = 0)
        : m_device(device)
        , m_pxPerMm(std::move(pxPerMm))
        , m_from(fromPage)
        , m_to(toPage)
    {
    }
    void addPage(Page &&page) override
    {
        // With limits 2 and 4, pages 2 to 4 are painted. A skipped page neither starts the painter
        // nor adds a sheet.
        if ((m_from > 0 && page.number < m_from) || (m_to > 0 && page.number > m_to))
            return;
        if (!m_painter.isActive()) {
            // The layout has to be set before begin, which opens the first sheet; that is why
            // newPage is called only for later pages.
            m_device.setPageLayout(layoutFor(page.size));
            if (!m_painter.begin(&m_device))
                throw std::runtime_error("cannot start painting the report output");
        } else {
            // A new size has to be set before newPage, because it applies from the sheet started
            // next.
            const QPageLayout want = layoutFor(page.size);
            if (!(m_device.pageLayout().fullRect(QPageLayout::Millimeter).size()
                  == want.fullRect(QPageLayout::Millimeter).size()))
                m_device.setPageLayout(want);
            m_device.newPage();
        }
        paintPage(page, m_painter, m_pxPerMm());
        ++m_painted;
    }
    void end() override
    {
        if (m_painter.isActive())
            m_painter.end();
    }
    int painted() const { return m_painted; }

private:
    QPagedPaintDevice &m_device;
    std::function<double()> m_pxPerMm;
    QPainter m_painter;
    int m_from, m_to;
    int m_painted = 0;
};

} // namespace

void Report::writePdf(const QString &fileName)
{
    QPdfWriter writer(fileName);
    writePdf(writer, fileName);
}

void Report::writePdf(QIODevice *device)
{
    QPdfWriter writer(device);
    QString name;
    if (auto *file = qobject_cast<QFileDevice *>(device))
        name = file->fileName();
    writePdf(writer, name);
}

void Report::writePdf(QPdfWriter &writer, const QString &fileName)
{
    if (!writer.setPageLayout(layoutFor(page.pageSize())))
        throw std::runtime_error("invalid page layout");
    writer.setCreator(QStringLiteral("reportengine"));
    writer.setTitle(name);
    // Set before the run, as the sink's scale is taken from it: 1200 / 25.4 is about 47.24 px per
    // mm.
    writer.setResolution(1200);
    PaintingSink sink(writer, [&writer] { return writer.resolution() / 25.4; });
    run(sink);
    if (sink.painted() == 0)
        throw std::runtime_error("no page was written to " + fileName.toStdString());
}

QPageLayout Report::pageLayout() const
{
    return layoutFor(page.pageSize());
}

bool Report::printTo(QPrinter &printer)
{
    // Full page puts the origin at the paper's corner, from which the item positions are measured.
    printer.setFullPage(true);
    printer.setPageLayout(pageLayout());
    int from = 0, to = 0;
    // Only this mode limits the output; otherwise both numbers stay 0, which the sink takes as no
    // limit. The report still runs as a whole, and the sink drops the pages outside the range.
    if (printer.printRange() == QPrinter::PageRange) {
        from = printer.fromPage();
        to = printer.toPage();
    }
    PaintingSink sink(printer, [&printer] { return printer.resolution() / 25.4; }, from, to);
    run(sink);
    return true;
}

bool Report::printToPrinter(QWidget *parent)
{
    PrinterProvider *provider = installedPrinterProvider();
    if (!provider)
        throw std::runtime_error("no printer provider is installed");
    QPrinter *printer = provider->printerFor(*this, parent);
    // Getting no printer is an ordinary result, returned as false, while a missing provider
    // throws. The printer is used here but not deleted.
    if (!printer)
        return false;
    return printTo(*printer);
}

bool Report::print(QWidget *parent)
{
    switch (device) {
    case Device::Screen:
        if (!screenViewer())
            throw std::runtime_error("no screen viewer is installed");
        screenViewer()(*this);
        return true;
    case Device::Printer:
        return printToPrinter(parent);
    case Device::PdfFile:
        writePdf(pdfFileName);
        return true;
    }
    return false;
}

void Report::setScreenViewer(ScreenViewer viewer)
{
    screenViewer() = std::move(viewer);
}

// Returns the provider installed until now, so that a caller can put it back later. Only the
// pointer is stored: the provider must live as long as it is installed.
PrinterProvider *Report::setPrinterProvider(PrinterProvider *provider)
{
    return std::exchange(installedPrinterProvider(), provider);
}

PrinterProvider *Report::printerProvider()
{
    return installedPrinterProvider();
}

// ---- PdfPrinterProvider -------------------------------------------------------

PdfPrinterProvider::PdfPrinterProvider(QString fileName)
    : m_fileName(std::move(fileName))
{
}

PdfPrinterProvider::~PdfPrinterProvider() = default;

void PdfPrinterProvider::setPageRange(int from, int to)
{
    m_from = from;
    m_to = to;
}

// The provider keeps ownership of the printer it returns. The next call replaces m_printer and
// destroys the earlier printer, so a pointer from an earlier call must not be used after that.
QPrinter *PdfPrinterProvider::printerFor(Report &report, QWidget *)
{
    // A new printer per print: a PDF printer writes its file once.
    m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    m_printer->setOutputFormat(QPrinter::PdfFormat);
    m_printer->setOutputFileName(m_fileName);
    m_printer->setDocName(report.name);
    m_printer->setPageLayout(report.pageLayout());
    // The range mode has to be set along with the numbers, because printTo reads them only in that
    // mode.
    if (m_from > 0 || m_to > 0) {
        m_printer->setPrintRange(QPrinter::PageRange);
        m_printer->setFromTo(m_from, m_to);
    }
    return m_printer.get();
}

} // namespace reportengine
