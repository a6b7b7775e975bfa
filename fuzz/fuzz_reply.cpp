// Server replies: the input's lines are fed to one parser as a control
// connection would. A complete reply has a valid code and stays within the
// parser's bounds; after an error the parser starts afresh.

#include "FuzzCheck.h"
#include "ftp/FtpReply.h"

#include <QByteArray>
#include <QList>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    FtpReplyParser parser;
    for (QByteArray line : bytes.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        switch (parser.addLine(line)) {
        case FtpReplyParser::Status::NeedMore:
            break;
        case FtpReplyParser::Status::Complete: {
            const FtpReply r = parser.take();
            FUZZ_CHECK(r.isValid());
            FUZZ_CHECK(!r.lines.isEmpty() && r.lines.size() <= FtpReplyParser::MaxLines);
            FUZZ_CHECK(r.lines.first().startsWith(QString::number(r.code)));
            (void)r.message();
            (void)r.text();
            break;
        }
        case FtpReplyParser::Status::Error:
            FUZZ_CHECK(!parser.errorText().isEmpty());
            parser.reset();
            break;
        }
    }
    return 0;
}
