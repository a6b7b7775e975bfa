#pragma once
// Renders page pictures on a worker thread, so that a heavy page never
// stalls the window. The worker keeps its own handle on the file; one job is
// in flight at a time, so the caller always decides the next job from what
// is visible at that moment and a fast scroll never leaves a backlog.
// Opening the file there also reads the sizes of its pages, a few at a time
// between renders: on a long document that takes longer than a frame, and
// Qt PDF holds one lock for all its documents meanwhile.

#include <QImage>
#include <QMetaType>
#include <QObject>
#include <QRect>
#include <QSize>
#include <QThread>
#include <QVector>

class QFile;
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

    // Sizes are read in turns of at most this many pages and about this long,
    // so that a render, a close or a search on the window's thread (Qt PDF's
    // lock) waits for one short turn at most.
    static constexpr int SizesPerTurn = 48;
    static constexpr int MsPerTurn = 4;
    // Qt PDF keeps every part of the file it has read until the document is
    // closed, so a handle that has been through a long document holds all of
    // it; the worker opens its file anew after this many pages.
    static constexpr int PagesPerOpening = 256;

    // These run on the worker thread.
    void openDocument(const QString &path, quint64 generation);
    void closeDocument();
    void render(const PdfRenderJob &job);

signals:
    // A null image when the page could not be rendered.
    void rendered(const PdfRenderJob &job, const QImage &image);
    // The sizes in points of pages first, first + 1, ... of that generation's file.
    void sizesRead(quint64 generation, int first, const QVector<QSizeF> &points);

private:
    void readSizes(quint64 generation, int first);
    // Counts pages read through the handle; opens the file anew when due.
    void used(int pages);

    // Read through the file opened once: a file replaced on disk meanwhile
    // is not mixed into the document shown.
    QFile *m_file = nullptr;
    QPdfDocument *m_doc = nullptr;
    quint64 m_generation = 0;
    int m_pagesSinceOpening = 0;
};

class PdfRenderQueue : public QObject
{
    Q_OBJECT
public:
    explicit PdfRenderQueue(QObject *parent = nullptr);
    ~PdfRenderQueue() override;

    // Starts a new generation on the file; results of earlier ones are
    // dropped. The file's page sizes follow by sizesRead.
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
    // Only for the current generation's file; in page order, each page once.
    void sizesRead(int first, const QVector<QSizeF> &points);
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
