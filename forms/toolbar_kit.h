#pragma once

// The house tool bar, built one way for every window of the module: a white
// strip with a 5 px top margin, a row of flat buttons with the picture above
// a bold navy caption, and a 3 px line at the bottom.

#include <QSize>
#include <QStyle>
#include <QToolButton>

class QFrame;
class QHBoxLayout;
class QWidget;

namespace ardel::toolbar {

// The smallest button: the house's 65 x 26. Buttons grow from there when the
// font needs it, never shrink.
inline constexpr int MinWidth = 65;
inline constexpr int MinHeight = 26;
// Side of the picture above the caption.
inline constexpr int GlyphSize = 16;

// A tool-bar button whose size follows its font and caption: wide enough for
// the caption on one line and tall enough for the picture plus the caption's
// whole height (ascent and descent, so descenders are never cut). The size
// is recomputed when the font, the style or the caption changes.
class Button : public QToolButton
{
    Q_OBJECT
public:
    explicit Button(QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
};

// A tool-bar button in the house style. hint empty: no tool tip.
Button *makeButton(QWidget *parent, const QString &objectName, const QString &caption, const QString &hint,
                   QStyle::StandardPixmap glyph);

// A flat button with only a picture (page navigation, marking rows); size
// empty: the style's own.
QToolButton *makeGlyphButton(QWidget *parent, const QString &objectName, const QString &hint,
                             QStyle::StandardPixmap glyph, QSize size = {});

// The 8 px divider between groups of buttons: a sunken vertical line.
QFrame *makeDivider(QWidget *parent, const QString &objectName);

// Opaque white background.
void paintWhite(QWidget *w);

// The strip and its parts. Add buttons with row->addWidget (or
// insertWidget before the closing stretch, at index row->count() - 1).
struct Strip
{
    QFrame *panel = nullptr;     // "Panel_ToolBar": white, as tall as its contents
    QFrame *topMargin = nullptr; // "Panel_TopToolBar": 5 px, white
    QFrame *bar = nullptr;       // the row of buttons, white
    QHBoxLayout *row = nullptr;  // the bar's layout, closed by a stretch
    QFrame *bevel = nullptr;     // "Bevel_Panel": 3 px bottom line
};

// Builds the strip inside parent (not placed in any layout); barName names
// the row ("ToolBar1", "ToolBar2").
Strip makeStrip(QWidget *parent, const QString &barName);

// Inserts w into the strip's row before the closing stretch.
void addToStrip(const Strip &strip, QWidget *w);

} // namespace ardel::toolbar
