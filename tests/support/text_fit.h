#pragma once

// Whether a label, check box or radio button shows its whole text, worked
// out from the style's geometry and the font's metrics (as toolbar_fit.h
// does for tool-bar buttons), not from how the control was sized.

#include "tests/support/toolbar_fit.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QLabel>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>

namespace testsupport {

// Empty when the text fits the room the control draws it in and its
// parent shows that room; otherwise what overflows, for the message.
inline QString textOverflow(const QWidget *w)
{
    QString text;
    QRect room;
    int flags = Qt::TextShowMnemonic;
    if (const auto *l = qobject_cast<const QLabel *>(w)) {
        if (l->wordWrap() || l->textFormat() == Qt::RichText)
            return {};
        text = l->text();
        const int m = l->margin();
        room = l->contentsRect().adjusted(m, m, -m, -m);
        flags |= int(l->alignment());
    } else if (const auto *b = qobject_cast<const QAbstractButton *>(w)) {
        QStyleOptionButton opt;
        opt.initFrom(b);
        opt.text = b->text();
        opt.icon = b->icon();
        opt.iconSize = b->iconSize();
        const auto element = qobject_cast<const QRadioButton *>(w) ? QStyle::SE_RadioButtonContents
                                                                    : QStyle::SE_CheckBoxContents;
        room = b->style()->subElementRect(element, &opt, b);
        flags |= Qt::AlignLeft | Qt::AlignVCenter;
    } else {
        return {};
    }
    if (text.isEmpty())
        return {};
    const QRect caption = QFontMetrics(w->font()).boundingRect(room, flags, text);
    // What the parent shows of the control: a control may outgrow its panel.
    QRect shown = w->rect();
    if (const QWidget *p = w->parentWidget())
        shown &= p->contentsRect().translated(-w->pos());
    if (room.contains(caption) && shown.contains(caption))
        return {};
    return QStringLiteral("%1 \"%2\": text %3 outside its room %4 or what its parent shows %5")
        .arg(w->objectName(), text, rectText(caption), rectText(room), rectText(shown));
}

// Every label, check box and radio button under root that is shown.
inline QStringList textOverflows(const QWidget *root)
{
    QStringList out;
    for (const QWidget *w : root->findChildren<QWidget *>()) {
        if (!w->isVisibleTo(root) || qobject_cast<const QToolButton *>(w))
            continue;
        const QString o = textOverflow(w);
        if (!o.isEmpty())
            out << o;
    }
    return out;
}

} // namespace testsupport
