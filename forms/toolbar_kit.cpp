#include "forms/toolbar_kit.h"

#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace ardel::toolbar {

namespace {
// Room around the caption beyond what the style itself keeps.
constexpr int Slack = 2;
} // namespace

Button::Button(QWidget *parent) : QToolButton(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize Button::sizeHint() const
{
    const QFontMetrics fm(font());
    const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
    const int captionWidth = fm.size(Qt::TextShowMnemonic, text()).width();
    // The style gives the picture its height plus 4 at the top, sharing one
    // pixel with the caption's room, and keeps one pixel below the caption;
    // the caption is clipped to that room.
    const int captionHeight = fm.ascent() + fm.descent();
    const int h = 2 * frame + iconSize().height() + 3 + captionHeight + 1 + 2 * Slack;
    const int w = 2 * frame + captionWidth + 2 * Slack;
    return {std::max(w, MinWidth), std::max(h, MinHeight)};
}

QSize Button::minimumSizeHint() const
{
    return sizeHint();
}

Button *makeButton(QWidget *parent, const QString &objectName, const QString &caption, const QString &hint,
                   QStyle::StandardPixmap glyph)
{
    auto *b = new Button(parent);
    b->setObjectName(objectName);
    b->setText(caption);
    if (!hint.isEmpty())
        b->setToolTip(hint);
    b->setAutoRaise(true);
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setIconSize(QSize(GlyphSize, GlyphSize));
    b->setIcon(b->style()->standardIcon(glyph));
    // Only the weight is the button's own: family and size keep following
    // the window's font.
    QFont bold;
    bold.setBold(true);
    b->setFont(bold);
    QPalette p = b->palette();
    p.setColor(QPalette::ButtonText, QColor(0, 0, 128)); // navy
    b->setPalette(p);
    b->resize(b->sizeHint());
    return b;
}

QToolButton *makeGlyphButton(QWidget *parent, const QString &objectName, const QString &hint,
                             QStyle::StandardPixmap glyph, QSize size)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(objectName);
    if (!hint.isEmpty())
        b->setToolTip(hint);
    b->setAutoRaise(true);
    b->setIcon(b->style()->standardIcon(glyph));
    if (size.isValid())
        b->setFixedSize(size);
    return b;
}

QFrame *makeDivider(QWidget *parent, const QString &objectName)
{
    auto *f = new QFrame(parent);
    f->setObjectName(objectName);
    f->setFrameShape(QFrame::VLine);
    f->setFrameShadow(QFrame::Sunken);
    f->setFixedWidth(8);
    return f;
}

void paintWhite(QWidget *w)
{
    w->setAutoFillBackground(true);
    QPalette p = w->palette();
    p.setColor(QPalette::Window, Qt::white);
    w->setPalette(p);
}

Strip makeStrip(QWidget *parent, const QString &barName)
{
    Strip s;
    s.panel = new QFrame(parent);
    s.panel->setObjectName(QStringLiteral("Panel_ToolBar"));
    s.panel->setFrameShape(QFrame::NoFrame);
    s.panel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    paintWhite(s.panel);
    auto *column = new QVBoxLayout(s.panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    s.topMargin = new QFrame(s.panel);
    s.topMargin->setObjectName(QStringLiteral("Panel_TopToolBar"));
    s.topMargin->setFixedHeight(5);
    paintWhite(s.topMargin);
    column->addWidget(s.topMargin);

    s.bar = new QFrame(s.panel);
    s.bar->setObjectName(barName);
    s.bar->setFrameShape(QFrame::NoFrame);
    paintWhite(s.bar);
    s.row = new QHBoxLayout(s.bar);
    s.row->setContentsMargins(0, 0, 0, 0);
    s.row->setSpacing(0);
    s.row->addStretch(1);
    column->addWidget(s.bar);

    s.bevel = new QFrame(s.panel);
    s.bevel->setObjectName(QStringLiteral("Bevel_Panel"));
    s.bevel->setFrameShape(QFrame::HLine);
    s.bevel->setFrameShadow(QFrame::Sunken);
    s.bevel->setFixedHeight(3);
    column->addWidget(s.bevel);
    return s;
}

void addToStrip(const Strip &strip, QWidget *w)
{
    // The layout takes w into the bar, keeping a button hidden by code hidden.
    strip.row->insertWidget(strip.row->count() - 1, w);
}

} // namespace ardel::toolbar
