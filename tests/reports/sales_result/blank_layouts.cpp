/*
 * Builds one report in memory per layout name, then fills them from the contract's label and price
 * column tables. The first loop must finish before the others, which dereference the map entries
 * it creates. Lookups afterwards hand out pointers that stay owned by this object.
 */
#include "tests/reports/sales_result/blank_layouts.h"

#include "printing/engine/report.h"

namespace ardel::sales_result {

namespace re = reportengine;

BlankLayouts::BlankLayouts()
{
    std::map<QString, double> next; // the next free line of each title, mm
    // Tops run 0, 6, 12 and so on per report name, so the name must be set before the first call.
    auto line = [&](re::Report &r, re::Component *c) {
        double &top = next[r.name];
        c->setGeometry(0, top, 200, 5);
        top += 6;
    };
    for (const QString &n : layoutNames()) {
        auto r = std::make_unique<re::Report>();
        r->name = n;
        auto *title = r->title().add<re::Label>(n + QStringLiteral("_nome"), n);
        title->font.bold = true;
        line(*r, title);
        m_reports[n] = std::move(r);
    }
    for (const auto *table : {&empresaLabels, &linhaLabels, &tabelaPrecoLabels})
        for (const auto &l : *table) {
            re::Report &r = *m_reports[QString::fromLatin1(l.layout)];
            line(r, r.title().add<re::Label>(QString::fromLatin1(l.component)));
        }
    for (const auto &c : priceColumns) {
        re::Report *r = m_reports[QString::fromLatin1(c.layout)].get();
        re::Report *holder = r;
        // An empty part puts the column straight on the layout's own title band.
        if (*c.part) {
            auto *sub = r->summary().add<re::SubReport>(QString::fromLatin1(c.part));
            sub->visible = false; // no data of its own
            holder = &sub->report();
        }
        // Tops count on the outer report, even for labels inside a sub-report.
        line(*r, holder->title().add<re::Label>(QString::fromLatin1(c.tabelaLabel), QStringLiteral("Tabela")));
        line(*r, holder->title().add<re::Label>(QString::fromLatin1(c.captionLabel)));
        holder->title().add<re::DBText>(QString::fromLatin1(c.field), nullptr, QString())->visible = false;
    }
}

BlankLayouts::~BlankLayouts() = default;

re::Report *BlankLayouts::report(const QString &name)
{
    // Unlike operator[], find adds no null entry for an unknown name.
    const auto it = m_reports.find(name);
    return it == m_reports.end() ? nullptr : it->second.get();
}

} // namespace ardel::sales_result
