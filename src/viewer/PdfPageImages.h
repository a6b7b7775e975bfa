#pragma once
// The pictures of the open document's pages and thumbnails. Views say what
// they would draw now (in order of importance); the missing pictures are
// rendered one after another in the background and kept in two bounded
// caches. Nothing is rendered that no view asked for. (Page text for search
// is read apart from the pictures, by PdfPageTexts.)

#include "viewer/PdfImageCache.h"
#include "viewer/PdfRenderQueue.h"

#include <QObject>
#include <QSet>
#include <QVector>

class PdfPageImages : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 PageCacheBytes = 160ll * 1024 * 1024;
    static constexpr qint64 ThumbCacheBytes = 32ll * 1024 * 1024;

    explicit PdfPageImages(QObject *parent = nullptr);

    void open(const QString &path, int pageCount);
    // Returns once the file is no longer held open.
    void close();

    // Replaces the wishes of one kind of view.
    void setWanted(PdfRenderJob::Kind kind, const QVector<PdfRenderJob> &jobs);
    // The best picture there is for the page, possibly made for another zoom.
    const PdfImageCache::Entry *find(PdfRenderJob::Kind kind, int page);
    // True when the picture held for the page is the one the job describes.
    bool isCurrent(const PdfRenderJob &job) const;
    bool failed(PdfRenderJob::Kind kind, int page) const { return m_failed[kind].contains(page); }

    // Nothing in flight and every wish fulfilled.
    bool settled() const;
    qint64 cachedBytes() const { return m_cache[0].bytes() + m_cache[1].bytes(); }

signals:
    void imageReady(int kind, int page);

private:
    void pump();
    void take(const PdfRenderJob &job, const QImage &image);

    PdfRenderQueue m_queue;
    PdfImageCache m_cache[2] = {PdfImageCache(PageCacheBytes), PdfImageCache(ThumbCacheBytes)};
    QVector<PdfRenderJob> m_wanted[2];
    QSet<int> m_failed[2];
    bool m_open = false;
    int m_pageCount = 0;
};
