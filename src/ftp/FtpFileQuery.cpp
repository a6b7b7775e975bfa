/*
 * Asks the server about single files, or deletes one, over the shared connection. The methods
 * ending in Here send a bare name and rely on the session being in the right folder already. The
 * others take a path, split it and go through ask(), which opens the session and changes folder
 * first.
 */
#include "ftp/FtpFileQuery.h"

#include "ftp/FtpListing.h"
#include "ftp/FtpOperationContext.h"

QDateTime FtpFileQuery::timeHere(const QString &name)
{
    FtpConnection &conn = m_ctx.connection;
    if (conn.mdtmRefused)
        return QDateTime();
    const FtpReply r = m_ctx.live().command(QStringLiteral("MDTM ") + name);
    if (r.code == 213)
        return FtpListing::parseTimeVal(r.message());
    // These codes mean the command itself is not supported, so it is not sent from here again.
    // Another failure, such as 550, concerns this file only.
    if (r.code == 500 || r.code == 502 || r.code == 504)
        conn.mdtmRefused = true;
    return QDateTime();
}

// With *exists true, -1 means the server knows the file but gave no readable size.
qint64 FtpFileQuery::sizeHere(const QString &name, bool *exists)
{
    const FtpReply r = m_ctx.live().command(QStringLiteral("SIZE ") + name);
    *exists = r.code == 213;
    const qint64 size = sizeOf(r);
    return *exists && size < 0 ? -1 : size;
}

// Gives the size, -1 for a 550 reply, or -2 when there is no usable answer: "213 1024" gives 1024,
// a 500 reply -2.
qint64 FtpFileQuery::sizeOf(const FtpReply &reply)
{
    if (reply.code == 213) {
        bool ok = false;
        const qint64 n = reply.message().toLongLong(&ok);
        if (ok && n >= 0)
            return n;
    }
    return reply.code == 550 ? -1 : -2;
}

void FtpFileQuery::splitPath(const QString &path, QString *folder, QString *name)
{
    // "in/new/a.txt" gives "in/new" and "a.txt"; without a slash the folder is empty.
    const QString clean = FtpOperationContext::relativeRemote(path);
    const int slash = clean.lastIndexOf(QLatin1Char('/'));
    *folder = slash < 0 ? QString() : clean.left(slash);
    *name = clean.mid(slash + 1);
}

FtpReply FtpFileQuery::ask(const QString &remoteDir, const QString &verb, const QString &name)
{
    return m_ctx.onConnection([&] {
        m_ctx.ensureSession();
        m_ctx.goTo(FtpOperationContext::relativeRemote(remoteDir));
        return m_ctx.live().command(verb + QLatin1Char(' ') + name);
    });
}

qint64 FtpFileQuery::size(const QString &path)
{
    QString folder, name;
    splitPath(path, &folder, &name);
    return sizeOf(ask(folder, QStringLiteral("SIZE"), name));
}

QDateTime FtpFileQuery::modified(const QString &path, FtpReply *reply)
{
    QString folder, name;
    splitPath(path, &folder, &name);
    const FtpReply r = ask(folder, QStringLiteral("MDTM"), name);
    if (reply)
        *reply = r;
    return r.code == 213 ? FtpListing::parseTimeVal(r.message()) : QDateTime();
}

void FtpFileQuery::remove(const QString &path)
{
    QString folder, name;
    splitPath(path, &folder, &name);
    const FtpReply r = ask(folder, QStringLiteral("DELE"), name);
    // A listing read before would still show the file.
    m_ctx.connection.forget(folder);
    // Checked after the listing is forgotten, so a refused delete also leads to a fresh listing.
    if (!r.isPositive())
        throw FtpError(FtpError::Kind::Refused, r.text());
}
