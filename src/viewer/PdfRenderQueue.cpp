/*
 * Keeps a QPdfDocument on a thread of its own and passes page sizes and pictures back by signals.
 * PdfRenderQueue posts each request to the worker's event loop, which handles them one at a time,
 * so the document needs no lock. A generation number that goes up with each open and close is
 * stamped on jobs and sizes, and results with an older number are dropped on arrival. m_generation
 * and m_inFlight of the queue are plain members, so its methods belong on the thread it lives in,
 * where deliver runs too.
 */
#include "viewer/PdfRenderQueue.h"

#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QPdfDocument>

#include <algorithm>

PdfRenderWorker::~PdfRenderWorker()
{
    closeDocument();
}

void PdfRenderWorker::openDocument(const QString &path, quint64 generation)
{
    closeDocument();
    m_generation = generation;
    m_file = new QFile(path);
    m_doc = new QPdfDocument;
    m_pagesSinceOpening = 0;
    if (!m_file->open(QIODevice::ReadOnly))
        return;
    m_doc->load(m_file);
    if (m_doc->status() == QPdfDocument::Status::Ready)
        readSizes(generation, 0);
}

// The document goes before the file, because it reads from that device for as long as it is
// loaded.
void PdfRenderWorker::closeDocument()
{
    if (m_doc) {
        m_doc->close();
        delete m_doc;
        m_doc = nullptr;
    }
    delete m_file;
    m_file = nullptr;
}

// Loads the document afresh after every PagesPerOpening pages, on the file handle already open.
// Called last in a turn of work, since m_doc may be null afterwards.
void PdfRenderWorker::used(int pages)
{
    m_pagesSinceOpening += pages;
    if (!m_doc || m_pagesSinceOpening < PagesPerOpening)
        return;
    m_pagesSinceOpening = 0;
    m_doc->close();
    m_doc->load(m_file);
    if (m_doc->status() != QPdfDocument::Status::Ready) {
        // It opened before; a file that cannot be read now renders nothing more.
        delete m_doc;
        m_doc = nullptr;
    }
}

void PdfRenderWorker::readSizes(quint64 generation, int first)
{
    // A newer file, or none, makes the rest of an older one's sizes moot.
    if (!m_doc || generation != m_generation)
        return;
    const int count = m_doc->pageCount();
    const int end = std::min(count, first + SizesPerTurn);
    if (first >= end)
        return;
    QVector<QSizeF> points;
    points.reserve(end - first);
    QElapsedTimer turn;
    turn.start();
    // The first page is read whatever the clock says, so every turn moves on. If time runs out
    // after 37 pages from page 0, the next turn starts at 37.
    for (int page = first; page < end && (points.isEmpty() || turn.elapsed() < MsPerTurn); ++page)
        points << m_doc->pagePointSize(page);
    const int next = first + int(points.size());
    emit sizesRead(generation, first, points);
    used(int(points.size()));
    if (next < count) {
        // Queued behind whatever was asked meanwhile: a render waits for one
        // turn of sizes at most.
        QMetaObject::invokeMethod(
            this, [this, generation, next] { readSizes(generation, next); }, Qt::QueuedConnection);
    }
}

void PdfRenderWorker::render(const PdfRenderJob &job)
{
    QImage result;
    if (m_doc && job.page >= 0 && job.page < m_doc->pageCount() && !job.clip.isEmpty()) {
        QPdfDocumentRenderOptions options;
        options.setRenderFlags(QPdfDocumentRenderOptions::RenderFlag::Annotations);
        QImage raw;
        if (job.clip == QRect(QPoint(), job.pageSize)) {
            raw = m_doc->render(job.page, job.pageSize, options);
        } else {
            // The whole page's size sets the scale, and the clip picks the part of it that fills
            // the picture.
            options.setScaledSize(job.pageSize);
            options.setScaledClipRect(job.clip);
            raw = m_doc->render(job.page, job.clip.size(), options);
        }
        if (!raw.isNull()) {
            // Pages come back transparent where nothing is drawn: put them on
            // paper once here rather than at every paint.
            result = QImage(raw.size(), QImage::Format_RGB32);
            result.fill(Qt::white);
            QPainter p(&result);
            p.drawImage(0, 0, raw);
            p.end();
            // Drawn at its logical size, it stays sharp on a high-density screen.
            result.setDevicePixelRatio(job.ratio);
        }
    }
    // Sent with a null image too when nothing could be rendered, because the queue counts its jobs
    // by these answers.
    emit rendered(job, result);
    used(1);
}

PdfRenderQueue::PdfRenderQueue(QObject *parent) : QObject(parent)
{
    // A job crosses threads in a queued signal, which needs its type registered.
    qRegisterMetaType<PdfRenderJob>();
    m_worker = new PdfRenderWorker;
    m_worker->moveToThread(&m_thread);
    // The worker has no parent, as moveToThread requires, so the end of the thread is what deletes
    // it.
    connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    connect(m_worker, &PdfRenderWorker::rendered, this, &PdfRenderQueue::deliver, Qt::QueuedConnection);
    connect(
        m_worker, &PdfRenderWorker::sizesRead, this,
        [this](quint64 generation, int first, const QVector<QSizeF> &points) {
            // Checked on arrival, as the sizes may have been on their way when the file was
            // changed.
            if (generation == m_generation)
                emit sizesRead(first, points);
        },
        Qt::QueuedConnection);
    m_thread.setObjectName(QStringLiteral("pdf-render"));
    m_thread.start();
}

PdfRenderQueue::~PdfRenderQueue()
{
    // Must come before quit: the blocking call needs the thread's event loop still running.
    close();
    m_thread.quit();
    m_thread.wait();
}

void PdfRenderQueue::open(const QString &path)
{
    const quint64 generation = ++m_generation;
    QMetaObject::invokeMethod(
        m_worker, [w = m_worker, path, generation] { w->openDocument(path, generation); },
        Qt::QueuedConnection);
}

void PdfRenderQueue::close()
{
    ++m_generation;
    // Without a running event loop the blocking call below would never return. For the same reason
    // close must not be called from the worker's thread. It also waits for the renders queued
    // ahead of it.
    if (!m_thread.isRunning())
        return;
    // Blocking: a caller may delete or replace the file right after.
    QMetaObject::invokeMethod(
        m_worker, [w = m_worker] { w->closeDocument(); }, Qt::BlockingQueuedConnection);
}

void PdfRenderQueue::submit(PdfRenderJob job)
{
    job.generation = m_generation;
    ++m_inFlight;
    QMetaObject::invokeMethod(
        m_worker, [w = m_worker, job] { w->render(job); }, Qt::QueuedConnection);
}

void PdfRenderQueue::deliver(const PdfRenderJob &job, const QImage &image)
{
    if (m_inFlight > 0)
        --m_inFlight;
    // A job stamped 3 that arrives after open has moved on to 4 is counted as done, but its
    // picture goes no further.
    if (job.generation == m_generation)
        emit rendered(job, image);
    // Comes after the signal, so a job submitted by a directly connected slot is already counted
    // and idle is not sent too early.
    finished();
}

void PdfRenderQueue::finished()
{
    if (m_inFlight == 0)
        emit idle();
}
