// Filling: a report definition walked over its pipelines into pages.

#include "printing/engine/fill_p.h"
#include "printing/engine/report.h"
#include "printing/engine/tree_p.h"

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>

namespace reportengine {

namespace {

// Tells the report's pageDone after each page the real output took.
class ProgressSink : public PageSink
{
public:
    ProgressSink(PageSink &inner, const std::function<void(int)> &done) : m_inner(inner), m_done(done) {}
    void begin(int pageCount) override { m_inner.begin(pageCount); }
    void addPage(Page &&page) override
    {
        m_inner.addPage(std::move(page));
        m_done(++m_pages);
    }
    void end() override { m_inner.end(); }

private:
    PageSink &m_inner;
    const std::function<void(int)> &m_done;
    int m_pages = 0;
};

// Passes pages on, keeping a copy of the last one.
class LastPageSink : public PageSink
{
public:
    explicit LastPageSink(PageSink &inner) : m_inner(inner) {}
    void begin(int pageCount) override { m_inner.begin(pageCount); }
    void addPage(Page &&page) override
    {
        last = page;
        m_inner.addPage(std::move(page));
    }
    std::optional<Page> last;

private:
    PageSink &m_inner;
};

class CountingSink : public PageSink
{
public:
    int count = 0;
    void addPage(Page &&) override { ++count; }
};

} // namespace

// ---- the filling -----------------------------------------------------------------

class Filler
{
public:
    Filler(Report &root, PageSink &sink, int pageCount, QDateTime printTime)
        : m_root(root)
        , m_sink(sink)
    {
        m_ctx.pageCount = pageCount;
        m_ctx.printTime = printTime;
        m_ctx.report = &root;
    }

    void run()
    {
        m_root.m_pageNumber = 0;
        if (m_root.beforePrint)
            m_root.beforePrint();
        // After the start handler, which may set them.
        m_ctx.locale = m_root.locale;
        m_ctx.numbers = NumberSeparators::of(m_root.locale);
        fillReport(m_root, m_root.page.marginLeft, false);
        if (!m_pageOpen && m_pagesDone == 0)
            ensurePage();
        if (m_pageOpen)
            finishPage();
    }

    int pages() const { return m_pagesDone; }

private:
    struct Image;
    using Heads = std::vector<std::shared_ptr<const Image>>;

    struct Image
    {
        double height = 0;
        std::vector<PageItem> items;
        // From the band or region it prints.
        bool keepWithPrevious = false;
        // A group header or a title: it goes along when what it heads is
        // taken to the next page.
        bool keepWithNext = false;
        // What a page that it starts shows first: the headers of the groups
        // it is in that reprint theirs, outermost first, then its own
        // headings.
        Heads heads;
    };

    // A group whose header is printed again on each page it goes on to, as
    // it printed (null: it was hidden).
    struct OpenHeader
    {
        Group *group;
        std::shared_ptr<const Image> image;
    };

    // What the page body holds, in order, so that a band that keeps with
    // the ones before it can take them along to the next page.
    struct Placed
    {
        size_t firstItem; // its items run from here to the next one's
        double top;       // mm on the page
        bool keepWithPrevious;
        bool keepWithNext;
        bool movable;     // false for a part of an image split over pages
        Heads heads;
    };

    // -- pages --

    void ensurePage()
    {
        if (m_pageOpen)
            return;
        m_pageOpen = true;
        m_page = Page();
        m_page.size = m_root.page.pageSize();
        m_page.number = ++m_pagesDone;
        m_root.m_pageNumber = m_page.number;
        m_ctx.pageNumber = m_page.number;
        m_y = m_root.page.marginTop;
        m_placed.clear();
        double footer = 0;
        if (m_root.m_pageFooter && m_root.m_pageFooter->visible)
            footer = m_root.m_pageFooter->height;
        m_bodyBottom = m_page.size.height() - m_root.page.marginBottom - footer;
        if (m_root.m_pageHeader) {
            Band &h = *m_root.m_pageHeader;
            if (h.beforePrint)
                h.beforePrint();
            if (h.visible) {
                Image img = renderStatic(m_root, h, m_root.page.marginLeft);
                put(img, m_y);
                m_y += img.height;
            }
        }
        // The headings of what starts the body come with it (putHeads).
        m_bodyTop = m_y;
    }

