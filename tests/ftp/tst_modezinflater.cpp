// The MODE Z inflater: one zlib stream per data connection, which must end
// with its end marker.

#include "ftp/ModeZInflater.h"

#include <QRandomGenerator>
#include <QtTest>
#include <zlib.h>

// Compresses known bytes with zlib itself, feeds them to the inflater in pieces and compares what
// comes out with what went in. Successive inflate calls append to the same output array, and
// finished() tells whether the stream's end has been reached. An inflater serves a single stream,
// so each new stream gets a new object.
class TestModeZInflater : public QObject
{
    Q_OBJECT
private slots:
    void roundTrip_data();
    void roundTrip();
    void splitAnywhere();
    void truncatedStream();
    void dataAfterEnd();
    void corruptStream();
};

namespace {

QByteArray deflateAll(const QByteArray &in, int level = 6)
{
    uLongf size = compressBound(static_cast<uLong>(in.size()));
    QByteArray out(static_cast<qsizetype>(size), Qt::Uninitialized);
    compress2(reinterpret_cast<Bytef *>(out.data()), &size, reinterpret_cast<const Bytef *>(in.constData()),
              static_cast<uLong>(in.size()), level);
    // compress2 has put the real length in size. Without this cut, the unused rest of the buffer
    // would look like data after the stream's end.
    out.resize(static_cast<qsizetype>(size));
    return out;
}

QByteArray sample(qsizetype size, bool random)
{
    QByteArray b(size, Qt::Uninitialized);
    // The fixed seed gives the same bytes on every run, so a failing split position can be
    // repeated.
    QRandomGenerator gen(42);
    for (qsizetype i = 0; i < size; ++i)
        b[i] = random ? char(gen.generate() & 0xff) : char("PDF text stream "[i % 16]);
    return b;
}

} // namespace

void TestModeZInflater::roundTrip_data()
{
    QTest::addColumn<QByteArray>("plain");
    QTest::addColumn<int>("chunk");
    // Even no data compresses to a short stream with a header and an end, so the loop runs and
    // finished() can become true.
    QTest::newRow("empty") << QByteArray() << 100;
    QTest::newRow("text, byte by byte") << sample(5000, false) << 1;
    QTest::newRow("text 3 MB, 32 K chunks") << sample(3 * 1024 * 1024, false) << 32768;
    QTest::newRow("random 1 MB, odd chunks") << sample(1024 * 1024, true) << 4093;
    // About a thousand to one: each byte in gives a kilobyte out.
    QTest::newRow("zeros 4 MB, byte by byte") << QByteArray(4 * 1024 * 1024, '\0') << 1;
}

void TestModeZInflater::roundTrip()
{
    QFETCH(QByteArray, plain);
    QFETCH(int, chunk);
    const QByteArray z = deflateAll(plain);
    ModeZInflater inf;
    QByteArray out;
    for (qsizetype i = 0; i < z.size(); i += chunk)
        QVERIFY2(inf.inflate(z.constData() + i, qMin<qsizetype>(chunk, z.size() - i), out),
                 qPrintable(inf.errorText()));
    QVERIFY(inf.finished());
    QCOMPARE(out.size(), plain.size());
    QVERIFY(out == plain);
}

// Wherever the data connection splits the stream, the result is the same;
// junk after the end is refused wherever it arrives.
void TestModeZInflater::splitAnywhere()
{
    const QByteArray plain = sample(3000, false) + sample(3000, true);
    const QByteArray z = deflateAll(plain);
    for (const QByteArray &tail : {QByteArray(), QByteArray("junk")}) {
        const QByteArray stream = z + tail;
        for (qsizetype at = 0; at <= stream.size(); ++at) {
            ModeZInflater inf;
            QByteArray out;
            // With junk added, a split beyond z.size() fails in the first call and the second is
            // skipped; at an earlier split the second call fails.
            const bool ok = inf.inflate(stream.left(at), out) && inf.inflate(stream.mid(at), out);
            QVERIFY2(ok == tail.isEmpty(), qPrintable(QString::number(at)));
            QVERIFY(inf.finished());
            QVERIFY(out == plain);
        }
    }
}

void TestModeZInflater::truncatedStream()
{
    const QByteArray z = deflateAll(sample(100000, false));
    ModeZInflater inf;
    QByteArray out;
    QVERIFY(inf.inflate(z.left(z.size() - 4), out)); // the checksum is missing
    // All the compressed data was there, so inflate reported no error; only finished() shows the
    // loss.
    QVERIFY(!inf.finished());
}

void TestModeZInflater::dataAfterEnd()
{
    ModeZInflater inf;
    QByteArray out;
    QVERIFY(!inf.inflate(deflateAll("abc") + "junk", out));
    QVERIFY(inf.errorText().contains("after the end"));
    ModeZInflater inf2;
    QVERIFY(inf2.inflate(deflateAll("abc"), out));
    QVERIFY(!inf2.inflate(QByteArray("x"), out));
}

void TestModeZInflater::corruptStream()
{
    QByteArray z = deflateAll(sample(10000, false));
    z[z.size() / 2] = char(z[z.size() / 2] ^ 0x55);
    z[z.size() / 2 + 1] = char(z[z.size() / 2 + 1] ^ 0xAA);
    ModeZInflater inf;
    QByteArray out;
    // Changed bits can still decode as valid codes, so the damage may show as an error or as a
    // stream that does not finish.
    QVERIFY(!inf.inflate(z, out) || !inf.finished());
    ModeZInflater notZlib;
    // The low four bits of a zlib stream's first byte must be 8; "t" is 0x74, which gives 4.
    QVERIFY(!notZlib.inflate(QByteArray("this is not zlib data at all"), out));
}

QTEST_GUILESS_MAIN(TestModeZInflater)
#include "tst_modezinflater.moc"
