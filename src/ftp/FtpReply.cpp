/*
 * Assembles server replies from control lines and extracts their text. Lines go into addLine one
 * by one until it returns Complete, and take() then hands the reply over and clears the parser.
 * After an Error, reset() is needed before a new reply, since a multi-line reply may still be
 * open.
 */
#include "ftp/FtpReply.h"

namespace {

bool startsWithCode(const QByteArray &line)
{
    return line.size() >= 3 && line[0] >= '1' && line[0] <= '5' && line[1] >= '0' && line[1] <= '9' &&
           line[2] >= '0' && line[2] <= '9';
}

} // namespace

QString FtpReply::message() const
{
    if (lines.isEmpty())
        return QString();
    const QString &last = lines.last();
    // Skips the three digits and the separator: "226 Transfer complete" gives "Transfer complete",
    // a bare "226" an empty text.
    return last.size() > 4 ? last.mid(4).trimmed() : QString();
}

QString FtpReply::text() const
{
    QStringList parts;
    for (const QString &l : lines)
        parts.append(l.trimmed());
    return parts.join(QLatin1Char(' '));
}

void FtpReplyParser::reset()
{
    m_reply = FtpReply();
    m_bytes = 0;
    m_inMulti = false;
    m_codeText.clear();
    m_error.clear();
}

FtpReplyParser::Status FtpReplyParser::addLine(const QByteArray &line)
{
    if (line.size() > MaxLineLength) {
        m_error = QStringLiteral("reply line too long (over %1 bytes)").arg(MaxLineLength);
        return Status::Error;
    }
    const QString decoded = QString::fromUtf8(line);
    if (!m_inMulti) {
        // The first line of a reply must be "ddd text", "ddd-text" or "ddd".
        if (!startsWithCode(line) || (line.size() > 3 && line[3] != ' ' && line[3] != '-')) {
            m_error = QStringLiteral("invalid reply: ") + decoded.left(80);
            return Status::Error;
        }
        m_reply = FtpReply();
        m_bytes = line.size();
        m_reply.code = line.left(3).toInt();
        m_reply.lines.append(decoded);
        if (line.size() > 3 && line[3] == '-') {
            m_inMulti = true;
            m_codeText = line.left(3);
            return Status::NeedMore;
        }
        return Status::Complete;
    }
    // Inside a multi-line reply only "ddd " with the same code ends it; other
    // lines, also those starting with another code, belong to the text.
    m_bytes += line.size();
    // Checked before the line is appended, so the line that breaks a bound is not stored.
    if (m_reply.lines.size() >= MaxLines || m_bytes > MaxReplyBytes) {
        m_error =
            QStringLiteral("reply too long (over %1 lines or %2 bytes)").arg(MaxLines).arg(MaxReplyBytes);
        return Status::Error;
    }
    m_reply.lines.append(decoded);
    // After "211-Features", both "211 End" and a bare "211" finish the reply, while "211-more" and
    // "220 x" are kept as text.
    if (line.startsWith(m_codeText) && (line.size() == 3 || line[3] == ' ')) {
        m_inMulti = false;
        return Status::Complete;
    }
    return Status::NeedMore;
}

FtpReply FtpReplyParser::take()
{
    // Copied first, because reset() empties m_reply.
    FtpReply r = m_reply;
    reset();
    return r;
}