    void finishPage()
    {
        if (!m_pageOpen)
            return;
        if (m_root.m_pageFooter) {
            Band &f = *m_root.m_pageFooter;
            if (f.beforePrint)
                f.beforePrint();
            if (f.visible) {
                Image img = renderStatic(m_root, f, m_root.page.marginLeft);
                put(img, m_page.size.height() - m_root.page.marginBottom - f.height);
            }
        }
        m_pageOpen = false;
        m_placed.clear();
        m_sink.addPage(std::move(m_page));
        m_page = Page();
    }

    void put(Image &img, double y)
    {
        for (PageItem &it : img.items) {
            translateItem(it, 0, y);
            m_page.items.push_back(std::move(it));
        }
        img.items.clear();
    }

    bool hasContent() const { return !m_placed.empty(); }

    static double headsHeight(const Heads &heads)
    {
        double h = 0;
        for (const auto &i : heads)
            h += i->height;
        return h;
    }

    // On a page whose body is still empty: the headings of what starts it.
    void putHeads(const Heads &heads)
    {
        if (hasContent() || m_y > m_bodyTop + 1e-6)
            return;
        for (const auto &h : heads) {
            Image copy = *h;
            put(copy, m_y);
            m_y += h->height;
        }
    }

    void putPlaced(Image &img)
    {
        m_placed.push_back({m_page.items.size(), m_y, img.keepWithPrevious, img.keepWithNext, true, img.heads});
        put(img, m_y);
        m_y += img.height;
    }

    // -- the flow --

    void emitImage(Image &&img)
    {
        if (!m_buffers.empty())
            m_buffers.back().push_back(std::move(img));
        else
            place(std::move(img));
    }

    void place(Image &&img)
    {
        if (img.items.empty() && img.height <= 0)
            return;
        ensurePage();
        const double eps = 1e-6;
        putHeads(img.heads);
        if (m_y + img.height <= m_bodyBottom + eps) {
            putPlaced(img);
            return;
        }
        const double body = m_bodyBottom - m_bodyTop;
        if (hasContent()) {
            if (img.keepWithPrevious && moveWithPrevious(img))
                return;
            if (headsHeight(img.heads) + img.height <= body + eps) {
                finishPage();
                ensurePage();
                putHeads(img.heads);
                putPlaced(img);
                return;
            }
        }
        split(std::move(img));
    }

    // A band that keeps with its previous ones does not fit: they leave
    // the foot of this page for the top of the next, back to the first that
    // does not keep with its own previous one and the headers right above
    // that, and the band follows them. False when that cannot help.
    bool moveWithPrevious(Image &img)
    {
        size_t k = m_placed.size();
        bool keep = true;
        while (keep && k > 0) {
            --k;
            keep = m_placed[k].keepWithPrevious;
        }
        while (!keep && k > 0 && m_placed[k - 1].keepWithNext)
            --k;
        if (keep || !moveToNextPage(k, img.height))
            return false;
        putPlaced(img);
        return true;
    }

    // Ends the page and takes what it holds from record k on to the top of
    // the next, with the headings of the first of them. False, and nothing
    // done, when that would leave this page empty, or not leave room under
    // them for `then` mm more on a page.
    bool moveToNextPage(size_t k, double then)
    {
        if (k == 0 || k >= m_placed.size())
            return false;
        for (size_t i = k; i < m_placed.size(); ++i)
            if (!m_placed[i].movable)
                return false;
        std::vector<Placed> moving(m_placed.begin() + std::ptrdiff_t(k), m_placed.end());
        const double oldTop = moving.front().top;
        const double height = m_y - oldTop;
        if (headsHeight(moving.front().heads) + height + then > m_bodyBottom - m_bodyTop + 1e-6)
            return false;
        const size_t from = moving.front().firstItem;
        std::vector<PageItem> items(std::make_move_iterator(m_page.items.begin() + std::ptrdiff_t(from)),
                                    std::make_move_iterator(m_page.items.end()));
        m_page.items.erase(m_page.items.begin() + std::ptrdiff_t(from), m_page.items.end());
        m_placed.erase(m_placed.begin() + std::ptrdiff_t(k), m_placed.end());
        finishPage();
        ensurePage();
        putHeads(moving.front().heads);
        const double dy = m_y - oldTop;
        const size_t base = m_page.items.size();
        for (Placed &p : moving) {
            p.firstItem = p.firstItem - from + base;
            p.top += dy;
            m_placed.push_back(std::move(p));
        }
        for (PageItem &it : items) {
            translateItem(it, 0, dy);
            m_page.items.push_back(std::move(it));
        }
        m_y += height;
        return true;
    }

