#pragma once
// Renders page pictures on a worker thread, so that a heavy page never
// stalls the window. The worker keeps its own handle on the file; one job is
// in flight at a time, so the caller always decides the next job from what
// is visible at that moment and a fast scroll never leaves a backlog.

#include <QImage>
#include <QMetaType>
#include <QObject>
#include <QRect>
#include <QSize>
#include <QThread>

class QPdfDocument;

struct PdfRenderJob
{
    enum Kind { Page = 0, Thumb = 1 };
    quint64 generation = 0;
    int kind = Page;
    int page = -1;
    double scale = 0; // device pixels per PDF point
    double ratio = 1; // device pixels per logical pixel of the screen it is for
    QSize pageSize;   // the whole page at that scale, device pixels
    QRect clip;       // the part to render, inside QRect(QPoint(), pageSize)
};
Q_DECLARE_METATYPE(PdfRenderJob)

class PdfRenderWorker : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~PdfRenderWorker() override;

    // These run on the worker thread.
    void openDocument(const QString &path);
    void closeDocument();
    void render(const PdfRenderJob &job);

signals:
    // A null image when the page could not be rendered.
    void rendered(const PdfRenderJob &job, const QImage &image);

private:
    QPdfDocument *m_doc = nullptr;
};

class PdfRenderQueue : public QObject
{
    Q_OBJECT
public:
    explicit PdfRenderQueue(QObject *parent = nullptr);
    ~PdfRenderQueue() override;

    // Starts a new generation on the file; results of earlier ones are dropped.
    void open(const QString &path);
    // Returns once the worker has let go of the file.
    void close();
    quint64 generation() const { return m_generation; }
    bool busy() const { return m_inFlight > 0; }
    // The job's generation is set here.
    void submit(PdfRenderJob job);

signals:
    // Only for jobs of the current generation.
    void rendered(const PdfRenderJob &job, const QImage &image);
    // The worker is free for the next job.
    void idle();

private:
    void deliver(const PdfRenderJob &job, const QImage &image);
    void finished();

    QThread m_thread;
    PdfRenderWorker *m_worker = nullptr;
    quint64 m_generation = 0;
    int m_inFlight = 0;
};
