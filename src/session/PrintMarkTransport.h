#pragma once
// What the print marks need from the FTP transfer service. The window hands
// in an adapter over the service; tests use one over a local folder.

#include <QString>
#include <QtGlobal>

class PrintMarkTransport
{
public:
    virtual ~PrintMarkTransport() = default;

    // Fetches every file of FtpSrcDir matching FtpSrcFile into FtpLocDir
    // (lower-case names, folder created when missing). Never raises; the
    // caller looks at the local folder afterwards.
    virtual void download(const QString &FtpSrcFile, const QString &FtpLocDir, const QString &FtpSrcDir,
                             bool SubDir) = 0;
    // Sends one local file to FtpSrcPath as FtpSrcName. Never raises, no outcome.
    virtual void upload(const QString &FtpUpFile, const QString &FtpSrcPath,
                            const QString &FtpSrcName) = 0;
    // Toggles the query connection: true when this call opened it.
    // Connection and logon errors are raised (LmvError).
    virtual bool FtpConnect() = 0;
    // True when the server reports exactly that size (query connection open).
    // Command errors are raised (LmvError).
    virtual bool hasRemoteSize(const QString &FtpFileName, qint64 CheckFilSize) = 0;
    // Size of FtpFileName on the server (query connection open): -1 when the
    // server has no such file, -2 when it cannot tell. Command errors are
    // raised (LmvError). Without an answer nothing may replace the server's
    // copy, hence the default.
    virtual qint64 FtpFileSize(const QString &FtpFileName)
    {
        Q_UNUSED(FtpFileName);
        return -2;
    }
};
