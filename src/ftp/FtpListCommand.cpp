/*
 * Fetches one folder listing and turns it into entries. Each round of the loop opens a data
 * connection, sends the command and collects the whole answer in one buffer; a second round
 * happens only when a refused MLSD gives way to LIST. Parsing starts after the server's closing
 * reply was positive, so a broken transfer yields no entries. A refusal comes back as a value in
 * the result, while compressed data that cannot be read and oversized listings are thrown as
 * FtpError.
 */
#include "ftp/FtpListCommand.h"

#include "ftp/FtpSession.h"
#include "ftp/ModeZInflater.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QTcpSocket>
#include <memory>

namespace {

constexpr qsizetype MaxListingBytes = 64 * 1024 * 1024; // a listing larger than this is garbage

// Judges a refused MLSD. A 550 for a missing folder, for example, leads to LIST under AnyRefusal
// but is final under NotImplemented.
bool fallsBack(const FtpReply &reply, FtpListCommand::Fallback fallback)
{
    if (fallback == FtpListCommand::Fallback::None)
        return false;
    if (fallback == FtpListCommand::Fallback::AnyRefusal)
        return reply.isPermanentError();
    const int c = reply.code;
    return c == 500 || c == 501 || c == 502 || c == 504;
}

// Lines that rightly name no entry: MLSD's own and parent folder, a Unix
// LIST's "total 12" and its "." and "..".
bool namesNoEntry(const QString &line, bool mlsd)
{
    // The parser refuses these lines just as it refuses garbage; without this test they would
    // count as unread and cast doubt on a complete listing.
    if (mlsd) {
        static const QRegularExpression dirs(QStringLiteral("(^|;)type=[cp]dir;"),
                                             QRegularExpression::CaseInsensitiveOption);
        return dirs.match(line).hasMatch();
    }
    static const QRegularExpression total(QStringLiteral("^total\\s+\\d+\\s*$"),
                                          QRegularExpression::CaseInsensitiveOption);
    return total.match(line).hasMatch() || line.endsWith(QLatin1String(" .")) ||
           line.endsWith(QLatin1String(" .."));
}

} // namespace

FtpListCommand::Result FtpListCommand::run(FtpSession &session, const QString &path, bool modeZ,
                                           Fallback fallback,
                                           const std::function<void(const QString &)> &rawLine)
{
    Result result;
    // MLST in the server's feature list stands for MLSD as well.
    bool mlsd = session.hasFeature(QStringLiteral("MLST"));
    QByteArray raw;
    for (;;) {
        raw.clear();
        std::unique_ptr<QTcpSocket> data = session.openDataConnection();
        const QString verb = mlsd ? QStringLiteral("MLSD") : QStringLiteral("LIST");
        result.reply = session.commandFirstReply(path.isEmpty() ? verb : verb + QLatin1Char(' ') + path);
        if (!result.reply.isPreliminary()) {
            data.reset();
            if (mlsd && fallsBack(result.reply, fallback)) {
                mlsd = false;
                continue;
            }
            // Tells the caller that no data was sent, which FtpListOperation::listNow takes as the
            // cue to change folder and list again.
            result.refusedAtStart = true;
            return result;
        }
        std::unique_ptr<ModeZInflater> z;
        if (modeZ)
            z = std::make_unique<ModeZInflater>();
        session.receiveData(*data, [&](const char *buf, qsizetype n) {
            if (z) {
                if (!z->inflate(buf, n, raw))
                    throw FtpError(FtpError::Kind::Refused, QStringLiteral("Listing: ") + z->errorText());
            } else {
                raw.append(buf, n);
            }
            // Counts inflated bytes after each block, so raw can pass the limit by one block's
            // output at most before the throw.
            if (raw.size() > MaxListingBytes)
                throw FtpError(FtpError::Kind::Protocol, QStringLiteral("Listing too large"));
        });
        data.reset();
        // When this reply is negative, the data already received is dropped: listed and
        // refusedAtStart both stay false.
        result.reply = session.finalReply();
        if (!result.reply.isPositive())
            return result;
        if (z && !z->finished())
            throw FtpError(FtpError::Kind::Refused, QStringLiteral("Listing: compressed data ended early"));
        break;
    }
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // An empty buffer is an empty folder, not a cut one. With "a\r\nb" the last line is still
    // parsed, but doubt() warns about it.
    result.cutShort = !raw.isEmpty() && !raw.endsWith('\n');
    for (QByteArray line : raw.split('\n')) {
        while (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty())
            continue;
        if (line.size() > FtpListing::MaxLineLength) {
            ++result.unreadLines;
            if (rawLine)
                rawLine(QStringLiteral("Skipped a listing line of %1 bytes").arg(line.size()));
            continue;
        }
        const QString text = session.decodeName(line);
        if (rawLine)
            rawLine(text);
        const std::optional<FtpListEntry> e =
            mlsd ? FtpListing::parseMlsdLine(text) : FtpListing::parseListLine(text, now);
        if (e)
            result.entries.append(*e);
        else if (!namesNoEntry(text, mlsd))
            ++result.unreadLines;
    }
    result.listed = true;
    return result;
}

QString FtpListCommand::Result::doubt() const
{
    if (cutShort)
        return QStringLiteral("the listing ended in the middle of a line");
    if (unreadLines > 0)
        return QStringLiteral("%1 line(s) of the listing could not be read").arg(unreadLines);
    return QString();
}
