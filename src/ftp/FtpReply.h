#pragma once
// One server reply (RFC 959): a three-digit code and its text lines, and the
// parser that assembles single- and multi-line replies from control lines.

#include <QByteArray>
#include <QString>
#include <QStringList>

struct FtpReply
{
    int code = 0;
    QStringList lines; // every line as received, code included

    bool isValid() const { return code >= 100 && code <= 599; }
    bool isPreliminary() const { return code >= 100 && code < 200; }
    bool isPositive() const { return code >= 200 && code < 300; }
    bool isIntermediate() const { return code >= 300 && code < 400; }
    bool isTransientError() const { return code >= 400 && code < 500; }
    bool isPermanentError() const { return code >= 500 && code < 600; }
    // The text of the last line without the code ("Transfer complete").
    QString message() const;
    // All lines joined with blanks, for logs and response texts.
    QString text() const;
};

class FtpReplyParser
{
public:
    enum class Status { NeedMore, Complete, Error };

    // Feeds one control line without its line end. After Complete, take()
    // returns the reply and the parser is ready for the next one.
    Status addLine(const QByteArray &line);
    FtpReply take();
    QString errorText() const { return m_error; }
    void reset();

    // Bounds of one reply; beyond them the reply is refused (Error), so a
    // server cannot make the client hold more than MaxReplyBytes of text.
    static constexpr int MaxLineLength = 8192;
    static constexpr int MaxLines = 10000;
    static constexpr int MaxReplyBytes = 1024 * 1024;

private:
    FtpReply m_reply;
    qsizetype m_bytes = 0; // of the reply so far
    bool m_inMulti = false;
    QByteArray m_codeText;
    QString m_error;
};
