/*
 * Builds the tree of a report's bands and groups, and searches it by name. Band accessors create
 * their band on first use, so the band walk asks hasBand() before it calls one. The walks have no
 * way to stop early; the searches keep a found pointer that turns the remaining callbacks into
 * no-ops. Neither walk enters a sub-report, so each search recurses into those itself.
 */
#include "printing/engine/report.h"

#include "printing/engine/tree_p.h"

#include <QStandardPaths>

#include <utility>

namespace reportengine {

// ---- walks ------------------------------------------------------------------

void forEachComponent(const std::vector<std::unique_ptr<Component>> &list,
                      const std::function<void(Component *)> &f)
{
    for (auto &c : list) {
        f(c.get());
        // A region is passed to f before its children, and nested regions are followed to any
        // depth.
        if (auto *r = dynamic_cast<Region *>(c.get()))
            forEachComponent(r->children(), f);
    }
}

void forEachBand(Report &r, const std::function<void(Band &)> &f)
{
    // This order decides which match a search returns when names repeat: the report's own bands
    // come first, page footer included, then each group's header and footer, outermost group
    // first.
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

// ---- Band, Group --------------------------------------------------------------

Band::Band(BandKind k, double h)
    : kind(k)
    , height(h)
{
}

Band::~Band() = default;

Group::Group(Report *r, QString f)
    : report(r)
    , field(std::move(f))
{
}

// ---- Report ------------------------------------------------------------------

Report::Report()
    : pdfFileName(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + QStringLiteral("/Report.pdf"))
{
}
Report::~Report() = default;

Band &Report::title()
{
    // Calling this is enough to add the band: it starts with height 0, and hasBand() is true from
    // then on.
    if (!m_title)
        m_title = std::make_unique<Band>(BandKind::Title, 0);
    return *m_title;
}

Band &Report::pageHeader()
{
    if (!m_pageHeader)
        m_pageHeader = std::make_unique<Band>(BandKind::PageHeader, 0);
    return *m_pageHeader;
}

Band &Report::detail()
{
    if (!m_detail)
        m_detail = std::make_unique<Band>(BandKind::Detail, 0);
    return *m_detail;
}

Band &Report::summary()
{
    if (!m_summary)
        m_summary = std::make_unique<Band>(BandKind::Summary, 0);
    return *m_summary;
}

Band &Report::pageFooter()
{
    if (!m_pageFooter)
        m_pageFooter = std::make_unique<Band>(BandKind::PageFooter, 0);
    return *m_pageFooter;
}

bool Report::hasBand(BandKind kind) const
{
    switch (kind) {
    case BandKind::Title: return bool(m_title);
    case BandKind::PageHeader: return bool(m_pageHeader);
    case BandKind::Detail: return bool(m_detail);
    case BandKind::Summary: return bool(m_summary);
    case BandKind::PageFooter: return bool(m_pageFooter);
    // Group headers and footers end up here, as they belong to their Group and not to the report.
    default: return false;
    }
}

Group &Report::addGroup(const QString &field)
{
    // Groups are held by pointer, so a returned reference stays valid when the vector grows. The
    // order of calls sets the nesting, outermost first.
    m_groups.push_back(std::make_unique<Group>(this, field));
    return *m_groups.back();
}

Component *Report::find(const QString &name) const
{
    Component *found = nullptr;
    // The walk needs a non-const report because the band accessors may create bands; here none is
    // created, as absent ones are skipped.
    auto *self = const_cast<Report *>(this);
    forEachBand(*self, [&](Band &b) {
        if (found)
            return;
        forEachComponent(b.components(), [&](Component *c) {
            if (found)
                return;
            // A sub-report's own name is tried before its contents.
            if (c->name.compare(name, Qt::CaseInsensitive) == 0)
                found = c;
            else if (auto *s = dynamic_cast<SubReport *>(c))
                found = s->report().find(name);
        });
    });
    return found;
}

Band *Report::findBand(const QString &name) const
{
    Band *found = nullptr;
    auto *self = const_cast<Report *>(this);
    forEachBand(*self, [&](Band &b) {
        if (found)
            return;
        // Unnamed bands never match, so searching for an empty name gives nullptr.
        if (!b.name.isEmpty() && b.name.compare(name, Qt::CaseInsensitive) == 0) {
            found = &b;
            return;
        }
        // Sub-reports in this band are searched before the next band's name is looked at, so a
        // match inside the title's sub-report wins over a detail band of the same name.
        forEachComponent(b.components(), [&](Component *c) {
            if (!found)
                if (auto *s = dynamic_cast<SubReport *>(c))
                    found = s->report().findBand(name);
        });
    });
    return found;
}

Group *Report::findGroup(const QString &name) const
{
    // All of this report's own groups are tried before any sub-report, so an outer group wins over
    // a nested one with the same name.
    for (auto &g : m_groups)
        if (!g->name.isEmpty() && g->name.compare(name, Qt::CaseInsensitive) == 0)
            return g.get();
    Group *found = nullptr;
    auto *self = const_cast<Report *>(this);
    forEachBand(*self, [&](Band &b) {
        forEachComponent(b.components(), [&](Component *c) {
            if (!found)
                if (auto *s = dynamic_cast<SubReport *>(c))
                    found = s->report().findGroup(name);
        });
    });
    return found;
}

} // namespace reportengine
