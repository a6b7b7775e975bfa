/*
 * Reads what the cups fixture left in its folder, and from then on learns about the queue by
 * running lpstat and about the printed PDFs by listing the output folder. open() has to succeed
 * first, because it fills in the server, queue and folder that the other calls work with. No job
 * is tracked here: the two waiting methods poll, asking lpstat again after each pause until the
 * queue is idle or the time is up.
 */
#include "CupsTestQueue.h"

#include "TestPaths.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

namespace {

// Returns the whole file, trimmed. A missing file reads as an empty string, which open() then
// treats as a state other than ready.
QString readLine(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).trimmed() : QString();
}

} // namespace

bool CupsTestQueue::open(QString *why)
{
    const QString services = TestPaths::servicesDir();
    const QString dir = services + QStringLiteral("/cups");
    const QString state = readLine(dir + QStringLiteral("/state"));
    if (state.startsWith(QLatin1String("unavailable"))) {
        m_unavailable = true;
        *why = QStringLiteral("cupsd cannot run here (%1)").arg(state);
        return false;
    }
    if (services.isEmpty() || state != QLatin1String("ready")) {
        *why = QStringLiteral(
                   "no CUPS queue: run through ctest, whose \"cups\" fixture starts it (state \"%1\" in %2)")
                   .arg(state, dir);
        return false;
    }
    m_server = readLine(dir + QStringLiteral("/server"));
    m_queue = readLine(dir + QStringLiteral("/queue"));
    m_out = dir + QStringLiteral("/out");
    // Printing code in this process finds the scheduler through this variable; the lpstat calls
    // below name it with -h instead.
    qputenv("CUPS_SERVER", QFile::encodeName(m_server));
    if (lpstat({QStringLiteral("-r")}).contains(QLatin1String("not running"))) {
        *why = QStringLiteral("the fixture's cupsd at %1 is not running").arg(m_server);
        return false;
    }
    return true;
}

QString CupsTestQueue::lpstat(const QStringList &args) const
{
    QProcess p;
    p.start(QStringLiteral("lpstat"), QStringList{QStringLiteral("-h"), m_server} + args);
    if (!p.waitForFinished(30000))
        return QStringLiteral("lpstat did not answer");
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

int CupsTestQueue::jobCount() const
{
    const QString out = lpstat({QStringLiteral("-W"), QStringLiteral("all"), QStringLiteral("-o"), m_queue});
    return int(out.split(QLatin1Char('\n'), Qt::SkipEmptyParts).size());
}

// Without -W, lpstat -o lists only unfinished jobs, so empty output means idle.
bool CupsTestQueue::busy() const
{
    return !lpstat({QStringLiteral("-o"), m_queue}).trimmed().isEmpty();
}

QStringList CupsTestQueue::outputs() const
{
    QStringList out;
    // QDir::Time puts the newest file first, so waitForNewOutput() returns the latest of several
    // new PDFs.
    const QFileInfoList files = QDir(m_out).entryInfoList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Time);
    for (const QFileInfo &f : files)
        out << f.absoluteFilePath();
    return out;
}

bool CupsTestQueue::waitIdle(int timeoutMs) const
{
    QDeadlineTimer deadline(timeoutMs);
    while (busy()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(100);
    }
    return true;
}

QString CupsTestQueue::waitForNewOutput(const QStringList &before, int timeoutMs) const
{
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        // Files are looked at only once no job is listed, so a PDF still being written is not
        // handed out.
        if (!busy()) {
            for (const QString &f : outputs()) {
                if (!before.contains(f))
                    return f;
            }
        }
        QThread::msleep(100);
    }
    return QString();
}
