#pragma once
// What the operations of one transfer job share: its settings, the shared
// connection, where it reports, the cancel flag, its totals, and the rules
// for reaching the server: a missing or closed session means a new logon
// before the next command (live), but never in the middle of a transfer
// (current). The operations themselves (logon, list, download, upload, file
// queries) are classes of their own working on this.

#include "ftp/FtpClientConfig.h"
#include "ftp/FtpConnection.h"
#include "ftp/FtpJobTypes.h"
#include "ftp/FtpProgressMeter.h"
#include "ftp/FtpReportTypes.h"
#include "ftp/FtpSession.h"

#include <QList>
#include <QString>
#include <atomic>
#include <exception>

// A logon that failed while re-connecting in the middle of an operation ends it.
struct FtpLogonFailed
{
    QString text;
};

// What a job has done so far, for its result.
struct FtpJobTotals
{
    int filesDone = 0;
    int filesFailed = 0;
    int filesSkipped = 0;
    qint64 bytes = 0;      // transferred
    bool tooLarge = false; // a file passed the request's maxFileSize
    QList<FtpWrittenFile> written;
};

class FtpOperationContext
{
public:
    FtpOperationContext(const FtpClientConfig &config, FtpReportSink &sink, const std::atomic<bool> &cancel,
                        FtpCompressionVerdict *verdict, FtpConnection &connection);
    FtpOperationContext(const FtpOperationContext &) = delete;
    FtpOperationContext &operator=(const FtpOperationContext &) = delete;

    const FtpClientConfig config;
    FtpConnection &connection;
    // Kept by the caller across the jobs of a cycle; null: files are never judged.
    FtpCompressionVerdict *const verdict;
    FtpProgressMeter meter;
    FtpJobTotals totals;
    QString lastError;
    QString folder;      // the folder the job works in, relative to the logon folder
    bool silent = false; // the last failed try ended in a time-out

    bool cancelled() const { return m_cancel.load() || config.deadline.hasExpired(); }
    // The cancel came from the caller, not from the deadline.
    bool cancelledByCaller() const { return m_cancel.load(); }

    void info(const QString &text) { m_sink.log(FtpLogKind::Info, text); }
    void fileLine(const QString &text) { m_sink.log(FtpLogKind::File, text); }
    void diag(const QString &text) { m_sink.log(FtpLogKind::Diagnostic, text); }
    void record(FtpLogKind kind, const QString &text) { m_sink.log(kind, text); }

    // The session to send the next command on: a closed or missing one (a
    // connection dropped earlier in the cycle, while later jobs still read
    // the remembered listings) means a new logon first, back in the job's
    // folder; a failed logon raises FtpLogonFailed.
    FtpSession &live();
    // The session a transfer under way runs on; closed or missing raises
    // FtpError (Closed) instead of logging on in the middle of it.
    FtpSession &current();
    // May be null: for aborting what runs, never for new work.
    FtpSession *openSession() const { return connection.isOpen() ? connection.session() : nullptr; }
    // Logs on when no session is open, and changes to the job's folder
    // unless the caller names the folder in its commands (enterFolder false).
    void ensureSession(bool enterFolder = true);
    void closeSession(bool polite) { connection.close(polite); }
    // Changes to rel (relative to the logon folder) unless the session is there.
    void goTo(const QString &rel);
    void setModeZ(bool on);

    // The session that was left open by an earlier job now reports to this one.
    void takeOver();
    // Leaves the session to the next job of a cycle, or logs off.
    void release();

    // Runs a query's work, logging on when no session is open, and once more
    // when a kept session turns out closed; a failed logon raises FtpError.
    template <typename Work> auto onConnection(Work work);

    // How an operation ends. The result of an operation whose first logon failed:
    FtpJobResult logonFailure() const;
    // of one ended by a failed logon or a transfer error (an exception of those kinds):
    FtpJobResult failure(std::exception_ptr error);
    // Releases the session, reports the job's totals as a record and gives
    // the result with them.
    FtpJobResult finish(const QString &kind, const FtpJobResult &out);

    // "a//b/" -> "a/b": remote folders relative to the logon folder.
    static QString relativeRemote(const QString &remote);
    // folder + "/" + rel, with one separator.
    static QString remoteJoin(const QString &folder, const QString &rel);

private:
    FtpReportSink &m_sink;
    const std::atomic<bool> &m_cancel;
};

template <typename Work> auto FtpOperationContext::onConnection(Work work)
{
    for (int tries = 0;; ++tries) {
        try {
            return work();
        } catch (const FtpLogonFailed &e) {
            throw FtpError(silent ? FtpError::Kind::Timeout : FtpError::Kind::Closed, e.text);
        } catch (const FtpError &e) {
            if (e.connectionLost())
                closeSession(false);
            // A connection kept from earlier in the cycle may have been
            // dropped by the server in the meantime: one new logon.
            if (e.kind() != FtpError::Kind::Closed || tries > 0)
                throw;
        }
    }
}
