#pragma once
// Measures how far a transfer job has come and reports it (FtpProgress) at
// most once per interval, and never twice for the same count of bytes.

#include "ftp/FtpReportTypes.h"

#include <QElapsedTimer>

class FtpProgressMeter
{
public:
    FtpProgressMeter(FtpReportSink &sink, int intervalMs) : m_sink(sink), m_intervalMs(intervalMs) {}

    void startJob() { m_jobClock.start(); }
    qint64 jobElapsedMs() const { return m_jobClock.elapsed(); }
    // Files found to transfer, and their bytes, join the job's totals.
    void addFiles(int count, qint64 bytes);
    // The next file starts; its count of bytes done is zero.
    void startFile(const QString &source, const QString &target, qint64 size);
    qint64 fileElapsedMs() const { return m_fileClock.elapsed(); }
    qint64 fileBytesDone() const { return m_current.fileBytesDone; }
    void setFileBytesDone(qint64 bytes) { m_current.fileBytesDone = bytes; }
    // The current file is in: listedSize counts towards the job's share
    // done, transferred towards its speed.
    void fileDone(qint64 listedSize, qint64 transferred);
    // Reports unless the interval has not passed (force: whatever the
    // interval) or nothing has arrived since the last report.
    void report(bool force);

private:
    FtpReportSink &m_sink;
    int m_intervalMs;
    FtpProgress m_current;
    QElapsedTimer m_jobClock;
    QElapsedTimer m_fileClock;
    QElapsedTimer m_lastReport;
    qint64 m_jobBytesDone = 0;    // listed sizes of the files done
    qint64 m_jobTransferred = 0;  // bytes that came or went for them
    qint64 m_lastReportedBytes = -1;
};
