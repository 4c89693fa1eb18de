#pragma once

// Internal to the engine: walks over a report definition, for lookups by
// name and for what a run must know before it starts.

#include "printing/engine/report.h"

#include <memory>
#include <vector>

namespace reportengine {

// Components of a list and of the regions in it, depth first.
template<class F>
void forEachComponent(const std::vector<std::unique_ptr<Component>> &list, F &&f)
{
    for (auto &c : list) {
        f(c.get());
        if (auto *r = dynamic_cast<Region *>(c.get()))
            forEachComponent(r->children(), f);
    }
}

// The report's own bands, then its groups' headers and footers (sub-reports
// not entered).
template<class F>
void forEachBand(Report &r, F &&f)
{
    for (BandKind k : {BandKind::Title, BandKind::PageHeader, BandKind::Detail, BandKind::Summary,
                       BandKind::PageFooter}) {
        if (r.hasBand(k)) {
            switch (k) {
            case BandKind::Title: f(r.title()); break;
            case BandKind::PageHeader: f(r.pageHeader()); break;
            case BandKind::Detail: f(r.detail()); break;
            case BandKind::Summary: f(r.summary()); break;
            case BandKind::PageFooter: f(r.pageFooter()); break;
            default: break;
            }
        }
    }
    for (auto &g : r.groups()) {
        f(g->header());
        f(g->footer());
    }
}

} // namespace reportengine