    // Taller than a page: items that fit go here, the rest on the next pages.
    void split(Image &&img)
    {
        double offset = 0; // image y that lands at m_y
        std::vector<PageItem> rest = std::move(img.items);
        double restHeight = img.height;
        for (int guard = 0; guard < 100000; ++guard) {
            ensurePage();
            putHeads(img.heads);
            const bool empty = !hasContent();
            m_placed.push_back({m_page.items.size(), m_y, img.keepWithPrevious, false, false, img.heads});
            const double avail = m_bodyBottom - m_y;
            std::vector<PageItem> later;
            bool placed = false;
            double nextTop = 1e300;
            for (PageItem &it : rest) {
                double t, b;
                itemExtent(it, &t, &b);
                if (b - offset <= avail + 1e-6) {
                    translateItem(it, 0, m_y - offset);
                    m_page.items.push_back(std::move(it));
                    placed = true;
                } else {
                    nextTop = std::min(nextTop, t);
                    later.push_back(std::move(it));
                }
            }
            if (later.empty()) {
                m_y += std::max(0.0, restHeight - offset);
                return;
            }
            if (!placed && empty) {
                // Nothing fits even on an empty page: print the top item anyway.
                auto top = std::min_element(later.begin(), later.end(), [](auto &a, auto &b) {
                    double ta, ba, tb, bb;
                    itemExtent(a, &ta, &ba);
                    itemExtent(b, &tb, &bb);
                    return ta < tb;
                });
                translateItem(*top, 0, m_y - offset);
                m_page.items.push_back(std::move(*top));
                later.erase(top);
            }
            rest = std::move(later);
            if (rest.empty())
                return;
            double t0 = 1e300;
            for (auto &it : rest) {
                double t, b;
                itemExtent(it, &t, &b);
                t0 = std::min(t0, t);
            }
            offset = std::max(offset, t0);
            finishPage();
        }
    }

    void pushBuffer() { m_buffers.emplace_back(); }

    void popBuffer()
    {
        std::vector<Image> imgs = std::move(m_buffers.back());
        m_buffers.pop_back();
        if (!m_buffers.empty()) {
            for (auto &i : imgs)
                m_buffers.back().push_back(std::move(i));
            return;
        }
        if (imgs.empty())
            return;
        double total = 0;
        for (auto &i : imgs)
            total += i.height;
        ensurePage();
        if (m_y + total > m_bodyBottom + 1e-6 && hasContent()
            && headsHeight(imgs.front().heads) + total <= m_bodyBottom - m_bodyTop + 1e-6) {
            // The headers and title right above go along.
            size_t k = m_placed.size();
            while (k > 0 && m_placed[k - 1].keepWithNext)
                --k;
            if (!moveToNextPage(k, total)) {
                finishPage();
                ensurePage();
            }
        }
        for (auto &i : imgs)
            place(std::move(i));
    }

    // -- bands --

    static std::vector<Component *> visibleSorted(const Band &b)
    {
        std::vector<Component *> v;
        for (auto &c : b.components())
            if (c->visible)
                v.push_back(c.get());
        std::stable_sort(v.begin(), v.end(), [](auto *a, auto *c) { return a->top < c->top; });
        return v;
    }

    Image renderStatic(Report &r, Band &b, double x0)
    {
        FillContext ctx = m_ctx;
        ctx.report = &r;
        BandCanvas canvas;
        std::vector<Component *> comps;
        for (Component *c : visibleSorted(b))
            if (!dynamic_cast<SubReport *>(c))
                comps.push_back(c);
        std::map<const Component *, double> moved;
        Image img;
        img.height = layoutComponents(ctx, canvas, comps, x0, 0, b.height, moved);
        img.items = std::move(canvas.items);
        return img;
    }

