#pragma once

#include <QSizeF>
#include <QString>

class QPainter;
class QWidget;

namespace ardel {

// What the preview window shows: a report that fills its pages on demand and
// paints any of them in millimetres. Pages are numbered from 0 here; the
// window shows them from 1.
class PreviewSource
{
public:
    virtual ~PreviewSource() = default;

    // Fills the pages. Pages finished before a failure stay available.
    virtual void generate() = 0;
    virtual int pageCount() const = 0;
    virtual QSizeF pageSizeMm(int index) const = 0;
    // Paints the page with its top-left corner at the painter's origin.
    virtual void paintPage(int index, QPainter &painter, double pixelsPerMm) const = 0;
    // Sends the report to the printer; the installed printer provider picks
    // it (in the module: the print dialog).
    virtual void print(QWidget *parent) = 0;

    // A source that fills in the background: whether pages are still
    // coming (generate() returned at once), how far the fill has got, the
    // failure that ended it (raised once, after it ended), and stopping it.
    virtual bool filling() const { return false; }
    virtual QString progress() const { return {}; }
    virtual void takeFailure() {}
    virtual void stop() {}
};

} // namespace ardel
