#pragma once
// The transfer client's configuration, as configureClient applies it.

#include <QDeadlineTimer>
#include <QString>
#include <QStringList>

struct FtpClientConfig
{
    QString localHostName;
    QString host;
    quint16 port = 21;
    QString user;
    QString password; // never reported
    bool sendHost = false;
    int logonAttempts = 2;
    int logonPauseMs = 5000;
    int failRepeat = 3; // so at most 4 tries of one file
    int dataBufferSize = 32768;
    int commandTimeoutMs = 600000;
    int openTimeoutMs = 30000; // connect, logon, EPSV/PASV, opening a data connection
    // A download stops, and says why, before the disk's free space would
    // fall below this.
    qint64 freeSpaceMargin = 100 * 1024 * 1024;
    // The end of the fetch cycle the transfer belongs to: a transfer still
    // running then stops as if cancelled.
    QDeadlineTimer deadline{QDeadlineTimer::Forever};
    int toleranceSeconds = 62 * 60;
    int uploadToleranceSeconds = 2;
    bool resume = true;
    qint64 resumeMinSize = 65535;
    int resumeMax = 10;
    QStringList zlibNoExtensions;
    qint64 zlibMaxSize = 500000000;
    bool sendFeat = true;
    bool allowModeZ = true;
    bool allowUtf8 = true;
    bool reportRemoteFiles = true;   // the list of remote files found, as information
    bool reportRawListing = true;    // every raw listing line, as a diagnostic
    bool extendedProgress = false; // the activity log gets the long progress text instead of file lines
    int progressIntervalMs = 2000;
    QString ansiCodePage;

    // Port text: a number, a service name ("ftp"), or empty for 21.
    static bool parsePort(const QString &text, quint16 *port, QString *error);
    // ".zip;.rar;..." as set for compression.
    static QStringList defaultZlibNoExtensions();
};
