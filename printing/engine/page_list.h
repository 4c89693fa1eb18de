#pragma once

// Pages published as a run fills them, for a reader on another thread: the
// filling thread appends, the viewer paints whatever is there so far. A
// page, once published, never changes; the list hands out shared pointers
// so that painting one needs no lock while the fill goes on.

#include "printing/engine/page.h"

#include <memory>
#include <mutex>
#include <vector>

namespace reportengine {

class PageList final : public PageSink
{
public:
    void begin(int) override;
    void addPage(Page &&page) override;
    void end() override;

    int pageCount() const;
    // nullptr for an index not (yet) published.
    std::shared_ptr<const Page> page(int index) const;
    // Whether the run ended its pages (end() was reached).
    bool complete() const;
    // Hands every page over and leaves the list empty: freeing a long
    // report's pages takes a while, and need not hold up the caller.
    std::vector<std::shared_ptr<const Page>> take();

private:
    mutable std::mutex m_mutex;
    std::vector<std::shared_ptr<const Page>> m_pages;
    bool m_complete = false;
};

} // namespace reportengine
