/*
 * Renders a report's building blocks into page items on a band's canvas. Each render call receives
 * the component's position, appends what is to be painted and returns the height it took;
 * layoutComponents uses that height to push dependent components down and to let the container
 * grow. Text components share one render method and differ in currentText, which supplies the
 * string from a caption, a field, a total or the fill context. Field components look up their
 * column when first used with a pipeline. Totals need accumulate for each row and reset before a
 * new group, and show whatever has been gathered when they are rendered.
 */
#include "printing/engine/fill_p.h"
#include "printing/engine/fonts.h"
#include "printing/engine/report.h"

#include <QBuffer>
#include <QImageReader>

#include <algorithm>
#include <map>
#include <stdexcept>

namespace reportengine {

namespace {

// An unset colour becomes opaque black, which suits text and pens. Backgrounds therefore need the
// separate filled flag, or an unset brush would paint a black box.
QRgb rgba(const QColor &c) { return c.isValid() ? c.rgba() : 0xff000000; }

// The colour is left out because it travels with each item; texts that differ in colour alone
// share a font id.
FontDesc toDesc(const Font &f)
{
    FontDesc s;
    s.family = f.family;
    s.pointSize = f.size;
    s.bold = f.bold;
    s.italic = f.italic;
    s.underline = f.underline;
    return s;
}

} // namespace

// ---- geometry helpers -------------------------------------------------------

void itemExtent(const PageItem &item, double *top, double *bottom)
{
    // Text reaches from one ascent above its baseline to one descent below it, and a line extends
    // by half its width. Boxes count by their rectangle alone, without the pen.
    struct V
    {
        double *t, *b;
        void operator()(const TextItem &x) const
        {
            const FontRegistry &r = FontRegistry::instance();
            *t = x.origin.y() - r.ascent(x.font);
            *b = x.origin.y() + r.descent(x.font);
        }
        void operator()(const LineItem &x) const
        {
            *t = std::min(x.from.y(), x.to.y()) - x.width / 2;
            *b = std::max(x.from.y(), x.to.y()) + x.width / 2;
        }
        void operator()(const RectItem &x) const { *t = x.rect.top(), *b = x.rect.bottom(); }
        void operator()(const ImageItem &x) const { *t = x.rect.top(), *b = x.rect.bottom(); }
        void operator()(const CheckItem &x) const { *t = x.rect.top(), *b = x.rect.bottom(); }
    };
    std::visit(V{top, bottom}, item);
}

// Shifts every stored point by the same offset; sizes stay as they are, so an item can be moved
// after it has been laid out.
void translateItem(PageItem &item, double dx, double dy)
{
    const QPointF d(dx, dy);
    struct V
    {
        QPointF d;
        void operator()(TextItem &x) const { x.origin += d; }
        void operator()(LineItem &x) const { x.from += d, x.to += d; }
        void operator()(RectItem &x) const { x.rect.translate(d); }
        void operator()(ImageItem &x) const { x.rect.translate(d); }
        void operator()(CheckItem &x) const { x.rect.translate(d); }
    };
    std::visit(V{d}, item);
}

// ---- Component --------------------------------------------------------------

Component::Component(QString n)
    : name(std::move(n))
{
}

Component::~Component() = default;

// Keeps the id between renders and asks the registry again when the font's description has
// changed, so a font altered between two bands takes effect at the next render.
int TextComponent::fontId()
{
    const FontDesc s = toDesc(font);
    if (m_fontId < 0 || !(s == m_fontDesc)) {
        m_fontId = FontRegistry::instance().intern(s);
        m_fontDesc = s;
    }
    return m_fontId;
}

// Has two paths: a single line whose box may fit itself to the text, and wrapped text that may
// grow downwards. In both the box is appended before the text, so that the text is painted on top.
double TextComponent::render(FillContext &ctx, BandCanvas &canvas, double x, double y)
{
    const QString text = currentText(ctx);
    const int fid = fontId();
    const FontRegistry &reg = FontRegistry::instance();
    const double lh = reg.lineHeight(fid);
    const double asc = reg.ascent(fid);
    const QRgb color = rgba(font.color);

    double h = height;
    if (!wordWrap) {
        double bx = x, bw = width;
        const double w = text.isEmpty() ? 0 : reg.textWidth(fid, text);
        // The box takes the width of the text plus padding and keeps the edge or centre given by
        // the alignment. In a width of 40, a text of 18 with padding 1 gives a box of 20, which
        // starts 20 further right when right-aligned and 10 when centred.
        if (autoSize) {
            bw = w + 2 * padding;
            if (alignment == Align::Right)
                bx = x + width - bw;
            else if (alignment == Align::Center)
                bx = x + (width - bw) / 2;
        }
        if (background.isValid() || border) {
            RectItem r;
            r.rect = QRectF(bx, y, bw, h);
            r.filled = background.isValid();
            r.fill = rgba(background);
            r.penWidth = border ? borderWidth : 0;
            canvas.items.emplace_back(r);
        }
        // An empty text still takes up its height, and any background or border has already been
        // drawn.
        if (text.isEmpty())
            return h;
        // With autoSize the inner width equals the text width, so the alignment below adds
        // nothing. In a fixed box, a right-aligned text that is too wide sticks out to the left.
        const double inner = bw - 2 * padding;
        double tx = bx + padding;
        if (alignment == Align::Right)
            tx += inner - w;
        else if (alignment == Align::Center)
            tx += (inner - w) / 2;
        canvas.items.emplace_back(TextItem{QPointF(tx, y + asc), text, fid, color});
        return h;
    }

    const double inner = width - 2 * padding;
    const QStringList lines = text.isEmpty() ? QStringList() : wrapText(fid, text, inner);
    int shown = int(lines.size());
    // A stretching text grows to hold all its lines but does not fall below its design height: 5
    // lines of 4 mm make 20 mm even if 15 were designed. Without stretching the height is fixed,
    // and a text that is not empty shows at least its first line.
    if (stretch) {
        h = std::max(height, lines.size() * lh);
    } else {
        // Lines that do not fit the fixed height are not printed.
        shown = std::min<int>(shown, std::max(1, int((height + 1e-6) / lh)));
    }
    // Drawn once the final height is known, so the box encloses stretched text too.
    if (background.isValid() || border) {
        RectItem r;
        r.rect = QRectF(x, y, width, h);
        r.filled = background.isValid();
        r.fill = rgba(background);
        r.penWidth = border ? borderWidth : 0;
        canvas.items.emplace_back(r);
    }
    for (int i = 0; i < shown; ++i) {
        const QString &ln = lines[i];
        // A blank line adds no item, but its index still counts, so the lines after it keep their
        // distance.
        if (ln.isEmpty())
            continue;
        double tx = x + padding;
        if (alignment != Align::Left) {
            const double w = reg.textWidth(fid, ln);
            tx = alignment == Align::Right ? x + padding + inner - w : x + padding + (inner - w) / 2;
        }
        canvas.items.emplace_back(TextItem{QPointF(tx, y + asc + i * lh), ln, fid, color});
    }
    return h;
}

Label::Label(QString n, QString c)
    : TextComponent(std::move(n))
    , caption(std::move(c))
{
}

// ---- DBText -----------------------------------------------------------------

DBText::DBText(QString n, Pipeline *p, QString f, QString displayFormat)
    : TextComponent(std::move(n))
    , pipeline(p)
    , field(std::move(f))
    , m_format(displayFormat)
{
}

void DBText::setDisplayFormat(const QString &f)
{
    m_format = NumberFormat(f);
}

// Turns the current row's field into text according to its kind. Having no pipeline, no records or
// a null value gives an empty text instead of a zero or an error.
QString DBText::currentText(FillContext &ctx)
{
    // A closed query offers no fields at all; an empty one only nulls.
    if (!pipeline || pipeline->recordCount() == 0)
        return {};
    // The field is looked up by name once and again when another pipeline is assigned, as the
    // index belongs to the pipeline it came from.
    if (m_boundTo != pipeline) {
        m_fieldIndex = pipeline->requireField(field);
        m_boundTo = pipeline;
    }
    if (pipeline->isNull(m_fieldIndex))
        return {};
    switch (pipeline->fieldKind(m_fieldIndex)) {
    case FieldKind::Number:
        return m_format.format(pipeline->number(m_fieldIndex), ctx.numbers);
    case FieldKind::Date:
        // For dates the pattern held by the number format is used as a date pattern.
        return formatDateTime(m_format.isEmpty() ? QStringLiteral("dd/mm/yyyy") : m_format.pattern(),
                              pipeline->dateTime(m_fieldIndex), ctx.locale);
    case FieldKind::DateTime: {
        // Without a format the time shows only when there is one.
        const QDateTime dt = pipeline->dateTime(m_fieldIndex);
        QString f = m_format.pattern();
        if (f.isEmpty())
            f = dt.time() == QTime(0, 0) ? QStringLiteral("dd/mm/yyyy") : QStringLiteral("dd/mm/yyyy hh:nn:ss");
        return formatDateTime(f, dt, ctx.locale);
    }
    // Other kinds print their text as it is, without the display format.
    default:
        return pipeline->text(m_fieldIndex);
    }
}

DBMemo::DBMemo(QString n, Pipeline *p, QString f)
    : DBText(std::move(n), p, std::move(f))
{
    // Together these two send render down the wrapping path and let the component grow with its
    // text.
    wordWrap = true;
    stretch = true;
}

// ---- DBCalc -----------------------------------------------------------------

DBCalc::DBCalc(QString n, Pipeline *p, QString f, CalcKind k, Group *g, QString displayFormat)
    : TextComponent(std::move(n))
    , pipeline(p)
    , field(std::move(f))
    , kind(k)
    , resetGroup(g)
    , m_format(displayFormat)
{
    alignment = Align::Right;
}

// Setting the count to zero also makes the next value the new minimum and maximum.
void DBCalc::reset()
{
    m_sum = m_min = m_max = Decimal();
    m_count = 0;
}

// Adds the pipeline's current row to the total, so it must run once for each row, while the
// pipeline stands on that row.
void DBCalc::accumulate()
{
    if (!pipeline)
        return;
    if (m_boundTo != pipeline) {
        m_fieldIndex = pipeline->requireField(field);
        m_boundTo = pipeline;
    }
    // Counts rows, including those where the field is null. The field must exist all the same,
    // since it has been looked up above.
    if (kind == CalcKind::Count) {
        ++m_count;
        return;
    }
    // Nulls do not enter the count either, so 10, null and 20 average 15 and not 10.
    if (pipeline->isNull(m_fieldIndex))
        return;
    try {
        const Decimal v = pipeline->number(m_fieldIndex);
        // The first value sets both limits. Starting from zero instead would report 0 as the
        // minimum of 5 and 8.
        if (m_count == 0) {
            m_min = m_max = v;
        } else {
            if (v < m_min)
                m_min = v;
            if (m_max < v)
                m_max = v;
        }
        m_sum += v;
    } catch (const std::runtime_error &e) {
        // Which total it was: the value alone does not say where it came from.
        throw std::runtime_error(QStringLiteral("%1 (campo \"%2\")").arg(QString::fromUtf8(e.what()), field).toStdString());
    }
    // Reached once the value has been added; a value that raises is not counted.
    ++m_count;
}

Decimal DBCalc::value() const
{
    switch (kind) {
    case CalcKind::Sum:
        return m_sum;
    case CalcKind::Average:
        // With no values gathered the average is zero, which avoids a division by zero.
        return m_count ? m_sum.divided(Decimal(m_count), 12) : Decimal();
    case CalcKind::Count:
        return Decimal(m_count);
    case CalcKind::Minimum:
        return m_min;
    case CalcKind::Maximum:
        return m_max;
    }
    return {};
}

// Takes the total as it stands at this moment, so rendering before the last row has been
// accumulated prints a running total.
QString DBCalc::currentText(FillContext &ctx)
{
    return m_format.format(value(), ctx.numbers);
}

// ---- Variable ---------------------------------------------------------------

Variable::Variable(QString n, VariableType t, QString displayFormat)
    : TextComponent(std::move(n))
    , type(t)
    , m_format(displayFormat)
{
    alignment = Align::Right;
}

void Variable::setValue(const Decimal &v)
{
    // Integers round halves to the even neighbour: 2.5 becomes 2 and 3.5 becomes 4. Other types
    // keep the value as given.
    m_value = type == VariableType::Integer ? v.roundedHalfEven(0) : v;
}

// Text and dates come from their own members, and an invalid date prints nothing; the remaining
// types print the numeric value.
QString Variable::currentText(FillContext &ctx)
{
    switch (type) {
    case VariableType::Text:
        return m_text;
    case VariableType::Date:
        return m_date.isValid()
            ? formatDateTime(m_format.isEmpty() ? QStringLiteral("dd/mm/yyyy") : m_format.pattern(), m_date,
                             ctx.locale)
            : QString();
    default:
        return m_format.format(m_value, ctx.numbers);
    }
}

// ---- SystemVariable ---------------------------------------------------------

SystemVariable::SystemVariable(QString n, SystemValue w, QString f)
    : TextComponent(std::move(n))
    , what(w)
    , displayFormat(std::move(f))
{
}

// Times and page numbers come from the fill context, not from the clock or a counter here, so they
// are as current as the context at the time of rendering.
QString SystemVariable::currentText(FillContext &ctx)
{
    switch (what) {
    case SystemValue::PrintDateTime:
        return formatDateTime(displayFormat.isEmpty() ? QStringLiteral("dd/mm/yyyy hh:nn") : displayFormat,
                              ctx.printTime, ctx.locale);
    case SystemValue::PrintDate:
        return formatDateTime(displayFormat.isEmpty() ? QStringLiteral("dd/mm/yyyy") : displayFormat,
                              ctx.printTime, ctx.locale);
    case SystemValue::PageNumber:
        return QString::number(ctx.pageNumber);
    case SystemValue::PageCount:
        return QString::number(ctx.pageCount);
    case SystemValue::PageNofM:
        return QStringLiteral("%1 / %2").arg(ctx.pageNumber).arg(ctx.pageCount);
    }
    return {};
}

// ---- Image ------------------------------------------------------------------

Image::Image(QString n)
    : Component(std::move(n))
{
}

bool Image::loadFromData(const QByteArray &bytes)
{
    // Decodes into a local image first, so that unreadable bytes leave the previous picture in
    // place.
    QImage img;
    if (!img.loadFromData(bytes))
        return false;
    image = img;
    return true;
}

// Fits the picture into the component's box. KeepAspect and Original calculate a smaller rectangle
// and may centre it; any other mode fills the whole box, whatever the proportions.
void Image::renderImage(BandCanvas &canvas, const QImage &img, double x, double y)
{
    // A zero height or an empty image would otherwise end up as a divisor below.
    if (img.isNull() || width <= 0 || height <= 0)
        return;
    QRectF r(x, y, width, height);
    if (fit == ImageFit::KeepAspect || fit == ImageFit::Original) {
        double w = width, h = height;
        if (fit == ImageFit::Original) {
            // A picture without a stated resolution is taken at 3780 dots per metre, about 96 per
            // inch, so 378 pixels print 100 mm wide. Each side is limited to the box.
            const double dpmX = img.dotsPerMeterX() > 0 ? img.dotsPerMeterX() : 3780;
            const double dpmY = img.dotsPerMeterY() > 0 ? img.dotsPerMeterY() : 3780;
            w = std::min(width, img.width() * 1000.0 / dpmX);
            h = std::min(height, img.height() * 1000.0 / dpmY);
        } else {
            // Compares the proportions to find the side that limits the size. A square picture in
            // a box of 40 by 20 becomes 20 by 20, and centring moves it 10 to the right.
            const double ar = double(img.width()) / img.height();
            if (w / h > ar)
                w = h * ar;
            else
                h = w / ar;
        }
        r = QRectF(center ? x + (width - w) / 2 : x, center ? y + (height - h) / 2 : y, w, h);
    }
    canvas.items.emplace_back(ImageItem{r, img});
}

double Image::render(FillContext &, BandCanvas &canvas, double x, double y)
{
    renderImage(canvas, image, x, y);
    return height;
}

DBImage::DBImage(QString n, Pipeline *p, QString f)
    : Image(std::move(n))
    , pipeline(p)
    , field(std::move(f))
{
}

// Decodes the picture from the current row at each render. A null field or bytes that are no image
// draw nothing, yet the design height is still reported, so the band keeps its layout.
double DBImage::render(FillContext &, BandCanvas &canvas, double x, double y)
{
    if (!pipeline)
        return height;
    const int fi = pipeline->requireField(field);
    if (pipeline->isNull(fi))
        return height;
    QImage img;
    if (img.loadFromData(pipeline->bytes(fi)))
        renderImage(canvas, img, x, y);
    return height;
}

// ---- Line, Shape, CheckBox --------------------------------------------------

Line::Line(QString n)
    : Component(std::move(n))
{
}

double Line::render(FillContext &, BandCanvas &canvas, double x, double y)
{
    // Converts points to millimetres: a weight of 1 gives about 0.353 mm.
    const double w = weight * 25.4 / 72.0;
    LineItem l;
    l.width = w;
    l.color = rgba(color);
    // The line is set in by half its width, so the whole stroke lies inside the component's box
    // instead of straddling its edge.
    switch (position) {
    case LinePosition::Top:
        l.from = {x, y + w / 2};
        l.to = {x + width, y + w / 2};
        break;
    case LinePosition::Bottom:
        l.from = {x, y + height - w / 2};
        l.to = {x + width, y + height - w / 2};
        break;
    case LinePosition::Left:
        l.from = {x + w / 2, y};
        l.to = {x + w / 2, y + height};
        break;
    case LinePosition::Right:
        l.from = {x + width - w / 2, y};
        l.to = {x + width - w / 2, y + height};
        break;
    }
    canvas.items.emplace_back(l);
    return height;
}

Shape::Shape(QString n)
    : Component(std::move(n))
{
}

double Shape::render(FillContext &, BandCanvas &canvas, double x, double y)
{
    RectItem r;
    r.rect = QRectF(x, y, width, height);
    // Without a valid brush the fill colour below is black but unused, because the shape is not
    // marked as filled.
    r.filled = brush.isValid();
    r.fill = rgba(brush);
    r.penWidth = penWidth;
    r.pen = rgba(pen);
    r.ellipse = kind == ShapeKind::Ellipse;
    // The corners take an eighth of the shorter side: 2 mm for a shape of 24 by 16 mm.
    r.radius = kind == ShapeKind::RoundRect ? std::min(width, height) / 8 : 0;
    canvas.items.emplace_back(r);
    return height;
}

CheckBox::CheckBox(QString n, QString c)
    : Component(std::move(n))
    , caption(std::move(c))
{
}

double CheckBox::render(FillContext &, BandCanvas &canvas, double x, double y)
{
    // The box shrinks to a lower component, and a height of zero leaves it at its own size.
    const double box = std::min({boxSize, height > 0 ? height : boxSize});
    // Centres the box vertically: a 3 mm box in a height of 5 mm starts 1 mm down.
    const double by = y + (std::max(height, box) - box) / 2;
    canvas.items.emplace_back(CheckItem{QRectF(x, by, box, box), checked, rgba(font.color)});
    if (!caption.isEmpty()) {
        m_fontId = FontRegistry::instance().intern(toDesc(font));
        const FontRegistry &reg = FontRegistry::instance();
        // Puts the middle of the caption's font height level with the middle of the box.
        const double baseline = by + box / 2 + (reg.ascent(m_fontId) - reg.descent(m_fontId)) / 2;
        canvas.items.emplace_back(TextItem{QPointF(x + box + 0.8, baseline), caption, m_fontId, rgba(font.color)});
    }
    return height;
}

// ---- Region, SubReport ------------------------------------------------------

Region::Region(QString n)
    : Component(std::move(n))
{
}

Region::~Region() = default;

// Gives zero when nothing is referred to and also when the referenced component has not been laid
// out, for instance because it is hidden or comes later in the order.
double shiftOf(const Component *c, const std::map<const Component *, double> &moved)
{
    if (!c->shiftRelativeTo)
        return 0;
    auto it = moved.find(c->shiftRelativeTo);
    return it != moved.end() ? it->second : 0;
}

// Lays out components in top order; a component shifting relative to an
// earlier one moves by as much as that one's bottom moved.
double layoutComponents(FillContext &ctx, BandCanvas &canvas,
                        const std::vector<Component *> &comps, double x0, double y0,
                        double designHeight, std::map<const Component *, double> &moved)
{
    // Starts at the design height, so a container whose contents shrink does not become lower.
    double maxBottom = designHeight;
    double maxDesignBottom = 0;
    bool grew = false;
    for (Component *c : comps) {
        const double top = c->top + shiftOf(c, moved);
        const double h = c->render(ctx, canvas, x0 + c->left, y0 + top);
        // Measures how far the bottom edge moved, including the component's own shift, so shifts
        // add up along a chain. One at top 5 with height 4 that renders 10 high records 6, and a
        // dependent one designed at 10 then starts at 16.
        moved[c] = (top + h) - (c->top + c->height);
        maxDesignBottom = std::max(maxDesignBottom, c->top + c->height);
        if (top + h > c->top + c->height + 1e-9)
            grew = true;
        maxBottom = std::max(maxBottom, top + h);
    }
    // Keeps the designed space below the lowest component when something grew. With a design
    // height of 20, a lowest bottom edge of 18 and a grown one of 24, the result is 26.
    if (grew)
        maxBottom += std::max(0.0, designHeight - maxDesignBottom);
    return std::max(designHeight, maxBottom);
}

// Lays out its visible children like a small band of its own and returns the grown height, so that
// components depending on the region can shift in turn.
double Region::render(FillContext &ctx, BandCanvas &canvas, double x, double y)
{
    std::vector<Component *> comps;
    for (auto &c : m_children)
        if (c->visible)
            comps.push_back(c.get());
    // Sorted because a component must be laid out before those that shift relative to it. The
    // stable sort leaves children with equal tops in their original order, which is also their
    // painting order.
    std::stable_sort(comps.begin(), comps.end(), [](auto *a, auto *b) { return a->top < b->top; });
    // Remembers where the background goes. It must precede the children to lie beneath them, but
    // its final height is known after they are rendered.
    const size_t first = canvas.items.size();
    if (brush.isValid() || penWidth > 0) {
        RectItem r;
        r.rect = QRectF(x, y, width, height);
        r.filled = brush.isValid();
        r.fill = rgba(brush);
        r.penWidth = penWidth;
        canvas.items.emplace_back(r);
    }
    std::map<const Component *, double> moved;
    const double h = layoutComponents(ctx, canvas, comps, x, y, height, moved);
    // Reached by index, since the children's items may have moved the list in memory. The
    // condition repeats the one above, which guarantees that a RectItem stands at this place.
    if (h > height && (brush.isValid() || penWidth > 0))
        std::get<RectItem>(canvas.items[first]).rect.setHeight(h);
    return h;
}

SubReport::SubReport(QString n)
    : Component(std::move(n))
    , m_report(std::make_unique<Report>())
{
    m_report->printWhenEmpty = false;
}

// Defined here, where Report is a complete type, as destroying the owned report requires.
SubReport::~SubReport() = default;

double SubReport::render(FillContext &, BandCanvas &, double, double)
{
    // Filled by the engine into the page flow, not as a band item.
    return height;
}

} // namespace reportengine
