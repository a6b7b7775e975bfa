/*
 * Reads a control file into an UpdateControl, checks an Ed25519 signature over the file's raw
 * bytes, and orders dotted version numbers. Parsing and verifying are independent and neither
 * calls the other, so a caller has to verify the same bytes before relying on parsed fields. The
 * parser reuses the version comparison as its syntax check. No state is kept between calls, and
 * failures come back as false with a reason in *error.
 */
#include "session/UpdateControl.h"

#include "base/IniFile.h"
#include "base/LocalPaths.h"

#include <QList>
#include <QRegularExpression>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <memory>

namespace {

bool versionParts(const QString &text, QList<qulonglong> *parts)
{
    // One to four parts of at most nine digits each, so toULongLong below cannot overflow.
    static const QRegularExpression form(QStringLiteral("^\\d{1,9}(\\.\\d{1,9}){0,3}$"));
    if (!form.match(text).hasMatch())
        return false;
    parts->clear();
    for (const QString &p : text.split(QLatin1Char('.')))
        parts->append(p.toULongLong());
    return true;
}

} // namespace

bool UpdateControl::parse(const QByteArray &bytes, UpdateControl *out, QString *error)
{
    // Exactly 65536 bytes still pass; one more is refused before any parsing.
    if (bytes.size() > MaxFileSize) {
        *error = QStringLiteral("the control file is larger than %1 bytes").arg(MaxFileSize);
        return false;
    }
    IniFile ini;
    ini.parse(bytes);
    const QString section = QStringLiteral("Update");
    // Filled locally and copied to *out only once every field has passed, so a failed parse leaves
    // *out untouched.
    UpdateControl c;
    c.version = ini.value(section, QStringLiteral("Version")).trimmed();
    c.archive = ini.value(section, QStringLiteral("Archive")).trimmed();
    bool sizeOk = false;
    c.size = ini.value(section, QStringLiteral("Size")).trimmed().toLongLong(&sizeOk);
    const QString hash = ini.value(section, QStringLiteral("SHA256")).trimmed();
    // fromHex skips characters that are not hex digits, so the check below also turns the bytes
    // back into hex and compares them with the text.
    c.sha256 = QByteArray::fromHex(hash.toLatin1());

    bool versionOk = false;
    // Compared with itself only to learn whether it is well formed; the order is ignored.
    compareVersions(c.version, c.version, &versionOk);
    if (!versionOk)
        *error = QStringLiteral("Version \"%1\" is not a version of numbers").arg(c.version);
    else if (!LocalPaths::isSafeName(c.archive) || !c.archive.endsWith(QLatin1String(".tar.gz")))
        *error = QStringLiteral("Archive \"%1\" is not a plain .tar.gz file name").arg(c.archive);
    else if (!sizeOk || c.size <= 0)
        *error = QStringLiteral("Size \"%1\" is not a number of bytes")
                     .arg(ini.value(section, QStringLiteral("Size")));
    else if (hash.size() != 64 || c.sha256.size() != 32 || c.sha256.toHex() != hash.toLower().toLatin1())
        *error = QStringLiteral("SHA256 \"%1\" is not 64 hex digits").arg(hash);
    else {
        *out = c;
        return true;
    }
    return false;
}

bool UpdateControl::verify(const QByteArray &bytes, const QByteArray &signature,
                           const QByteArray &publicKeyPem, QString *error)
{
    // The BIO reads the array's memory without copying it, so publicKeyPem must outlive it.
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(
        BIO_new_mem_buf(publicKeyPem.constData(), int(publicKeyPem.size())), &BIO_free);
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        bio ? PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr) : nullptr, &EVP_PKEY_free);
    if (!key) { // the DER form
        // d2i_PUBKEY advances the pointer it is given, hence a separate variable.
        const auto *der = reinterpret_cast<const unsigned char *>(publicKeyPem.constData());
        key.reset(d2i_PUBKEY(nullptr, &der, long(publicKeyPem.size())));
    }
    if (!key || EVP_PKEY_id(key.get()) != EVP_PKEY_ED25519) {
        *error = QStringLiteral("the update key is not an Ed25519 public key (PEM or DER)");
        return false;
    }
    if (signature.size() != 64) {
        *error = QStringLiteral("the signature has %1 bytes, not 64").arg(signature.size());
        return false;
    }
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    // Ed25519 does its own hashing, so no digest is named and the whole message goes in one call.
    // Only 1 means a match; 0 and negative errors both fail.
    const bool ok =
        ctx && EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) == 1 &&
        EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char *>(signature.constData()),
                         size_t(signature.size()), reinterpret_cast<const unsigned char *>(bytes.constData()),
                         size_t(bytes.size())) == 1;
    if (!ok)
        *error = QStringLiteral("the signature does not match the control file and the update key");
    return ok;
}

int UpdateControl::compareVersions(const QString &a, const QString &b, bool *valid)
{
    QList<qulonglong> pa, pb;
    const bool ok = versionParts(a, &pa) && versionParts(b, &pb);
    if (valid)
        *valid = ok;
    // The same 0 as for equal versions; only *valid tells them apart.
    if (!ok)
        return 0;
    for (int i = 0; i < qMax(pa.size(), pb.size()); ++i) {
        // "2.10" against "2.9" ties on 2, then 10 > 9 gives 1; "2.1" against "2.1.0" gives 0.
        const qulonglong x = pa.value(i, 0), y = pb.value(i, 0);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}
