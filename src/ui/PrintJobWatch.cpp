/*
 * Polls the state of print jobs on a separate thread and reports each job's end back on the
 * watch's own thread. follow() posts the job id to the worker, whose timer runs while it has jobs;
 * an ended or lost job is posted back, counted off and announced through ended(). m_jobs belongs
 * to the worker's thread and m_following to the owner's, so neither needs a lock.
 */
#include "ui/PrintJobWatch.h"

#include <QHash>
#include <QPointer>
#include <QThread>
#include <QTimer>

namespace {
constexpr int PollMs = 500;
// At 500 ms a tick this gives a job about five seconds, plus the time the asks take, before it is
// given up.
constexpr int UnknownLimit = 10;
} // namespace

class PrintJobWatch::Worker : public QObject
{
public:
    Worker(PrintJobWatch *owner, Ask ask) : m_owner(owner), m_ask(std::move(ask))
    {
        m_tick.setParent(this); // moves to the watch's thread with the worker
        m_tick.setInterval(PollMs);
        connect(&m_tick, &QTimer::timeout, this, &Worker::poll);
    }

    void add(int jobId)
    {
        m_jobs.insert(jobId, 0);
        if (!m_tick.isActive())
            m_tick.start();
    }

    void stop() { m_tick.stop(); }

private:
    void poll()
    {
        for (auto it = m_jobs.begin(); it != m_jobs.end();) {
            const int id = it.key();
            const CupsJob::JobState state = m_ask(id);
            // Only an unbroken run counts: nine unknown answers followed by a known state start
            // again from 0.
            if (state.state == CupsJob::JobState::Unknown)
                ++it.value();
            else
                it.value() = 0;
            if (state.ended() || it.value() >= UnknownLimit) {
                QMetaObject::invokeMethod(m_owner, [owner = m_owner, id, state] {
                    if (owner) {
                        --owner->m_following;
                        emit owner->ended(id, state);
                    }
                });
                it = m_jobs.erase(it);
            } else {
                ++it;
            }
        }
        if (m_jobs.isEmpty())
            m_tick.stop();
    }

    QPointer<PrintJobWatch> m_owner;
    Ask m_ask;
    QTimer m_tick;
    QHash<int, int> m_jobs; // job id -> answers in a row without a state
};

PrintJobWatch::PrintJobWatch(QObject *parent, Ask ask) : QObject(parent), m_thread(std::make_unique<QThread>())
{
    if (!ask)
        ask = &CupsJob::jobState;
    m_thread->setObjectName(QStringLiteral("PrintJobWatch"));
    m_worker = new Worker(this, std::move(ask));
    m_worker->moveToThread(m_thread.get());
    connect(m_thread.get(), &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread->start();
}

PrintJobWatch::~PrintJobWatch()
{
    QMetaObject::invokeMethod(m_worker, [w = m_worker] { w->stop(); });
    m_thread->quit();
    // Waits out an ask still in progress, since a QThread must not be destroyed while it runs.
    m_thread->wait();
}

void PrintJobWatch::follow(int jobId)
{
    if (jobId <= 0)
        return;
    ++m_following;
    QMetaObject::invokeMethod(m_worker, [w = m_worker, jobId] { w->add(jobId); });
}

int PrintJobWatch::following() const
{
    return m_following;
}
