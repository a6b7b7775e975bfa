#include "ftp/FtpLogonOperation.h"

#include "ftp/FtpOperationContext.h"
#include "ftp/FtpSession.h"

#include <QElapsedTimer>
#include <QThread>

#include <memory>

void FtpLogonOperation::pause()
{
    const FtpClientConfig &cfg = m_ctx.config;
    QElapsedTimer pause;
    pause.start();
    while (pause.elapsed() < cfg.logonPauseMs) {
        if (m_ctx.cancelled())
            throw FtpError(FtpError::Kind::Cancelled, QStringLiteral("Cancelled"));
        QThread::msleep(static_cast<unsigned long>(qMin<qint64>(50, cfg.logonPauseMs - pause.elapsed())));
    }
}

bool FtpLogonOperation::run()
{
    const FtpClientConfig &cfg = m_ctx.config;
    for (int attempt = 1; attempt <= qMax(1, cfg.logonAttempts); ++attempt) {
        if (attempt > 1) {
            m_ctx.info(QStringLiteral("Waiting %1 s before logon attempt %2")
                           .arg(cfg.logonPauseMs / 1000.0)
                           .arg(attempt));
            pause();
        }
        m_ctx.info(QStringLiteral("Connecting to %1 port %2").arg(cfg.host).arg(cfg.port));
        FtpSessionOptions opts;
        opts.commandTimeoutMs = cfg.commandTimeoutMs;
        opts.openTimeoutMs = cfg.openTimeoutMs;
        opts.socketBufferSize = cfg.dataBufferSize;
        opts.ansiCodePage = cfg.ansiCodePage;
        // The session outlives this operation: it reports to the job's context.
        FtpOperationContext *ctx = &m_ctx;
        opts.cancelled = [ctx] { return ctx->cancelled(); };
        opts.conversation = [ctx](const QString &line) { ctx->diag(line); };
        auto session = std::make_unique<FtpSession>(opts);
        FtpLogon lp;
        lp.host = cfg.host;
        lp.port = cfg.port;
        lp.user = cfg.user;
        lp.password = cfg.password;
        lp.sendHost = cfg.sendHost;
        lp.sendFeat = cfg.sendFeat;
        lp.allowUtf8 = cfg.allowUtf8;
        // Asked once: a connection made again, or a later cycle, meets the same server.
        const QString server = FtpServerFacts::key(cfg.host, cfg.port, cfg.user);
        const QDateTime now = QDateTime::currentDateTimeUtc();
        std::optional<FtpServerFacts> known = m_ctx.connection.serverFacts();
        if (known && (known->server != server || !known->freshAt(now)))
            known.reset();
        if (known && lp.sendFeat) {
            lp.knownFeatures = known->features;
            lp.knownGreeting = known->greeting;
            lp.utf8OptionRefused = known->utf8OptionRefused;
        }
        try {
            session->logon(lp);
            if (session->featuresAsked())
                m_ctx.connection.setServerFacts(FtpServerFacts{
                    server, session->greeting(), session->featureLines(), session->utf8OptionRefused(), now});
            m_ctx.connection.adopt(std::move(session));
            m_ctx.info(QStringLiteral("Logged on to %1").arg(cfg.host));
            return true;
        } catch (const FtpError &e) {
            if (e.kind() == FtpError::Kind::Cancelled)
                throw;
            m_ctx.lastError = QStringLiteral("Logon failed: ") + e.text();
            m_ctx.silent = e.kind() == FtpError::Kind::Timeout;
            m_ctx.info(m_ctx.lastError);
        }
    }
    return false;
}
