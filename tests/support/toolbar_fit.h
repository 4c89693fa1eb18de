#pragma once

// Whether a tool-bar button shows its whole caption, worked out from the
// style's own geometry and the font's metrics, not from how the button was
// sized.

#include <QFontMetrics>
#include <QRect>
#include <QStyle>
#include <QStyleOptionToolButton>
#include <QToolButton>

namespace testsupport {

inline QString rectText(const QRect &r)
{
    return QStringLiteral("(%1,%2 %3x%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// Empty when the caption fits the room the style draws it in (a button with
// the picture above the caption); otherwise what overflows, for the message.
inline QString captionOverflow(const QToolButton *b)
{
    QStyleOptionToolButton opt;
    opt.initFrom(b);
    opt.text = b->text();
    opt.icon = b->icon();
    opt.iconSize = b->iconSize();
    opt.toolButtonStyle = b->toolButtonStyle();
    opt.font = b->font();
    opt.subControls = QStyle::SC_ToolButton;
    opt.features = QStyleOptionToolButton::None;
    const QStyle *st = b->style();
    const int frame = st->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, b);
    const QRect label =
        st->subControlRect(QStyle::CC_ToolButton, &opt, QStyle::SC_ToolButton, b).adjusted(frame, frame, -frame, -frame);
    // As QCommonStyle lays out the label: the picture takes its height plus
    // 4 at the top, one pixel of it shared with the caption's room, and one
    // pixel stays free below; the caption is centred in the room and clipped
    // to it.
    const QRect room = label.adjusted(0, opt.iconSize.height() + 4 - 1, 0, -1);
    const QFontMetrics fm(b->font());
    const QRect caption = fm.boundingRect(room, Qt::AlignCenter | Qt::TextShowMnemonic, b->text());
    if (room.contains(caption) && b->rect().contains(room))
        return {};
    return QStringLiteral("%1 \"%2\": caption %3 outside its room %4 in button %5")
        .arg(b->objectName(), b->text(), rectText(caption), rectText(room), rectText(b->rect()));
}

} // namespace testsupport
