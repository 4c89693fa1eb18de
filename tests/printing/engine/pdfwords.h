#pragma once

// Reads a PDF back as words with their boxes (pdftotext -bbox), in
// millimetres from each page's top-left corner; paints pages kept in memory
// into a PDF to compare them with what a device printed.

#include <QFile>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QSizeF>
#include <QString>
#include <QTemporaryDir>
#include <QVector>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace pdfwords {

struct Word
{
    int page = 0; // 1-based
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0; // mm
    QString text;
    double yMid() const { return (yMin + yMax) / 2; }
};

struct Doc
{
    QVector<Word> words;
    QVector<QSizeF> pages; // mm

    int pageCount() const { return int(pages.size()); }

    QVector<Word> find(const QString &text, int page = 0) const
    {
        QVector<Word> out;
        for (const Word &w : words)
            if (w.text == text && (page == 0 || w.page == page))
                out.push_back(w);
        return out;
    }
    // Words on one page whose vertical middle is within tol of y, left to right.
    QVector<Word> lineAt(int page, double y, double tol = 0.8) const
    {
        QVector<Word> out;
        for (const Word &w : words)
            if (w.page == page && std::abs(w.yMid() - y) <= tol)
                out.push_back(w);
        std::sort(out.begin(), out.end(), [](const Word &a, const Word &b) { return a.xMin < b.xMin; });
        return out;
    }
    QString lineText(int page, double y, double tol = 0.8) const
    {
        QStringList parts;
        for (const Word &w : lineAt(page, y, tol))
            parts << w.text;
        return parts.join(u' ');
    }
    QString pageText(int page) const
    {
        QStringList parts;
        for (const Word &w : words)
            if (w.page == page)
                parts << w.text;
        return parts.join(u' ');
    }
};

inline QString unescape(QString s)
{
    s.replace(QLatin1String("&lt;"), QLatin1String("<"));
    s.replace(QLatin1String("&gt;"), QLatin1String(">"));
    s.replace(QLatin1String("&quot;"), QLatin1String("\""));
    s.replace(QLatin1String("&#39;"), QLatin1String("'"));
    s.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return s;
}

inline Doc read(const QString &pdfFile)
{
    QTemporaryDir dir;
    const QString html = dir.filePath(QStringLiteral("words.html"));
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdfFile, html});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        throw std::runtime_error("pdftotext failed: " + p.readAllStandardError().toStdString());
    QFile f(html);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("no pdftotext output");
    const QString s = QString::fromUtf8(f.readAll());
    Doc doc;
    const double k = 25.4 / 72.0;
    static const QRegularExpression pageRe(QStringLiteral("<page width=\"([0-9.]+)\" height=\"([0-9.]+)\">"));
    static const QRegularExpression wordRe(QStringLiteral(
        "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>"));
    // Walk pages and words in document order.
    qsizetype pos = 0;
    int page = 0;
    // The next page's start is looked up once a page: looking for it from
    // every word made long documents slow to read.
    auto pm = pageRe.match(s, pos);
    while (true) {
        auto wm = wordRe.match(s, pos);
        if (!pm.hasMatch() && !wm.hasMatch())
            break;
        if (pm.hasMatch() && (!wm.hasMatch() || pm.capturedStart() < wm.capturedStart())) {
            ++page;
            doc.pages.push_back(QSizeF(pm.captured(1).toDouble() * k, pm.captured(2).toDouble() * k));
            pos = pm.capturedEnd();
            pm = pageRe.match(s, pos);
        } else {
            Word w;
            w.page = page;
            w.xMin = wm.captured(1).toDouble() * k;
            w.yMin = wm.captured(2).toDouble() * k;
            w.xMax = wm.captured(3).toDouble() * k;
            w.yMax = wm.captured(4).toDouble() * k;
            w.text = unescape(wm.captured(5));
            doc.words.push_back(w);
            pos = wm.capturedEnd();
        }
    }
    return doc;
}

// Empty when both hold the same words at the same places (within tol mm) on
// the same pages, else the first difference.
inline QString difference(const Doc &got, const Doc &want, double tol = 0.1)
{
    if (got.pageCount() != want.pageCount())
        return QStringLiteral("%1 pages instead of %2").arg(got.pageCount()).arg(want.pageCount());
    if (got.words.size() != want.words.size())
        return QStringLiteral("%1 words instead of %2").arg(got.words.size()).arg(want.words.size());
    for (int i = 0; i < want.words.size(); ++i) {
        const Word &g = got.words[i], &w = want.words[i];
        if (g.text != w.text || g.page != w.page || std::abs(g.xMin - w.xMin) >= tol
            || std::abs(g.yMin - w.yMin) >= tol)
            return QStringLiteral("word %1: '%2' p%3 at %4,%5 instead of '%6' p%7 at %8,%9")
                .arg(i)
                .arg(g.text)
                .arg(g.page)
                .arg(g.xMin)
                .arg(g.yMin)
                .arg(w.text)
                .arg(w.page)
                .arg(w.xMin)
                .arg(w.yMin);
    }
    return {};
}

// Paints `count` pages into a PDF at 1200 dpi as a viewer paints them on
// screen: sizeMm(i) gives a page's size as the paper lies,
// paint(i, painter, pixelsPerMm) paints it.
template<class SizeMm, class Paint>
void paintIntoPdf(const QString &fileName, int count, SizeMm sizeMm, Paint paint)
{
    QPdfWriter writer(fileName);
    writer.setResolution(1200);
    QPainter painter;
    for (int i = 0; i < count; ++i) {
        const QSizeF size = sizeMm(i);
        const bool landscape = size.width() > size.height();
        writer.setPageLayout(QPageLayout(QPageSize(landscape ? size.transposed() : size, QPageSize::Millimeter),
                                         landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(),
                                         QPageLayout::Millimeter));
        if (i == 0) {
            if (!painter.begin(&writer))
                throw std::runtime_error("cannot paint into " + fileName.toStdString());
        } else {
            writer.newPage();
        }
        paint(i, painter, writer.resolution() / 25.4);
    }
    painter.end();
}

} // namespace pdfwords
