#pragma once
// The pictures of the open document's pages and thumbnails. Views say what
// they would draw now (in order of importance); the missing pictures are
// rendered one after another in the background and kept in two caches
// bounded by the size of the view that draws them (a few screens' worth of
// pixels), whatever the document's length; what is on screen is always
// kept. Nothing is rendered that no view asked for. The page sizes are read
// in the background too (sizesRead). (Page text for search is read apart
// from the pictures, by PdfPageTexts.)

#include "viewer/PdfImageCache.h"
#include "viewer/PdfRenderQueue.h"

#include <QObject>
#include <QSet>
#include <QVector>

class PdfPageImages : public QObject
{
    Q_OBJECT
public:
    // Each cache holds this many screens of its view in pixels, besides
    // what is on screen, and at least the floor.
    static constexpr int PageScreens = 6;
    static constexpr int ThumbScreens = 8;
    static constexpr qint64 MinPageCacheBytes = 16ll * 1024 * 1024;
    static constexpr qint64 MinThumbCacheBytes = 4ll * 1024 * 1024;

    explicit PdfPageImages(QObject *parent = nullptr);

    void open(const QString &path, int pageCount);
    // Returns once the file is no longer held open.
    void close();

    // Replaces the wishes of one kind of view.
    void setWanted(PdfRenderJob::Kind kind, const QVector<PdfRenderJob> &jobs);
    // The size in device pixels of the view that draws this kind; bounds its cache.
    void setViewSize(PdfRenderJob::Kind kind, const QSize &devicePixels);
    static qint64 cacheLimitFor(PdfRenderJob::Kind kind, const QSize &devicePixels);
    qint64 cacheLimit(PdfRenderJob::Kind kind) const { return m_cache[kind].limit(); }
    qint64 cachedBytes(PdfRenderJob::Kind kind) const { return m_cache[kind].bytes(); }
    // The best picture there is for the page, possibly made for another zoom.
    const PdfImageCache::Entry *find(PdfRenderJob::Kind kind, int page);
    // True when the picture held for the page is the one the job describes.
    bool isCurrent(const PdfRenderJob &job) const;
    bool failed(PdfRenderJob::Kind kind, int page) const { return m_failed[kind].contains(page); }
    // Whether a picture of the page is held, of whatever zoom.
    bool holds(PdfRenderJob::Kind kind, int page) const { return m_cache[kind].peek(page) != nullptr; }

    // Nothing in flight and every wish fulfilled.
    bool settled() const;
    qint64 cachedBytes() const { return m_cache[0].bytes() + m_cache[1].bytes(); }

signals:
    void imageReady(int kind, int page);
    // Sizes in points of the open file's pages first, first + 1, ...
    void sizesRead(int first, const QVector<QSizeF> &points);

private:
    void pump();
    void take(const PdfRenderJob &job, const QImage &image);

    PdfRenderQueue m_queue;
    PdfImageCache m_cache[2] = {PdfImageCache(MinPageCacheBytes), PdfImageCache(MinThumbCacheBytes)};
    QVector<PdfRenderJob> m_wanted[2];
    QSet<int> m_failed[2];
    bool m_open = false;
    int m_pageCount = 0;
};
