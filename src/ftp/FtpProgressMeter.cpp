/*
 * Turns the byte counts fed in during a transfer into percentages, estimates and speed, and hands
 * them to the sink. A file is opened with startFile, its byte count is set and reported as it
 * grows, and fileDone then moves it into the job's sums.
 */
#include "ftp/FtpProgressMeter.h"

#include <QtGlobal>

void FtpProgressMeter::addFiles(int count, qint64 bytes)
{
    m_current.fileCount += count;
    m_current.totalBytes += bytes;
}

void FtpProgressMeter::startFile(const QString &source, const QString &target, qint64 size)
{
    ++m_current.fileNumber;
    m_current.sourceName = source;
    m_current.targetName = target;
    m_current.fileBytes = size;
    m_current.fileBytesDone = 0;
    // No byte count equals -1, so the first report of a file gets past the duplicate check even at
    // 0 bytes.
    m_lastReportedBytes = -1;
    m_fileClock.start();
}

void FtpProgressMeter::fileDone(qint64 listedSize, qint64 transferred)
{
    m_jobBytesDone += listedSize;
    m_jobTransferred += transferred;
    // report() adds this count to the job's sums, which now hold the file; left standing, it would
    // count twice.
    m_current.fileBytesDone = 0;
}

void FtpProgressMeter::report(bool force)
{
    if (!force && m_lastReport.isValid() && m_lastReport.elapsed() < m_intervalMs)
        return;
    FtpProgress &p = m_current;
    if (p.fileBytesDone == m_lastReportedBytes)
        return; // nothing new since the last report
    m_lastReportedBytes = p.fileBytesDone;
    m_lastReport.start();
    const qint64 fileMs = m_fileClock.isValid() ? m_fileClock.elapsed() : 0;
    const qint64 size = p.fileBytes;
    const qint64 done = p.fileBytesDone;
    p.filePercent = size > 0 ? static_cast<int>(qMin<qint64>(100, done * 100 / size)) : 0;
    p.fileElapsedMs = fileMs;
    // Estimates the whole duration, not the rest: 500 of 1500 bytes in 2000 ms give 6000 ms.
    p.fileEstimateMs = (done > 0 && size > 0) ? fileMs * size / done : 0;
    const qint64 jobMs = m_jobClock.isValid() ? m_jobClock.elapsed() : 0;
    const qint64 jobDone = m_jobBytesDone + done;
    p.totalPercent =
        p.totalBytes > 0 ? static_cast<int>(qMin<qint64>(100, jobDone * 100 / p.totalBytes)) : 0;
    p.elapsedMs = jobMs;
    p.estimateMs = (jobDone > 0 && p.totalBytes > 0) ? jobMs * p.totalBytes / jobDone : 0;
    p.bytesPerSecond = jobMs > 0 ? (m_jobTransferred + done) * 1000 / jobMs : 0;
    m_sink.progress(p);
}
