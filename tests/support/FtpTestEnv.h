#pragma once
// A transfer service wired to one test server, with the notes it passes on
// collected, and helpers for the local side.

#include "FtpTestServer.h"
#include "TestFiles.h"
#include "base/AppContext.h"
#include "ftp/FtpTransferService.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStringList>
#include <QTemporaryDir>

struct FtpTestEnv
{
    AppContext ctx;
    NullStatusLine status;
    FtpTransferService service{ctx};
    QStringList notes;           // addNote
    QStringList delims;          // addNoteDelimiter
    QList<FtpJobResult> results; // every transfer's outcome, in order
    QTemporaryDir local;

    FtpTestEnv()
    {
        ctx.status = &status;
        ctx.state.ftpNoHost = true;
        ctx.state.showDiagnosticsLow = true; // the conversation reaches the notes
        FtpTransferService::Timing t;
        t.commandTimeoutMs = 10000;
        t.logonPauseMs = 100;
        t.progressIntervalMs = 0;
        service.setTiming(t);
        QObject::connect(&service, &FtpTransferService::logText,
                         [this](const QString &s) { notes.append(s); });
        QObject::connect(&service, &FtpTransferService::logDelim,
                         [this](const QString &s) { delims.append(s); });
        QObject::connect(&service, &FtpTransferService::transferEnded,
                         [this](const FtpJobResult &r) { results.append(r); });
    }

    ~FtpTestEnv()
    {
        if (qEnvironmentVariableIsSet("LMV_TEST_DUMP"))
            dump();
    }

    void useServer(const FtpTestServer &server)
    {
        ctx.state.ftpHost = server.host();
        ctx.state.ftpPort = QString::number(server.port());
        ctx.state.ftpUsername = server.user();
        ctx.state.ftpPassword = server.password();
    }

    void setCommandTimeout(int ms)
    {
        FtpTransferService::Timing t = service.timing();
        t.commandTimeoutMs = ms;
        service.setTiming(t);
    }

    QString localPath(const QString &relative) const { return local.filePath(relative); }

    int progListCount(const QString &line) const { return int(ctx.activityLog.lines().count(line)); }
    bool progListHas(const QString &start) const
    {
        for (const QString &l : ctx.activityLog.lines()) {
            if (l.startsWith(start))
                return true;
        }
        return false;
    }
    int notesStartingWith(const QString &start) const
    {
        int n = 0;
        for (const QString &l : notes)
            n += l.startsWith(start) ? 1 : 0;
        return n;
    }
    // The name of the last transfer's outcome ("OK New", "Failed", ...).
    QString taskResult() const
    {
        return results.isEmpty() ? QString() : taskResultName(results.last().result);
    }
    // Prints what was noted and logged (QVERIFY2 would cut it short).
    QString dump() const
    {
        qWarning().noquote() << "--- notes:\n" + notes.join(QLatin1Char('\n')) + "\n--- ProgList:\n" +
                                    ctx.activityLog.lines().join(QLatin1Char('\n'));
        return QStringLiteral("notes and activity log above");
    }
};

// Compares the last task result; prints the notes only when it differs.
#define COMPARE_RESULT(env, want)                                                                            \
    do {                                                                                                     \
        if ((env).taskResult() != QString(want))                                                             \
            (env).dump();                                                                                    \
        QCOMPARE((env).taskResult(), QString(want));                                                         \
    } while (false)

inline QByteArray randomBytes(qsizetype size, quint32 seed = 7)
{
    QByteArray b(size, Qt::Uninitialized);
    QRandomGenerator gen(seed);
    for (qsizetype i = 0; i < size; ++i)
        b[i] = char(gen.generate() & 0xff);
    return b;
}

// putFile, then the time stamp on its own: a time set before small data is
// flushed would be overwritten.
inline bool putServerFile(FtpTestServer &server, const QString &relative, const QByteArray &data,
                          const QDateTime &mtime = QDateTime())
{
    return server.putFile(relative, data) &&
           (!mtime.isValid() || TestFiles::setTime(server.filePath(relative), mtime));
}
