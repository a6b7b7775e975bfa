#include "ftp/ModeZInflater.h"

#include <limits>
#include <zlib.h>

struct ModeZInflater::Stream
{
    z_stream zs{};
    bool ready = false;
};

ModeZInflater::ModeZInflater() : m_z(std::make_unique<Stream>())
{
    m_z->ready = inflateInit(&m_z->zs) == Z_OK;
    if (!m_z->ready)
        m_error = QStringLiteral("zlib could not be initialised");
}

ModeZInflater::~ModeZInflater()
{
    if (m_z->ready)
        inflateEnd(&m_z->zs);
}

bool ModeZInflater::inflate(const char *data, qsizetype size, QByteArray &out)
{
    if (!m_z->ready)
        return false;
    if (size == 0)
        return true;
    if (m_finished) {
        m_error = QStringLiteral("data after the end of the compressed stream");
        return false;
    }
    z_stream &zs = m_z->zs;
    // zlib counts in uInt: larger input is handed over in slices.
    constexpr qsizetype MaxSlice = std::numeric_limits<uInt>::max();
    constexpr qsizetype Chunk = 256 * 1024;
    qsizetype pending = size; // not yet handed to zlib
    zs.avail_in = 0;
    for (;;) {
        if (zs.avail_in == 0) {
            if (pending == 0)
                return true; // all taken; the stream goes on in the next data
            const qsizetype slice = qMin(pending, MaxSlice);
            zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data + (size - pending)));
            zs.avail_in = static_cast<uInt>(slice);
            pending -= slice;
        }
        const qsizetype before = out.size();
        out.resize(before + Chunk);
        zs.next_out = reinterpret_cast<Bytef *>(out.data() + before);
        zs.avail_out = static_cast<uInt>(Chunk);
        const int rc = ::inflate(&zs, Z_NO_FLUSH);
        out.resize(before + (Chunk - static_cast<qsizetype>(zs.avail_out)));
        if (rc == Z_STREAM_END) {
            m_finished = true;
            if (zs.avail_in > 0 || pending > 0) {
                m_error = QStringLiteral("data after the end of the compressed stream");
                return false;
            }
            return true;
        }
        // Z_BUF_ERROR only when zlib could make no progress, which with input
        // and room left means the stream cannot go on.
        const bool stuck = rc == Z_BUF_ERROR && zs.avail_in > 0 && zs.avail_out > 0;
        if ((rc != Z_OK && rc != Z_BUF_ERROR) || stuck) {
            m_error = QStringLiteral("corrupt compressed data (%1)")
                          .arg(zs.msg ? QString::fromLatin1(zs.msg) : QString::number(rc));
            return false;
        }
    }
}
