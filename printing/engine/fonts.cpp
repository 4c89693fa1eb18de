#include "printing/engine/fonts.h"

#include <QFontDatabase>
#include <QImage>

#include <mutex>

namespace reportengine {

namespace {

bool installed(const QString &family)
{
    static const QStringList families = QFontDatabase::families();
    return families.contains(family, Qt::CaseInsensitive);
}

QImage &referenceDevice()
{
    static QImage img = [] {
        QImage i(1, 1, QImage::Format_ARGB32);
        const int dpm = qRound(FontRegistry::ReferenceDpi / 0.0254);
        i.setDotsPerMeterX(dpm);
        i.setDotsPerMeterY(dpm);
        return i;
    }();
    return img;
}

QString key(const FontDesc &s)
{
    return s.family.toLower() + u'|' + QString::number(s.pointSize, 'g', 6) + u'|'
        + QChar(s.bold ? u'b' : u'-') + QChar(s.italic ? u'i' : u'-') + QChar(s.underline ? u'u' : u'-');
}

} // namespace

QString resolveFamily(const QString &layoutFamily)
{
    const QString f = layoutFamily.trimmed();
    if (installed(f) && f.compare(QLatin1String("Arial"), Qt::CaseInsensitive) != 0)
        return f;
    const QString lower = f.toLower();
    if (lower == QLatin1String("arial") || lower == QLatin1String("ms sans serif")
        || lower == QLatin1String("helvetica") || lower.isEmpty()) {
        if (installed(QStringLiteral("Arial")))
            return QStringLiteral("Arial");
        return QStringLiteral("Liberation Sans");
    }
    if (lower == QLatin1String("verdana"))
        return QStringLiteral("DejaVu Sans");
    if (lower == QLatin1String("times new roman"))
        return QStringLiteral("Liberation Serif");
    if (lower == QLatin1String("courier new"))
        return QStringLiteral("Liberation Mono");
    return f;
}

FontRegistry &FontRegistry::instance()
{
    static FontRegistry r;
    return r;
}

// A run fills its pages on its own thread while the window paints the pages
// already filled: entries never move (room for more fonts than any set of
// layouts names), and interning is one at a time.
FontRegistry::FontRegistry() { m_entries.reserve(4096); }

int FontRegistry::intern(const FontDesc &desc)
{
    static std::mutex one;
    const std::lock_guard lock(one);
    const QString k = key(desc);
    auto it = m_index.constFind(k);
    if (it != m_index.constEnd())
        return *it;
    auto e = std::make_unique<Entry>();
    e->desc = desc;
    QFont f(resolveFamily(desc.family));
    f.setPointSizeF(desc.pointSize);
    f.setBold(desc.bold);
    f.setItalic(desc.italic);
    f.setUnderline(desc.underline);
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setKerning(false); // advances then add up the same on every device
    e->font = f;
    e->metrics = std::make_unique<QFontMetricsF>(f, &referenceDevice());
    const double mmPerPx = 25.4 / ReferenceDpi;
    e->ascentMm = e->metrics->ascent() * mmPerPx;
    e->descentMm = e->metrics->descent() * mmPerPx;
    e->lineHeightMm = e->metrics->height() * mmPerPx;
    const int id = int(m_entries.size());
    m_entries.push_back(std::move(e));
    m_index.insert(k, id);
    return id;
}

namespace {

// Digits, signs and separators: no ligatures or kerning among them, so a
// number's width is the sum of its characters' advances.
bool numericChar(char16_t c)
{
    return (c >= u'0' && c <= u'9') || c == u'.' || c == u',' || c == u'-' || c == u'+' || c == u'%'
        || c == u' ' || c == u'/' || c == u':' || c == u'(' || c == u')';
}

} // namespace

double FontRegistry::textWidth(int id, const QString &text) const
{
    Entry &e = *m_entries[id];
    const double k = 25.4 / ReferenceDpi;
    double sum = 0;
    for (QChar qc : text) {
        const char16_t c = qc.unicode();
        if (!numericChar(c))
            return e.metrics->horizontalAdvance(text) * k;
        double &adv = e.numericAdvance[c];
        if (adv == 0)
            adv = e.metrics->horizontalAdvance(qc) * k;
        sum += adv;
    }
    return sum;
}

QFont FontRegistry::paintFont(int id, double deviceDpiY, double pixelsPerMm) const
{
    QFont f = m_entries[id]->font;
    // The device turns points into pixels at its own DPI; scale the size so
    // the glyphs come out at pixelsPerMm.
    const double wanted = pixelsPerMm * 25.4;
    if (deviceDpiY > 0 && std::abs(wanted - deviceDpiY) > 1e-6)
        f.setPointSizeF(m_entries[id]->desc.pointSize * wanted / deviceDpiY);
    return f;
}

QStringList wrapText(int fontId, const QString &text, double widthMm)
{
    const FontRegistry &reg = FontRegistry::instance();
    QStringList out;
    const QStringList paragraphs = QString(text).replace(QLatin1String("\r\n"), QLatin1String("\n"))
                                       .split(u'\n');
    const double space = reg.textWidth(fontId, QStringLiteral(" "));
    for (const QString &para : paragraphs) {
        const QStringList words = para.split(u' ', Qt::SkipEmptyParts);
        if (words.isEmpty()) {
            out << QString();
            continue;
        }
        QString line;
        double lineW = 0;
        for (QString w : words) {
            double ww = reg.textWidth(fontId, w);
            // A word wider than the whole line would run off the box (and
            // off the paper): it alone is broken between characters.
            while (ww > widthMm + 1e-9 && w.size() > 1) {
                if (!line.isEmpty()) {
                    out << line;
                    line.clear();
                    lineW = 0;
                }
                qsizetype n = 1;
                while (n < w.size() && reg.textWidth(fontId, w.left(n + 1)) <= widthMm + 1e-9)
                    ++n;
                out << w.left(n);
                w = w.mid(n);
                ww = reg.textWidth(fontId, w);
            }
            if (line.isEmpty()) {
                line = w;
                lineW = ww;
            } else if (lineW + space + ww <= widthMm + 1e-9) {
                line += u' ';
                line += w;
                lineW += space + ww;
            } else {
                out << line;
                line = w;
                lineW = ww;
            }
        }
        out << line;
    }
    return out;
}

} // namespace reportengine
