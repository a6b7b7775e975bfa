#pragma once
// Follows submitted CUPS jobs to their end (completed, aborted or
// cancelled) on a thread of its own, asking the scheduler every half
// second; the end arrives on the thread that created the watch. Jobs still
// under way when the watch goes (the program ends) are given up unreported.

#include "ui/CupsJob.h"

#include <QObject>
#include <functional>
#include <memory>

class QThread;

class PrintJobWatch : public QObject
{
    Q_OBJECT

public:
    // How the scheduler is asked; the real one by default (tests may slow
    // or script it).
    using Ask = std::function<CupsJob::JobState(int jobId)>;

    explicit PrintJobWatch(QObject *parent = nullptr, Ask ask = {});
    ~PrintJobWatch() override;

    // ended(jobId, state) follows once; a job the scheduler no longer knows
    // (ten answers in a row without a state) ends as Unknown.
    void follow(int jobId);
    int following() const;

signals:
    void ended(int jobId, const CupsJob::JobState &state);

private:
    class Worker;
    std::unique_ptr<QThread> m_thread;
    Worker *m_worker = nullptr;
    int m_following = 0;
};