    // How an image of band b holding `mine` keeps with what is before it,
    // and what it shows first when it starts a page. `first`: it is the
    // band's start, which takes the band's own settings.
    void markImage(Image &img, Report &r, Band &b, bool first, const std::vector<Component *> &mine, double x0)
    {
        Region *headings = first ? b.headings : nullptr;
        img.keepWithPrevious = first && b.keepWithPrevious;
        img.keepWithNext = b.kind == BandKind::GroupHeader || b.kind == BandKind::Title;
        for (Component *c : mine)
            if (auto *rg = dynamic_cast<Region *>(c)) {
                img.keepWithPrevious = img.keepWithPrevious || rg->keepWithPrevious;
                if (!headings)
                    headings = rg->headings;
            }
        for (const OpenHeader &o : m_openHeaders)
            if (o.image)
                img.heads.push_back(o.image);
        if (headings && headings->visible) {
            FillContext ctx = m_ctx;
            ctx.report = &r;
            BandCanvas canvas;
            auto h = std::make_shared<Image>();
            h->height = headings->render(ctx, canvas, x0 + headings->left, 0);
            h->items = std::move(canvas.items);
            img.heads.push_back(std::move(h));
        }
    }

    // The sub-report (or none) whose printed end a component's position follows.
    static SubReport *anchorOf(Component *c)
    {
        for (int depth = 0; c && depth < 64; ++depth) {
            if (auto *s = dynamic_cast<SubReport *>(c))
                return s;
            c = c->shiftRelativeTo;
        }
        return nullptr;
    }

    void printBand(Report &r, Band &b, double x0)
    {
        if (b.beforePrint)
            b.beforePrint();
        if (!b.visible)
            return;
        const std::vector<Component *> comps = visibleSorted(b);
        bool hasSub = false;
        for (Component *c : comps)
            if (dynamic_cast<SubReport *>(c)) {
                hasSub = true;
                break;
            }
        if (!hasSub) {
            FillContext ctx = m_ctx;
            ctx.report = &r;
            BandCanvas canvas;
            std::map<const Component *, double> moved;
            Image img;
            img.height = layoutComponents(ctx, canvas, comps, x0, 0, b.height, moved);
            img.items = std::move(canvas.items);
            markImage(img, r, b, true, comps, x0);
            emitImage(std::move(img));
            return;
        }
        std::map<const Component *, double> moved;
        printSegment(r, b, comps, nullptr, 0, x0, moved);
    }

    // Prints the components that follow `anchor` (the band's top for none),
    // then each sub-report placed after them, then what follows it.
    void printSegment(Report &r, Band &b, const std::vector<Component *> &all, SubReport *anchor,
                      double originY, double x0, std::map<const Component *, double> &moved)
    {
        std::vector<Component *> mine;
        std::vector<SubReport *> subs;
        for (Component *c : all) {
            if (auto *s = dynamic_cast<SubReport *>(c)) {
                if (anchorOf(s->shiftRelativeTo) == anchor)
                    subs.push_back(s);
            } else if (anchorOf(c) == anchor) {
                mine.push_back(c);
            }
        }
        FillContext ctx = m_ctx;
        ctx.report = &r;
        BandCanvas canvas;
        // Positions relative to originY; the anchor itself counts as not moved.
        if (anchor)
            moved[anchor] = 0;
        double maxBottom = 0, maxDesignBottom = 0;
        for (Component *c : mine) {
            const double top = c->top + shiftOf(c, moved);
            const double h = c->render(ctx, canvas, x0 + c->left, top - originY);
            moved[c] = (top + h) - (c->top + c->height);
            maxBottom = std::max(maxBottom, top + h - originY);
            maxDesignBottom = std::max(maxDesignBottom, c->top + c->height);
        }
        Image img;
        img.items = std::move(canvas.items);
        if (!subs.empty()) {
            SubReport *first = subs.front();
            img.height = std::max(0.0, first->top + shiftOf(first, moved) - originY);
        } else if (!anchor) {
            // A band that grows keeps the room its design leaves under its
            // lowest component, so a stretched row does not touch the next.
            img.height = std::max(b.height, maxBottom + std::max(0.0, b.height - maxDesignBottom));
        } else {
            img.height = std::max(0.0, maxBottom);
            if (!mine.empty())
                img.height += std::max(0.0, b.height - std::max(maxDesignBottom, originY));
        }
        markImage(img, r, b, !anchor, mine, x0);
        emitImage(std::move(img));
        for (SubReport *s : subs) {
            s->report().page = m_root.page;
            if (s->keepTogether)
                pushBuffer();
            fillReport(s->report(), x0 + s->left, true);
            if (s->keepTogether)
                popBuffer();
            printSegment(r, b, all, s, s->top + s->height, x0, moved);
        }
    }

