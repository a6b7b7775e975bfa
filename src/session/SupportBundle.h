#pragma once
// The support bundle: one zip archive a store sends to the help desk, so that
// it can see what happened without remote access. It holds the settings and
// deployment files with every password replaced by "****", the activity log
// (the file and this run's lines), WUPDATE.LOG, a listing of the data folder
// with sizes and times, the program's and its libraries' versions and the
// health report (status.txt, status.json).
//
// Secrets are removed by key (secretKeys) in the settings and deployment
// files, and every value of those keys that the run knows is also replaced
// wherever else it might appear. Written atomically; reads files only, so it
// can run on any thread.

#include "base/AppContext.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDateTime>
#include <QString>
#include <QStringList>

class SupportBundle
{
    Q_DECLARE_TR_FUNCTIONS(SupportBundle)

public:
    static constexpr const char *Redacted = "****";

    // The keys of the settings and deployment files whose values are
    // secrets, compared without regard to case in every section.
    static const QStringList &secretKeys();
    // text (an INI file) with the value of every secret key replaced by "****".
    static QByteArray redactIni(const QByteArray &text);

    struct Result
    {
        bool ok = false;
        QString path;        // the archive written
        QString error;       // why not, in the system's words
        QStringList entries; // the names in the archive
    };
    // ctx: the run's context with the settings read; path: the archive to write.
    static Result write(const AppContext &ctx, const QString &path);
    // "Lumivara-support-<yyyyMMdd-hhmmss>.zip"
    static QString defaultFileName(const QDateTime &when);
};
