/*
 * Keeps the pages of a run behind one mutex, which guards both the vector and the completion flag,
 * so a reader finds a page either fully appended or not there yet.
 */
#include "printing/engine/page_list.h"

#include <utility>

namespace reportengine {

void PageList::begin(int)
{
    const std::lock_guard lock(m_mutex);
    m_pages.clear();
    m_complete = false;
}

void PageList::addPage(Page &&page)
{
    // The page moves to the heap before the lock is taken, so readers wait only while a pointer is
    // appended.
    auto p = std::make_shared<const Page>(std::move(page));
    const std::lock_guard lock(m_mutex);
    m_pages.push_back(std::move(p));
}

void PageList::end()
{
    const std::lock_guard lock(m_mutex);
    m_complete = true;
}

int PageList::pageCount() const
{
    const std::lock_guard lock(m_mutex);
    return int(m_pages.size());
}

std::shared_ptr<const Page> PageList::page(int index) const
{
    const std::lock_guard lock(m_mutex);
    if (index < 0 || size_t(index) >= m_pages.size())
        return nullptr;
    return m_pages[size_t(index)];
}

bool PageList::complete() const
{
    const std::lock_guard lock(m_mutex);
    return m_complete;
}

std::vector<std::shared_ptr<const Page>> PageList::take()
{
    const std::lock_guard lock(m_mutex);
    m_complete = false;
    return std::exchange(m_pages, {});
}

} // namespace reportengine