    // -- reports --

    static std::vector<DBCalc *> calcsOf(Report &r)
    {
        std::vector<DBCalc *> out;
        forEachBand(r, [&](Band &b) {
            forEachComponent(b.components(), [&](Component *c) {
                if (auto *d = dynamic_cast<DBCalc *>(c))
                    out.push_back(d);
            });
        });
        return out;
    }

    static QString keyOf(Group &g, Pipeline *p)
    {
        if (g.key)
            return g.key();
        if (!p)
            return {};
        return p->text(g.field);
    }

    void fillReport(Report &r, double x0, bool child)
    {
        Report *saved = m_ctx.report;
        m_ctx.report = &r;
        if (child && r.beforePrint)
            r.beforePrint();
        const std::vector<DBCalc *> calcs = calcsOf(r);
        for (DBCalc *c : calcs)
            c->reset();
        Pipeline *p = r.pipeline;
        const int n = p ? p->recordCount() : 1;
        // A streaming pipeline learns its rows as it goes: ask again each row.
        const bool streaming = p && p->streaming();
        auto rowCount = [&] { return streaming ? p->recordCount() : n; };
        const bool printEmpty = r.printWhenEmpty;
        if (p && n == 0 && !printEmpty) {
            m_ctx.report = saved;
            return;
        }
        if (p)
            p->first();
        if (r.m_title)
            printBand(r, *r.m_title, x0);

        auto &groups = r.m_groups;
        const size_t G = groups.size();
        std::vector<QString> prev(G), cur(G), next(G);
        for (int i = 0; i < rowCount(); ++i) {
            if (p)
                p->moveTo(i);
            for (size_t g = 0; g < G; ++g)
                cur[g] = keyOf(*groups[g], p);
            size_t level = 0;
            if (i > 0) {
                level = G;
                for (size_t g = 0; g < G; ++g)
                    if (cur[g] != prev[g]) {
                        level = g;
                        break;
                    }
            }
            keepHeadingsWithFirstRow(r, level);
            const size_t early = keptWithHeaders(r, level);
            if (early < G)
                pushBuffer();
            for (size_t g = level; g < G; ++g) {
                Group &grp = *groups[g];
                grp.m_currentKey = cur[g];
                for (DBCalc *c : calcs)
                    if (c->resetGroup == &grp)
                        c->reset();
                if (grp.keepTogether && g != early)
                    pushBuffer();
                printBand(r, grp.m_header, x0);
                if (p)
                    p->moveTo(i);
                if (grp.reprintHeader) {
                    // As it printed: the records it read may be gone from
                    // a streaming pipeline when a later page repeats it.
                    std::shared_ptr<const Image> again;
                    if (grp.m_header.visible)
                        again = std::make_shared<const Image>(renderStatic(r, grp.m_header, x0));
                    m_openHeaders.push_back({&grp, std::move(again)});
                }
            }
            for (DBCalc *c : calcs)
                c->accumulate();
            if (r.m_detail)
                printBand(r, *r.m_detail, x0);
            if (p)
                p->moveTo(i);
            size_t nextLevel = 0;
            if (p && i + 1 < rowCount() && G > 0) {
                p->moveTo(i + 1);
                for (size_t g = 0; g < G; ++g)
                    next[g] = keyOf(*groups[g], p);
                p->moveTo(i);
                nextLevel = G;
                for (size_t g = 0; g < G; ++g)
                    if (next[g] != cur[g]) {
                        nextLevel = g;
                        break;
                    }
            }
            for (size_t g = G; g-- > nextLevel;) {
                Group &grp = *groups[g];
                printBand(r, grp.m_footer, x0);
                if (p)
                    p->moveTo(i);
                closeHeader(&grp);
                if (grp.keepTogether)
                    popBuffer();
            }
            prev.swap(cur);
        }
        if (r.m_summary)
            printBand(r, *r.m_summary, x0);
        m_ctx.report = saved;
    }

