// The update's control file: its fields, its version order, and its Ed25519
// signature under the deployment's key, including files signed with the
// operator's own commands (./run release-key, ./run sign-update).

#include "session/UpdateControl.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <openssl/evp.h>
#include <openssl/pem.h>

namespace {

// Tests UpdateControl at three levels: parsing the fields, ordering versions, and verifying the
// detached signature. The helpers makeKey() and sign() produce real OpenSSL keys and signatures in
// memory, and most data rows damage one thing in the valid sample kControl and name a word the
// reported reason must contain. The last test replaces the helpers with the shell scripts and
// feeds their output through verify() and then parse(). KeyPair owns its EVP_PKEY and frees it in
// the destructor; it must not be copied, as both copies would free the same key.
struct KeyPair
{
    QByteArray publicPem;
    EVP_PKEY *key = nullptr;
    ~KeyPair() { EVP_PKEY_free(key); }
};

// Generates a key of the given type into k, which must still be empty because a key already held
// would be lost. The public half is written as PEM, the form verify() is given as its key.
void makeKey(KeyPair &k, int type = EVP_PKEY_ED25519)
{
    EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new_id(type, nullptr);
    EVP_PKEY_keygen_init(ctx);
    if (type == EVP_PKEY_RSA)
        EVP_PKEY_CTX_set_rsa_keygen_bits(ctx, 2048);
    EVP_PKEY_keygen(ctx, &k.key);
    EVP_PKEY_CTX_free(ctx);
    BIO *bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PUBKEY(bio, k.key);
    char *data = nullptr;
    const long n = BIO_get_mem_data(bio, &data);
    // data points into the buffer owned by the BIO, so the bytes are copied before BIO_free
    // releases it.
    k.publicPem = QByteArray(data, int(n));
    BIO_free(bio);
}

// Ed25519 does its own hashing, so no digest is named and the message goes through the one-shot
// EVP_DigestSign instead of update calls. n goes in as the room in the buffer and comes back as
// the signature's length, 64 for this key type.
QByteArray sign(const KeyPair &k, const QByteArray &bytes)
{
    EVP_MD_CTX *ctx = EVP_MD_CTX_new();
    size_t n = 64;
    QByteArray sig(64, '\0');
    EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, k.key);
    EVP_DigestSign(ctx, reinterpret_cast<unsigned char *>(sig.data()), &n,
                   reinterpret_cast<const unsigned char *>(bytes.constData()), size_t(bytes.size()));
    EVP_MD_CTX_free(ctx);
    return sig.left(int(n));
}

const QByteArray kControl =
    "[Update]\r\nVersion=2.1.0\r\nArchive=lumivara-client-2.1.0.tar.gz\r\nSize=712136\r\n"
    "SHA256=8b3f2826db6dfd70b8e88aa85cf344b3339a9eba0b96de61e1aff029c5520235\r\n";

} // namespace

