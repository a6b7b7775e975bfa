#include "viewer/PdfRenderQueue.h"

#include <QPainter>
#include <QPdfDocument>

PdfRenderWorker::~PdfRenderWorker()
{
    delete m_doc;
}

void PdfRenderWorker::openDocument(const QString &path)
{
    closeDocument();
    m_doc = new QPdfDocument;
    m_doc->load(path);
}

void PdfRenderWorker::closeDocument()
{
    if (m_doc) {
        m_doc->close();
        delete m_doc;
        m_doc = nullptr;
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
    emit rendered(job, result);
}

PdfRenderQueue::PdfRenderQueue(QObject *parent) : QObject(parent)
{
    qRegisterMetaType<PdfRenderJob>();
    m_worker = new PdfRenderWorker;
    m_worker->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    connect(m_worker, &PdfRenderWorker::rendered, this, &PdfRenderQueue::deliver, Qt::QueuedConnection);
    m_thread.setObjectName(QStringLiteral("pdf-render"));
    m_thread.start();
}

PdfRenderQueue::~PdfRenderQueue()
{
    close();
    m_thread.quit();
    m_thread.wait();
}

void PdfRenderQueue::open(const QString &path)
{
    ++m_generation;
    QMetaObject::invokeMethod(
        m_worker, [w = m_worker, path] { w->openDocument(path); }, Qt::QueuedConnection);
}

void PdfRenderQueue::close()
{
    ++m_generation;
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
    if (job.generation == m_generation)
        emit rendered(job, image);
    finished();
}

void PdfRenderQueue::finished()
{
    if (m_inFlight == 0)
        emit idle();
}