    // The first group kept together below headers that start with it takes
    // them into its buffer, so that a header is not left alone at the foot
    // of a page when its first kept group moves on; G when there is none.
    // Headers that reprint on every page stay out of it (their image is what
    // later pages repeat); a kept group that moves on takes them along.
    size_t keptWithHeaders(Report &r, size_t level) const
    {
        auto &groups = r.m_groups;
        for (size_t g = level; g < groups.size(); ++g) {
            if (groups[g]->keepTogether)
                return g > level ? g : groups.size();
            if (groups[g]->reprintHeader)
                return groups.size();
        }
        return groups.size();
    }

    // Column headings are not left alone at the foot of a page: when the
    // headers about to print and one detail row do not fit, a new page, and
    // a title right above them goes along.
    void keepHeadingsWithFirstRow(Report &r, size_t level)
    {
        auto &groups = r.m_groups;
        bool headings = false;
        double need = r.m_detail && r.m_detail->visible ? r.m_detail->height : 0;
        for (size_t g = level; g < groups.size(); ++g) {
            headings = headings || groups[g]->reprintHeader;
            if (groups[g]->m_header.visible)
                need += groups[g]->m_header.height;
        }
        if (!headings || !m_buffers.empty())
            return;
        ensurePage();
        if (m_y + need > m_bodyBottom + 1e-6 && hasContent()) {
            // A title right above them goes along.
            size_t k = m_placed.size();
            while (k > 0 && m_placed[k - 1].keepWithNext)
                --k;
            if (!moveToNextPage(k, need)) {
                finishPage();
                ensurePage();
            }
        }
    }

    void closeHeader(const Group *g)
    {
        m_openHeaders.erase(std::remove_if(m_openHeaders.begin(), m_openHeaders.end(),
                                           [g](const OpenHeader &o) { return o.group == g; }),
                            m_openHeaders.end());
    }

    Report &m_root;
    PageSink &m_sink;
    FillContext m_ctx;
    std::vector<OpenHeader> m_openHeaders;
    std::vector<Placed> m_placed; // on the open page
    Page m_page;
    bool m_pageOpen = false;
    int m_pagesDone = 0;
    double m_y = 0, m_bodyTop = 0, m_bodyBottom = 0;
    std::vector<std::vector<Image>> m_buffers;
};

// ---- Report -----------------------------------------------------------------

void Report::run(PageSink &sink)
{
    bool needsCount = twoPass;
    std::function<void(Report &)> scan = [&](Report &r) {
        forEachBand(r, [&](Band &b) {
            forEachComponent(b.components(), [&](Component *c) {
                if (auto *s = dynamic_cast<SystemVariable *>(c))
                    if (s->what == SystemValue::PageCount || s->what == SystemValue::PageNofM)
                        needsCount = true;
                if (auto *s = dynamic_cast<SubReport *>(c))
                    scan(s->report());
            });
        });
    };
    scan(*this);
    const QDateTime printTime = QDateTime::currentDateTime();
    int count = 0;
    if (needsCount) {
        CountingSink counter;
        Filler first(*this, counter, 0, printTime);
        first.run();
        count = counter.count;
    }
    ProgressSink progress(sink, pageDone);
    PageSink &out = pageDone ? static_cast<PageSink &>(progress) : sink;
    LastPageSink keep(out);
    PageSink &fill = appendPage ? static_cast<PageSink &>(keep) : out;
    fill.begin(count);
    Filler filler(*this, fill, count, printTime);
    filler.run();
    m_pageCount = filler.pages();
    if (appendPage && keep.last)
        if (std::optional<Page> extra = appendPage(*keep.last))
            out.addPage(std::move(*extra));
    out.end();
}

std::unique_ptr<PageDocument> Report::generate()
{
    auto doc = std::make_unique<PageDocument>();
    run(*doc);
    return doc;
}

} // namespace reportengine
