#pragma once

// Fonts as layouts name them, resolved to installed metric-compatible faces,
// and measured once against a fixed high-resolution reference so that a
// wrapped line breaks at the same word on screen, printer and PDF.

#include "printing/engine/page.h"

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace reportengine {

// The family actually used for a layout's family name: "Arial" and
// "MS Sans Serif" -> Liberation Sans, "Verdana" -> Verdana if installed,
// else DejaVu Sans, "Times New Roman" -> Liberation Serif, "Courier New" ->
// Liberation Mono. Other names are used as they are.
QString resolveFamily(const QString &layoutFamily);

class FontRegistry
{
public:
    static FontRegistry &instance();

    int intern(const FontDesc &desc);
    const FontDesc &desc(int id) const { return m_entries[id]->desc; }
    // The resolved font at the layout's point size.
    const QFont &font(int id) const { return m_entries[id]->font; }

    // Reference metrics, in millimetres.
    double ascent(int id) const { return m_entries[id]->ascentMm; }
    double descent(int id) const { return m_entries[id]->descentMm; }
    double lineHeight(int id) const { return m_entries[id]->lineHeightMm; }
    double textWidth(int id, const QString &text) const;

    // A font for painting on a device of the given vertical DPI, where one
    // millimetre is pixelsPerMm device pixels.
    QFont paintFont(int id, double deviceDpiY, double pixelsPerMm) const;

    // The resolution the reference metrics are taken at.
    static constexpr double ReferenceDpi = 1200.0;

private:
    FontRegistry();
    struct Entry
    {
        FontDesc desc;
        QFont font; // resolved family, point size of the layout
        std::unique_ptr<QFontMetricsF> metrics;
        double ascentMm = 0, descentMm = 0, lineHeightMm = 0;
        // Advances of the characters numbers are written with (mm); 0: not yet.
        double numericAdvance[128] = {};
    };
    std::vector<std::unique_ptr<Entry>> m_entries;
    QHash<QString, int> m_index;
};

// Splits text into lines no wider than widthMm at spaces (and at newlines);
// only a word wider than the whole line is broken between characters.
QStringList wrapText(int fontId, const QString &text, double widthMm);

} // namespace reportengine
