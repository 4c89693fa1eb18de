/*
 * Provides a report source whose output can be predicted, for tests of the preview window.
 * Counters record how often it was generated and printed, and generation can be made to fail
 * partway. The page count stays 0 until generate() runs.
 */
#pragma once

#include "printing/preview_source.h"

#include <QPainter>
#include <QString>

#include <stdexcept>

// A report of numbered pages: each page shows a frame and its number.
class FakeReport : public ardel::PreviewSource
{
public:
    explicit FakeReport(int pages, QSizeF sizeMm = {210, 297}) : m_total(pages), m_size(sizeMm) {}

    int generated = 0;
    int printed = 0;
    int failAfter = -1; // pages produced before generate() throws; -1 never

    void generate() override
    {
        ++generated;
        m_pages = 0;
        for (int i = 0; i < m_total; ++i) {
            // The pages counted so far are kept: with 5 pages and failAfter 2, pageCount() is 2
            // after the throw. 0 fails before the first page.
            if (i == failAfter)
                throw std::runtime_error("falha ao gerar a página");
            ++m_pages;
        }
    }
    int pageCount() const override { return m_pages; }
    QSizeF pageSizeMm(int) const override { return m_size; }
    void paintPage(int index, QPainter &p, double ppm) const override
    {
        p.setPen(QPen(Qt::black, 0.5 * ppm));
        p.drawRect(QRectF(10 * ppm, 10 * ppm, (m_size.width() - 20) * ppm, (m_size.height() - 20) * ppm));
        QFont f(QStringLiteral("Liberation Sans"));
        // Truncation gives 0 below 1/12 pixel per mm, and Qt rejects a font pixel size of 0.
        f.setPixelSize(std::max(1, int(12 * ppm)));
        p.setFont(f);
        p.drawText(QPointF(20 * ppm, 40 * ppm), QStringLiteral("Página %1").arg(index + 1));
    }
    void print(QWidget *) override { ++printed; }

private:
    int m_total;
    int m_pages = 0;
    QSizeF m_size;
};
