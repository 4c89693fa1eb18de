#pragma once

// Reading the statement's printed lines back from its PDF, shared by the
// layout tests: where a line is, the lines that start with given words, and
// the form state of a plain run over a period.

#include "reports/sales_result/form_state.h"
#include "tests/printing/engine/pdfwords.h"

#include <QDate>

#include <algorithm>
#include <cmath>

namespace printedlines {

inline constexpr double kLeft = 6.35; // the page margin: layouts place from here
inline constexpr double kTol = 0.3;   // mm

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
    st.EmpresasCabecalho = QStringLiteral("<Todas>");
    st.LinhaProdutoCabecalho = QStringLiteral("<Todos>");
    st.TabelaPrecoCabecalho = QStringLiteral("<Todas>");
    return st;
}

} // namespace printedlines
