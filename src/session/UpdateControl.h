#pragma once
// The update server's control file ("/client/Lumivara Client.INF") and its
// detached signature ("Lumivara Client.INF.sig"). The control file is ours:
//
//   [Update]
//   Version=2.1.0
//   Archive=lumivara-client-2.1.0.tar.gz
//   Size=12345678
//   SHA256=<64 hex digits>
//
// The signature is an Ed25519 signature over the control file's bytes,
// checked against the deployment's public key (PEM) before anything in the
// file is believed. Versions compare numerically part by part.

#include <QByteArray>
#include <QString>

struct UpdateControl
{
    QString version;
    QString archive;   // a plain file name in the update folder
    qint64 size = -1;  // bytes of the archive
    QByteArray sha256; // 32 bytes

    static constexpr qint64 MaxFileSize = 64 * 1024; // of the control file and its signature

    // False with the reason when a field is missing or malformed.
    static bool parse(const QByteArray &bytes, UpdateControl *out, QString *error);

    // True when signature is a valid Ed25519 signature of bytes under the
    // public key in publicKeyPem (PEM, or DER); false with the reason otherwise.
    static bool verify(const QByteArray &bytes, const QByteArray &signature, const QByteArray &publicKeyPem,
                       QString *error);

    // -1, 0 or 1 as a is older than, equal to or newer than b ("2.10" is
    // newer than "2.9"; a missing part counts as 0). False in *valid when
    // either is not a version of dot-separated numbers.
    static int compareVersions(const QString &a, const QString &b, bool *valid = nullptr);
};
