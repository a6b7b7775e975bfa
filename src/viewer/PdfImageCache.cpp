/*
 * Keeps a running byte total beside the table of pictures, and a counter that stamps an entry on
 * insert and find, so the smallest stamp is the least recently used. Inserting, pinning and
 * changing the limit all end in evict, which removes the oldest unpinned entries until the total
 * fits.
 */
#include "viewer/PdfImageCache.h"

void PdfImageCache::insert(int page, const Entry &entry)
{
    auto it = m_entries.find(page);
    if (it != m_entries.end()) {
        // The old picture leaves the total here because the new one is added below for both
        // branches.
        m_bytes -= cost(it->entry);
        it->entry = entry;
        it->used = ++m_clock;
    } else {
        m_entries.insert(page, Slot{entry, ++m_clock});
    }
    m_bytes += cost(entry);
    evict(page);
}

const PdfImageCache::Entry *PdfImageCache::find(int page)
{
    auto it = m_entries.find(page);
    if (it == m_entries.end())
        return nullptr;
    it->used = ++m_clock;
    return &it->entry;
}

const PdfImageCache::Entry *PdfImageCache::peek(int page) const
{
    auto it = m_entries.constFind(page);
    return it == m_entries.cend() ? nullptr : &it->entry;
}

void PdfImageCache::setPinned(const QSet<int> &pages)
{
    m_pinned = pages;
    evict(-1);
}

void PdfImageCache::setLimit(qint64 limitBytes)
{
    m_limit = limitBytes;
    evict(-1);
}

void PdfImageCache::clear()
{
    m_entries.clear();
    m_pinned.clear();
    m_bytes = 0;
}

void PdfImageCache::evict(int keep)
{
    while (m_bytes > m_limit && !m_entries.isEmpty()) {
        auto oldest = m_entries.end();
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
            if (it.key() != keep && !m_pinned.contains(it.key()) &&
                (oldest == m_entries.end() || it->used < oldest->used))
                oldest = it;
        }
        // Only pinned pages and the kept one remain, so the total stays over the limit.
        if (oldest == m_entries.end())
            return;
        m_bytes -= cost(oldest->entry);
        m_entries.erase(oldest);
    }
}