class tst_UpdateControl : public QObject
{
    Q_OBJECT

private slots:
    void parse_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("error"); // empty: parsed
        QTest::newRow("complete") << kControl << QString();
        QTest::newRow("no version") << QByteArray(kControl).replace("Version=2.1.0", "") << "Version";
        // The replacement hits the archive name as well, but the version has to be the field
        // reported.
        QTest::newRow("version with letters")
            << QByteArray(kControl).replace("2.1.0", "2.1.0-beta") << "Version";
        QTest::newRow("archive with a path")
            << QByteArray(kControl).replace("Archive=lumivara", "Archive=../lumivara") << "Archive";
        // The longer search text matches only in the Archive line, so Version stays valid and
        // cannot be the cause.
        QTest::newRow("archive not a tar.gz")
            << QByteArray(kControl).replace("2.1.0.tar.gz", "2.1.0.zip") << "Archive";
        QTest::newRow("size not a number") << QByteArray(kControl).replace("712136", "many") << "Size";
        QTest::newRow("size zero") << QByteArray(kControl).replace("712136", "0") << "Size";
        // Leaves 60 of the 64 hex digits; the next row keeps all 64 places but puts letters
        // outside the hex range into four of them.
        QTest::newRow("hash too short") << QByteArray(kControl).replace("8b3f", "") << "SHA256";
        QTest::newRow("hash not hex") << QByteArray(kControl).replace("8b3f", "zzzz") << "SHA256";
        // The fields in front are complete and valid, so the size alone has to cause the refusal.
        QTest::newRow("too large") << kControl + QByteArray(UpdateControl::MaxFileSize, ';') << "larger";
    }
    void parse()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, error);
        UpdateControl c;
        QString reason;
        QCOMPARE(UpdateControl::parse(bytes, &c, &reason), error.isEmpty());
        if (error.isEmpty()) {
            QCOMPARE(c.version, QStringLiteral("2.1.0"));
            QCOMPARE(c.archive, QStringLiteral("lumivara-client-2.1.0.tar.gz"));
            QCOMPARE(c.size, 712136);
            QCOMPARE(c.sha256.toHex(),
                     QByteArray("8b3f2826db6dfd70b8e88aa85cf344b3339a9eba0b96de61e1aff029c5520235"));
        } else {
            QVERIFY2(reason.contains(error), qPrintable(reason));
        }
    }

    void compareVersions_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("order");
        QTest::addColumn<bool>("valid");
        QTest::newRow("newer minor") << "2.1.0"
                                     << "2.0.0" << 1 << true;
        // Compared part by part as numbers, 10 is above 9; compared as text, "2.10" would sort
        // before "2.9".
        QTest::newRow("numbers, not text") << "2.10"
                                           << "2.9" << 1 << true;
        // A part that is missing counts as zero.
        QTest::newRow("equal with a missing part") << "2.0"
                                                   << "2.0.0" << 0 << true;
        QTest::newRow("older") << "1.9.9"
                               << "2.0.0" << -1 << true;
        // The order is 0 here just as for equal versions, so a caller must look at the ok flag
        // before trusting the result.
        QTest::newRow("not a version") << "2.x"
                                       << "2.0" << 0 << false;
        QTest::newRow("empty") << ""
                               << "2.0" << 0 << false;
    }
    void compareVersions()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, order);
        QFETCH(bool, valid);
        // Starts as false, so the valid rows prove that the call sets it.
        bool ok = false;
        QCOMPARE(UpdateControl::compareVersions(a, b, &ok), order);
        QCOMPARE(ok, valid);
    }

    void signature_data()
    {
        QTest::addColumn<int>("fault");
        QTest::addColumn<QString>("error"); // empty: verifies
        QTest::newRow("signed by the deployment's key") << 0 << QString();
        QTest::newRow("content changed after signing") << 1 << "does not match";
        QTest::newRow("signed by another key") << 2 << "does not match";
        QTest::newRow("signature cut short") << 3 << "not 64";
        QTest::newRow("no signature") << 4 << "not 64";
        QTest::newRow("key neither PEM nor DER") << 5 << "not an Ed25519";
        QTest::newRow("RSA key") << 6 << "not an Ed25519";
    }
    void signature()
    {
        QFETCH(int, fault);
        QFETCH(QString, error);
        KeyPair deployment, other;
        makeKey(deployment);
        makeKey(other);
        QByteArray bytes = kControl;
        // For fault 2 the signature is genuine but made with the other key, while the key handed
        // to verify() stays the deployment's.
        QByteArray sig = sign(fault == 2 ? other : deployment, bytes);
        QByteArray key = deployment.publicPem;
        switch (fault) {
        case 1:
            // Done after signing, so the signature still belongs to the old bytes.
            bytes.replace("2.1.0", "9.1.0");
            break;
        case 3:
            // Leaves 63 bytes, so the length is what gets reported and not a mismatch.
            sig.chop(1);
            break;
        case 4:
            sig.clear();
            break;
        case 5:
            key = "not a key";
            break;
        // The braces give rsa a scope of its own, without which the jump to default would cross
        // its initialisation. The key is freed at the closing brace, but the PEM text copied into
        // key lives on.
        case 6: {
            KeyPair rsa;
            makeKey(rsa, EVP_PKEY_RSA);
            key = rsa.publicPem;
            break;
        }
        default:
            break;
        }
        QString reason;
        QCOMPARE(UpdateControl::verify(bytes, sig, key, &reason), error.isEmpty());
        QVERIFY2(reason.contains(error), qPrintable(reason));
    }

    // What an operator publishes with the project's commands verifies and parses.
    void operatorsCommands()
    {
        // Needs bash and LMV_SOURCE_DIR pointing at the source tree, from which the two scripts
        // are run. The first creates the key pair in keys/, the second writes the control file and
        // its signature to out/.
        QTemporaryDir dir;
        const QString tools = qEnvironmentVariable("LMV_SOURCE_DIR") + QStringLiteral("/tools/");
        QCOMPARE(QProcess::execute(QStringLiteral("bash"), {tools + QStringLiteral("update-key.sh"),
                                                            dir.filePath(QStringLiteral("keys"))}),
                 0);
        const QString archive = dir.filePath(QStringLiteral("lumivara-client-2.1.0.tar.gz"));
        QFile a(archive);
        QVERIFY(a.open(QIODevice::WriteOnly));
        a.write(QByteArray(1000, 'x'));
        // Flushes the 1000 bytes to disk before the script reads the archive; the size check at
        // the end relies on it.
        a.close();
        QCOMPARE(
            QProcess::execute(QStringLiteral("bash"),
                              {tools + QStringLiteral("sign-update.sh"), archive, QStringLiteral("2.1.0"),
                               dir.filePath(QStringLiteral("keys/lumivara-update-private.pem")),
                               dir.filePath(QStringLiteral("out"))}),
            0);
        // A file that cannot be opened reads as empty, which then shows up as a failed
        // verification below.
        auto read = [&](const QString &name) {
            QFile f(dir.filePath(name));
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        const QByteArray control = read(QStringLiteral("out/Lumivara Client.INF"));
        QString reason;
        QVERIFY2(UpdateControl::verify(control, read(QStringLiteral("out/Lumivara Client.INF.sig")),
                                       read(QStringLiteral("keys/lumivara-update.pem")), &reason),
                 qPrintable(reason));
        UpdateControl c;
        // Parses the very bytes that were verified, not a second read of the file.
        QVERIFY2(UpdateControl::parse(control, &c, &reason), qPrintable(reason));
        QCOMPARE(c.size, 1000);
        QCOMPARE(c.archive, QStringLiteral("lumivara-client-2.1.0.tar.gz"));
    }
};

QTEST_GUILESS_MAIN(tst_UpdateControl)
#include "tst_updatecontrol.moc"
