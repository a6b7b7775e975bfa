#pragma once
// The run's activity log: lines about file transfers in the order added,
// written to "Lumi2varaLog.txt" at exit when logging is on. Copies share one
// log, and lines may be added from any thread (the window's and the
// engine's), so the log keeps one order for the whole run.

#include <QMutex>
#include <QString>
#include <QStringList>
#include <memory>

class AnsiCodec;

class ActivityLog
{
public:
    ActivityLog() : m_shared(std::make_shared<Shared>()) {}

    void add(const QString &line)
    {
        const QMutexLocker lock(&m_shared->mutex);
        m_shared->lines.append(line);
    }
    QStringList lines() const
    {
        const QMutexLocker lock(&m_shared->mutex);
        return m_shared->lines;
    }
    void clear()
    {
        const QMutexLocker lock(&m_shared->mutex);
        m_shared->lines.clear();
    }

    // Text that came from outside (a server's names and replies) as it goes
    // into a log line: control characters written as \r, \n, \t or \xNN, so
    // that one entry stays one readable line.
    static QString printable(const QString &text);

    // Replaces the file with all lines, CR LF, in the ANSI code page, no BOM.
    // Returns false (and leaves the list as it is) when the file cannot be written.
    bool save(const QString &path, const AnsiCodec &codec, QString *error = nullptr) const;

private:
    struct Shared
    {
        QMutex mutex;
        QStringList lines;
    };
    std::shared_ptr<Shared> m_shared;
};
