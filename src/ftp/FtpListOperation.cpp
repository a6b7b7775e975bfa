#include "ftp/FtpListOperation.h"

#include "ftp/FtpListCommand.h"
#include "ftp/FtpOperationContext.h"

bool FtpListOperation::nameable(const QString &rel)
{
    // LIST takes wildcards and options on many servers, and some split their argument at blanks.
    static const QString special = QStringLiteral(" \t*?[]{}~\\\"'");
    for (const QString &part : rel.split(QLatin1Char('/'))) {
        if (part.isEmpty() || part.startsWith(QLatin1Char('-')) || part == QLatin1String(".") ||
            part == QLatin1String(".."))
            return false;
        for (const QChar c : part) {
            if (special.contains(c) || c.unicode() < 0x20)
                return false;
        }
    }
    return true;
}

FtpConnection::Listing FtpListOperation::listNow(const QString &rel)
{
    FtpConnection &conn = m_ctx.connection;
    QString path;
    const std::optional<QString> &here = conn.folder();
    if (!(here && *here == rel)) {
        // Only MLSD names a folder safely: LIST of a missing one answers an
        // empty listing on several servers.
        if (here && here->isEmpty() && nameable(rel) && m_ctx.live().hasFeature(QStringLiteral("MLST")))
            path = rel; // from the logon folder, where the session is
        else
            m_ctx.goTo(rel);
    }
    const bool useZ =
        m_ctx.config.allowModeZ && !conn.modeZRefused && m_ctx.live().hasFeature(QStringLiteral("MODE Z"));
    m_ctx.setModeZ(useZ);
    auto run = [&] {
        return FtpListCommand::run(m_ctx.live(), path, conn.modeZ,
                                   path.isEmpty() ? FtpListCommand::Fallback::AnyRefusal
                                                  : FtpListCommand::Fallback::None,
                                   [this](const QString &line) {
                                       if (m_ctx.config.reportRawListing)
                                           m_ctx.diag(line);
                                   });
    };
    FtpListCommand::Result r = run();
    if (r.refusedAtStart && !path.isEmpty()) {
        // A folder that is not there, or a server that lists no named
        // folder: changing to it tells which.
        m_ctx.goTo(rel);
        path.clear();
        r = run();
    }
    if (r.refusedAtStart)
        throw FtpError(FtpError::Kind::Refused, QStringLiteral("Listing refused: ") + r.reply.text());
    if (!r.listed)
        throw FtpError(FtpError::Kind::Refused, QStringLiteral("Listing failed: ") + r.reply.text());
    return {r.entries, r.doubt()};
}

FtpConnection::Listing FtpListOperation::folder(const QString &rel, int repeats)
{
    m_ctx.folder = rel;
    if (const FtpConnection::Listing *known = m_ctx.connection.listing(rel))
        return *known;
    // Changing folder and listing are tried like a file: a dropped connection
    // is re-opened, up to the given repeats.
    for (int tries = 0;; ++tries) {
        try {
            m_ctx.ensureSession(false);
            const FtpConnection::Listing listing = listNow(rel);
            m_ctx.connection.remember(rel, listing);
            return listing;
        } catch (const FtpError &e) {
            if (e.kind() == FtpError::Kind::Cancelled || !e.connectionLost() || tries >= repeats)
                throw;
            m_ctx.info(QStringLiteral("Listing of /%1 failed, trying again: %2").arg(rel, e.text()));
            m_ctx.closeSession(false);
        }
    }
}

FtpFolderListing FtpListOperation::list(const QString &remoteDir)
{
    FtpFolderListing out;
    try {
        out.listing =
            m_ctx.onConnection([&] { return folder(FtpOperationContext::relativeRemote(remoteDir), 0); });
        out.listed = true;
    } catch (const FtpError &e) {
        if (e.connectionLost() || e.kind() == FtpError::Kind::Cancelled || e.kind() == FtpError::Kind::Local)
            throw;
        out.why = e.text();
    }
    return out;
}
