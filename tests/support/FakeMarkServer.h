#pragma once
// A print-mark transport over a local folder standing for the server's root:
// downloads copy into the local folder under the lower-case name, uploads
// copy back, the size check compares the server file's size. Faults are
// switched on per test.

#include "base/LmvError.h"
#include "session/PrintMarkTransport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

class FakeMarkServer : public PrintMarkTransport
{
public:
    explicit FakeMarkServer(QString root) : m_root(std::move(root)) {}

    // Faults.
    bool reachable = true;        // false: downloads and uploads do nothing
    int failSends = 0;            // the next n uploads do nothing
    bool sizeUnsupported = false; // SIZE never matches
    bool sizeThrows = false;      // SIZE raises a command error
    bool downloadsFail = false;   // downloads fetch nothing, the rest works

    // What happened.
    int downloads = 0;
    int sends = 0;
    int sizeChecks = 0;

    QString serverPath(const QString &remote) const
    {
        QString r = remote;
        r.replace(QRegularExpression(QStringLiteral("/+")), QStringLiteral("/"));
        while (r.startsWith(QLatin1Char('/')))
            r.remove(0, 1);
        return m_root + QLatin1Char('/') + r;
    }

    Fetch download(const QString &mask, const QString &localFolder, const QString &remoteFolder,
                   bool) override
    {
        ++downloads;
        if (!reachable || downloadsFail)
            return Fetch::Failed;
        Fetch found = Fetch::NotOnServer;
        const QRegularExpression re(QRegularExpression::wildcardToRegularExpression(mask.toLower()));
        const QDir dir(serverPath(remoteFolder));
        const QStringList entries = dir.entryList(QDir::Files);
        for (const QString &e : entries) {
            if (!re.match(e.toLower()).hasMatch())
                continue;
            QDir().mkpath(localFolder);
            const QString target = localFolder + QLatin1Char('/') + e.toLower();
            QFile::remove(target);
            QFile::copy(dir.filePath(e), target);
            // As a download does: the copy takes the server's time.
            QFile copy(target);
            if (copy.open(QIODevice::ReadWrite))
                copy.setFileTime(QFileInfo(dir.filePath(e)).lastModified(),
                                 QFileDevice::FileModificationTime);
            found = Fetch::Fetched;
        }
        return found;
    }

    void upload(const QString &localFile, const QString &remoteFolder, const QString &remoteName,
                bool = false) override
    {
        ++sends;
        if (!reachable)
            return;
        if (failSends > 0) {
            --failSends;
            return;
        }
        const QString target = serverPath(remoteFolder + QLatin1Char('/') + remoteName);
        QDir().mkpath(QFileInfo(target).path());
        QFile::remove(target);
        QFile::copy(localFile, target);
    }

    // The listing's size and time (true to the second), unless the server lists no exact times.
    bool exactTimes = true;
    int listings = 0;
    Listed listed(const QString &remoteFolder, const QString &name) override
    {
        ++listings;
        if (!reachable || !exactTimes || downloadsFail)
            return {}; // the listing is a download's first step

        const QDir dir(serverPath(remoteFolder));
        Listed out;
        for (const QFileInfo &fi : dir.entryInfoList(QDir::Files)) {
            if (fi.fileName().compare(name, Qt::CaseInsensitive) != 0)
                continue;
            if (out.known)
                return {}; // held in two spellings
            out = {true, fi.size(), fi.lastModified().toUTC()};
        }
        return out;
    }

    qint64 remoteSize(const QString &path) override
    {
        if (!reachable)
            throw LmvError(QStringLiteral("Connection refused"));
        ++sizeChecks;
        if (sizeThrows)
            throw LmvError(QStringLiteral("500 SIZE failed"));
        if (sizeUnsupported)
            return -2;
        const QFileInfo fi(serverPath(path));
        return fi.exists() ? fi.size() : -1;
    }

private:
    QString m_root;
};
