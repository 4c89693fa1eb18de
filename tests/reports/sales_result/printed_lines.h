#pragma once

// Reading the statement's printed lines back from its PDF, shared by the
// layout tests: where a line is, the lines that start with given words, and
// the form state of a plain run over a period.

#include "printing/engine/decimal.h"
#include "printing/engine/displayformat.h"
#include "reports/sales_result/form_state.h"
#include "session/lang_dispatcher.h"
#include "tests/printing/engine/pdfwords.h"

#include <QDate>
#include <QStringList>
#include <QTest>

#include <algorithm>
#include <cmath>

namespace printedlines {

inline constexpr double kLeft = 6.35; // the page margin: layouts place from here
inline constexpr double kTol = 0.3;   // mm

// The layouts' number masks.
inline const char *const M0 = "#,0;-#,0";
inline const char *const M2 = "#,0.00;-#,0.00";
inline const char *const M3 = "#,0.000;-#,0.000";

inline QString s(const char *t)
{
    return QString::fromUtf8(t);
}

// An expected value as a number: a null ("<null>" in the fixture's rows)
// adds nothing to a total, as in the report's own sums.
inline reportengine::Decimal dec(const QString &v)
{
    return v == QLatin1String("<null>") ? reportengine::Decimal() : reportengine::Decimal::fromString(v);
}

// The separators of the runs these tests print: the module's first
// language, Portuguese, whatever the process's locale.
inline const reportengine::NumberSeparators &printedSeparators()
{
    static const reportengine::NumberSeparators sep =
        reportengine::NumberSeparators::of(ardel::LangDispatcher::locale(ardel::LangDispatcher::Portuguese));
    return sep;
}

// A value as printed in a mask, or plain without one.
inline QString fmt(const reportengine::Decimal &d, const char *format)
{
    return format ? reportengine::NumberFormat(QString::fromLatin1(format)).format(d, printedSeparators())
                  : reportengine::plainNumberText(d, printedSeparators());
}

// A null prints nothing.
inline QString fmt(const QString &value, const char *format)
{
    if (value == QLatin1String("<null>"))
        return {};
    return fmt(dec(value), format);
}

// Where a line is printed: page and vertical middle (mm).
struct Pos
{
    int page = 0;
    double y = 0;
    bool valid() const { return page > 0; }
    bool operator<(const Pos &o) const { return page != o.page ? page < o.page : y < o.y - 0.8; }
};

// The lines that start with the given words, in reading order, within
// [from, to) when given.
inline QVector<Pos> linesStarting(const pdfwords::Doc &doc, const QString &start, Pos from = {}, Pos to = {})
{
    QVector<Pos> out;
    for (const pdfwords::Word &w : doc.words) {
        const Pos here{w.page, w.yMid()};
        if ((from.valid() && here < from) || (to.valid() && !(here < to)))
            continue;
        bool seen = false;
        for (const Pos &p : out)
            seen = seen || (p.page == here.page && std::abs(p.y - here.y) < 0.8);
        if (!seen && doc.lineText(w.page, w.yMid()).startsWith(start))
            out << here;
    }
    std::sort(out.begin(), out.end());
    return out;
}

inline QString lineText(const pdfwords::Doc &doc, Pos at)
{
    return doc.lineText(at.page, at.y);
}

// Every printed line, in reading order, with its text: read once for the
// checks of a long document.
struct Line
{
    Pos at;
    QString text;
};

inline QVector<Line> allLines(const pdfwords::Doc &doc)
{
    QVector<pdfwords::Word> words = doc.words;
    std::stable_sort(words.begin(), words.end(), [](const pdfwords::Word &a, const pdfwords::Word &b) {
        return a.page != b.page ? a.page < b.page : a.yMid() < b.yMid();
    });
    QVector<Line> out;
    for (const pdfwords::Word &w : words)
        if (out.isEmpty() || out.last().at.page != w.page || std::abs(out.last().at.y - w.yMid()) >= 0.8)
            out << Line{{w.page, w.yMid()}, doc.lineText(w.page, w.yMid())};
    return out;
}

inline int countStarting(const QVector<Line> &lines, const QString &start)
{
    return int(std::count_if(lines.begin(), lines.end(), [&](const Line &l) { return l.text.startsWith(start); }));
}

// A plain run of a variant over [from, to]: cost warehouse 1, national
// currency, sales only, reasons split, every company, line and table.
inline ardel::sales_result::FormState periodState(int variant, QDate from, QDate to)
{
    ardel::sales_result::FormState st;
    st.rdgTipoRel = variant;
    st.cxDataInicial = from;
    st.cxDataFinal = to;
    st.cxDataInicialText = from.toString(QStringLiteral("dd/MM/yyyy"));
    st.cxDataFinalText = to.toString(QStringLiteral("dd/MM/yyyy"));
    st.dbeAlmoxarifado = 1;
    st.rgMoeda = 0;
    st.edtFiltrarMoeda = 1;
    st.txtFiltrarMoeda = QStringLiteral("Real");
    st.rdjVendas = 0;
    st.ckbQuebraMotivoDevolucao = true;
    st.lists.EmpresasCabecalho = QStringLiteral("<Todas>");
    st.lists.LinhaProdutoCabecalho = QStringLiteral("<Todos>");
    st.lists.TabelaPrecoCabecalho = QStringLiteral("<Todas>");
    return st;
}

enum class Edge { Right, Left, Center };

// A printed cell: its text and where it is aligned (mm from the margin).
struct Cell
{
    QString text;
    double at;
    Edge edge = Edge::Right;
};

// A printed line, left to right, against the cells expected on it: the
// texts, and each cell's aligned edge within the tolerance.
inline void checkLine(const pdfwords::Doc &doc, Pos at, const QString &caption, const QVector<Cell> &cells,
                      const QString &what)
{
    QVERIFY2(at.valid(), qPrintable(what));
    const QVector<pdfwords::Word> words = doc.lineAt(at.page, at.y);
    QStringList expected, printed;
    for (const pdfwords::Word &w : words)
        printed << w.text;
    if (!caption.isEmpty())
        expected << caption;
    for (const Cell &c : cells)
        if (!c.text.isEmpty())
            expected << c.text;
    QVERIFY2(printed.join(u' ') == expected.join(u' '),
             qPrintable(QStringLiteral("%1:\n  printed  %2\n  expected %3")
                            .arg(what, printed.join(u' '), expected.join(u' '))));
    int k = caption.isEmpty() ? 0 : int(caption.count(u' ') + 1);
    for (const Cell &c : cells) {
        if (c.text.isEmpty())
            continue;
        const int n = int(c.text.count(u' ') + 1);
        const pdfwords::Word &first = words[k], &last = words[k + n - 1];
        k += n;
        const double got = c.edge == Edge::Left    ? first.xMin
                           : c.edge == Edge::Right ? last.xMax
                                                   : (first.xMin + last.xMax) / 2;
        QVERIFY2(std::abs(got - (kLeft + c.at)) <= kTol,
                 qPrintable(QStringLiteral("%1: '%2' at %3, expected %4").arg(what, c.text).arg(got - kLeft).arg(c.at)));
    }
}

inline void checkLine(const pdfwords::Doc &doc, Pos at, const QString &caption, const QVector<Cell> &cells,
                      const char *what)
{
    checkLine(doc, at, caption, cells, QString::fromUtf8(what));
}

} // namespace printedlines
