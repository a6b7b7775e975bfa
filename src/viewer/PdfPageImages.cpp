/*
 * Turns the views' wish lists into one render job at a time and files each result in the cache of
 * its kind. pump submits the first wish that has neither failed nor been met; the queue's rendered
 * signal leads to take, and its idle signal to pump again, until no such wish is left. The job's
 * kind is also the index into the paired caches, wishes and failures.
 */
#include "viewer/PdfPageImages.h"

#include <algorithm>
#include <cmath>

PdfPageImages::PdfPageImages(QObject *parent) : QObject(parent)
{
    connect(&m_queue, &PdfRenderQueue::rendered, this, &PdfPageImages::take);
    connect(&m_queue, &PdfRenderQueue::idle, this, &PdfPageImages::pump);
    connect(&m_queue, &PdfRenderQueue::sizesRead, this, &PdfPageImages::sizesRead);
}

void PdfPageImages::open(const QString &path, int pageCount)
{
    // Everything is keyed by page number alone, so the former document's pictures, wishes and
    // failures must go first.
    close();
    m_queue.open(path);
    m_open = true;
    m_pageCount = pageCount;
}

void PdfPageImages::close()
{
    m_queue.close();
    m_open = false;
    m_pageCount = 0;
    for (int k = 0; k < 2; ++k) {
        m_cache[k].clear();
        m_wanted[k].clear();
        m_failed[k].clear();
    }
}

void PdfPageImages::setWanted(PdfRenderJob::Kind kind, const QVector<PdfRenderJob> &jobs)
{
    m_wanted[kind] = jobs;
    QSet<int> pinned;
    pinned.reserve(int(jobs.size()));
    for (const PdfRenderJob &job : jobs)
        pinned.insert(job.page);
    m_cache[kind].setPinned(pinned);
    pump();
}

qint64 PdfPageImages::cacheLimitFor(PdfRenderJob::Kind kind, const QSize &devicePixels)
{
    // Four bytes a pixel, in 64 bits before multiplying. A 1920 x 1080 view is 8,294,400 bytes, so
    // the page limit is six times that, 49,766,400.
    const qint64 screen = qint64(std::max(0, devicePixels.width())) * std::max(0, devicePixels.height()) * 4;
    return kind == PdfRenderJob::Page ? std::max(MinPageCacheBytes, PageScreens * screen)
                                      : std::max(MinThumbCacheBytes, ThumbScreens * screen);
}

void PdfPageImages::setViewSize(PdfRenderJob::Kind kind, const QSize &devicePixels)
{
    m_cache[kind].setLimit(cacheLimitFor(kind, devicePixels));
}

const PdfImageCache::Entry *PdfPageImages::find(PdfRenderJob::Kind kind, int page)
{
    return m_cache[kind].find(page);
}

bool PdfPageImages::isCurrent(const PdfRenderJob &job) const
{
    // peek, since a mere check must not make the picture count as recently used. A picture
    // covering more than the job's clip also passes.
    const PdfImageCache::Entry *e = m_cache[job.kind].peek(job.page);
    return e && std::abs(e->scale - job.scale) < 1e-9 && std::abs(e->ratio - job.ratio) < 1e-9 &&
           e->clip.contains(job.clip);
}

bool PdfPageImages::settled() const
{
    if (m_queue.busy())
        return false;
    for (int k = 0; k < 2; ++k) {
        for (const PdfRenderJob &job : m_wanted[k]) {
            // A failed page counts as done, or it would keep this false until the document is
            // closed.
            if (!m_failed[k].contains(job.page) && !isCurrent(job))
                return false;
        }
    }
    return true;
}

void PdfPageImages::pump()
{
    if (!m_open || m_queue.busy())
        return;
    for (int k = 0; k < 2; ++k) {
        for (const PdfRenderJob &job : std::as_const(m_wanted[k])) {
            if (m_failed[k].contains(job.page) || isCurrent(job))
                continue;
            m_queue.submit(job);
            // One job only: the rest wait for idle, so wishes replaced meanwhile are never
            // submitted.
            return;
        }
    }
}

void PdfPageImages::take(const PdfRenderJob &job, const QImage &image)
{
    if (image.isNull()) {
        // Stays marked until close, at any zoom; otherwise pump would submit the same page over
        // and over.
        m_failed[job.kind].insert(job.page);
    } else {
        m_cache[job.kind].insert(job.page, PdfImageCache::Entry{image, job.scale, job.clip, job.ratio});
    }
    emit imageReady(job.kind, job.page);
}
