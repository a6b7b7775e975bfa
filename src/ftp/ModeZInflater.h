#pragma once
// Inflates the one zlib stream that a MODE Z data connection carries. The
// stream must end with Z_STREAM_END: data that stops before it is truncated,
// data after it is garbage.

#include <QByteArray>
#include <QString>
#include <memory>

class ModeZInflater
{
public:
    ModeZInflater();
    ~ModeZInflater();
    ModeZInflater(const ModeZInflater &) = delete;
    ModeZInflater &operator=(const ModeZInflater &) = delete;

    // Appends the inflated bytes of data to out. False on a corrupt stream or
    // bytes after the end of the stream; errorText() says which.
    bool inflate(const char *data, qsizetype size, QByteArray &out);
    bool inflate(const QByteArray &data, QByteArray &out)
    {
        return inflate(data.constData(), data.size(), out);
    }

    bool finished() const { return m_finished; }
    QString errorText() const { return m_error; }

private:
    struct Stream;
    std::unique_ptr<Stream> m_z;
    bool m_finished = false;
    QString m_error;
};
