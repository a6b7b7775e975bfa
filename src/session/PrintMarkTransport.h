#pragma once
// What the session needs of the files on the publication server. The program
// hands in an adapter over the FTP service; tests use one over a local folder.

#include <QDateTime>
#include <QFileInfo>
#include <QString>
#include <QtGlobal>

class PrintMarkTransport
{
public:
    virtual ~PrintMarkTransport() = default;

    // What a download found on the server.
    enum class Fetch {
        Fetched,     // the file was there (fetched, or the local copy was current)
        NotOnServer, // the server was asked and has no such file
        Failed       // the server could not be asked, or the transfer failed
    };
    // Fetches every file of remoteFolder matching mask into localFolder
    // (lower-case names, folder created when missing). Never raises.
    virtual Fetch download(const QString &mask, const QString &localFolder, const QString &remoteFolder,
                           bool subFolders) = 0;
    // Sends one local file to remoteFolder as remoteName (replace: whatever
    // the time stamps say). Never raises, no outcome.
    virtual void upload(const QString &localFile, const QString &remoteFolder, const QString &remoteName,
                        bool replace = false) = 0;
    // What the folder's listing tells of a file (within a cycle the listing
    // the download reads next). known false: the listing cannot tell for
    // certain (not listed, no exact time, the name held in several
    // spellings); then only a download can say.
    struct Listed
    {
        bool known = false;
        qint64 size = -1;
        QDateTime modified; // UTC

        // local is the file as a download left it: the server's size and
        // time (writing to it since gives it another time).
        bool describes(const QFileInfo &local) const
        {
            return known && size == local.size() && local.lastModified().toUTC().secsTo(modified) == 0;
        }
    };
    virtual Listed listed(const QString &remoteFolder, const QString &name)
    {
        Q_UNUSED(remoteFolder);
        Q_UNUSED(name);
        return {};
    }
    // The server's size of a file: -1 when the server has no such file, -2
    // when it cannot tell. Opens and closes its own query connection;
    // connection and command errors are raised (LmvError).
    virtual qint64 remoteSize(const QString &path) = 0;
};
