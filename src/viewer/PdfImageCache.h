#pragma once
// Rendered page pictures kept for drawing, least recently used first out,
// bounded in bytes so that a long document never holds all its pages. The
// pictures a view draws now are pinned: they may take the cache over its
// bound (by what is on screen, no more), never out of it, so a bound smaller
// than the screen cannot make two visible pages push each other out.

#include <QHash>
#include <QImage>
#include <QRect>
#include <QSet>

class PdfImageCache
{
public:
    struct Entry
    {
        QImage image;
        double scale = 0; // device pixels per PDF point the image was made at
        QRect clip;       // part of the whole page image it holds, device pixels
        double ratio = 1; // the screen's device pixel ratio it was made for
    };

    explicit PdfImageCache(qint64 limitBytes) : m_limit(limitBytes) {}

    // Keeps the picture of page; older pictures go when over the limit, but
    // never the one just added nor a pinned one.
    void insert(int page, const Entry &entry);
    // The pages whose pictures are drawn now; unpinned ones go first while
    // over the limit.
    void setPinned(const QSet<int> &pages);
    // A new bound; pictures go at once when over it.
    void setLimit(qint64 limitBytes);
    // The page's picture, or nullptr; marks it as just used.
    const Entry *find(int page);
    // The same without marking it as used.
    const Entry *peek(int page) const;
    void clear();

    qint64 bytes() const { return m_bytes; }
    qint64 limit() const { return m_limit; }
    int size() const { return int(m_entries.size()); }

private:
    struct Slot
    {
        Entry entry;
        quint64 used = 0;
    };
    static qint64 cost(const Entry &e) { return e.image.sizeInBytes(); }
    void evict(int keep);

    QSet<int> m_pinned;

    QHash<int, Slot> m_entries;
    qint64 m_limit;
    qint64 m_bytes = 0;
    quint64 m_clock = 0;
};
