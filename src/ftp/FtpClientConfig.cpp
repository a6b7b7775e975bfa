/*
 * Turns port text into a number and supplies the default list of file extensions for the
 * compression setting.
 */
#include "ftp/FtpClientConfig.h"

#ifdef Q_OS_WIN
#include <winsock2.h>
#else
#include <arpa/inet.h>
#include <netdb.h>
#endif

bool FtpClientConfig::parsePort(const QString &textIn, quint16 *port, QString *error)
{
    const QString text = textIn.trimmed();
    if (text.isEmpty()) {
        *port = 21;
        return true;
    }
    // Text that is no int falls through to the service lookup: " 990 " gives 990, "70000" is
    // refused by range, and "ftp" is looked up by name. On failure *port keeps its value.
    bool ok = false;
    const int n = text.toInt(&ok);
    if (ok) {
        if (n < 1 || n > 65535) {
            if (error)
                *error = QStringLiteral("Invalid port number: %1").arg(text);
            return false;
        }
        *port = static_cast<quint16>(n);
        return true;
    }
    const QByteArray name = text.toLatin1();
    // The system returns the port in network byte order, hence the ntohs.
    if (const servent *s = ::getservbyname(name.constData(), "tcp")) {
        *port = ntohs(static_cast<uint16_t>(s->s_port));
        return true;
    }
    if (error)
        *error = QStringLiteral("Unknown port or service name: %1").arg(text);
    return false;
}

QStringList FtpClientConfig::defaultZlibNoExtensions()
{
    // The closing semicolon would yield an empty last entry, which SkipEmptyParts drops; the dots
    // stay.
    return QStringLiteral(".zip;.rar;.7z;.cab;.lzh;.gz;.avi;.wmv;.mpg;.mp3;.jpg;.png;")
        .split(QLatin1Char(';'), Qt::SkipEmptyParts);
}
