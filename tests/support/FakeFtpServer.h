#pragma once
// A scripted FTP server on the test's own thread, for what no real server
// sends: names with path separators, garbage, a PASV answer naming a foreign
// address, a compressed stream cut short, more data than the listing said,
// data without end, silence, an error reply while the data connection stays
// open.
// It serves one control connection at a time; the client under test runs its
// transfer on a worker thread while the test's event loop serves.

#include <QHash>
#include <QSet>
#include <QTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <zlib.h>

class FakeFtpServer : public QObject
{
    Q_OBJECT
public:
    QByteArray greeting = "220 Fake server ready.";
    bool epsv = true;
    bool modeZ = false;
    QByteArray pasvAddress = "10,255,255,1"; // never to be used by the client
    QByteArray listing;                      // MLSD lines, CR LF separated
    QHash<QString, QByteArray> files;
    QHash<QString, qint64> extraBytes;  // RETR sends this much more than the file
    int cutCompressed = 0;              // MODE Z: bytes cut from the end of each RETR stream
    QHash<QString, QByteArray> replies; // a verb's reply instead of the normal one
    QSet<QString> silent;               // verbs never answered
    QSet<QString> endless;              // RETR of these sends data until the client goes
    QSet<QString> garbled;              // MODE Z: RETR of these sends a broken stream
    QHash<QString, QByteArray> failOpen; // RETR: 150, then this reply; the data connection stays open
    QStringList commands;               // every command received

    bool start()
    {
        connect(&m_ctrl, &QTcpServer::newConnection, this, &FakeFtpServer::onControl);
        connect(&m_dataListen, &QTcpServer::newConnection, this, &FakeFtpServer::onData);
        return m_ctrl.listen(QHostAddress::LocalHost) && m_dataListen.listen(QHostAddress::LocalHost);
    }
    quint16 port() const { return m_ctrl.serverPort(); }

private slots:
    void onControl()
    {
        while (QTcpSocket *s = m_ctrl.nextPendingConnection()) {
            m_client = s;
            m_modeZOn = false;
            connect(s, &QTcpSocket::readyRead, this, &FakeFtpServer::onCommand);
            connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            if (!greeting.isEmpty())
                send(greeting);
        }
    }

    void onData()
    {
        m_data = m_dataListen.nextPendingConnection();
        deliver();
    }

    void onCommand()
    {
        auto *s = qobject_cast<QTcpSocket *>(sender());
        while (s->canReadLine()) {
            const QByteArray line = s->readLine().trimmed();
            const qsizetype blank = line.indexOf(' ');
            const QByteArray verb = (blank < 0 ? line : line.left(blank)).toUpper();
            const QString arg = blank < 0 ? QString() : QString::fromUtf8(line.mid(blank + 1));
            commands.append(QString::fromUtf8(line));
            m_client = s;
            if (silent.contains(QString::fromLatin1(verb)))
                continue;
            if (replies.contains(QString::fromLatin1(verb))) {
                send(replies.value(QString::fromLatin1(verb)));
                continue;
            }
            if (verb == "USER")
                send("331 Password please.");
            else if (verb == "PASS")
                send("230 Logged in.");
            else if (verb == "FEAT")
                send("211-Features:\r\n MLST type*;size*;modify*;\r\n" +
                     QByteArray(modeZ ? " MODE Z\r\n" : "") + " REST STREAM\r\n211 End");
            else if (verb == "TYPE" || verb == "OPTS")
                send("200 OK.");
            else if (verb == "PWD")
                send("257 \"/\" is the current directory.");
            else if (verb == "CWD")
                send("250 OK.");
            else if (verb == "MODE") {
                m_modeZOn = arg.trimmed().toUpper() == "Z";
                send("200 Mode set.");
            } else if (verb == "EPSV")
                send(epsv ? "229 Entering Extended Passive Mode (|||" +
                                QByteArray::number(m_dataListen.serverPort()) + "|)"
                          : QByteArray("500 EPSV not understood."));
            else if (verb == "PASV")
                send("227 Entering Passive Mode (" + pasvAddress + "," +
                     QByteArray::number(m_dataListen.serverPort() / 256) + "," +
                     QByteArray::number(m_dataListen.serverPort() % 256) + ").");
            else if (verb == "MLSD")
                startTransfer(listing, 0);
            else if (verb == "RETR") {
                if (endless.contains(arg)) {
                    m_endless = true;
                    send("150 Here it comes, and comes.");
                    deliver();
                } else if (failOpen.contains(arg)) {
                    send("150 Here it comes.");
                    send(failOpen.value(arg));
                } else if (!files.contains(arg)) {
                    send("550 No such file.");
                } else {
                    QByteArray body = files.value(arg);
                    body += QByteArray(extraBytes.value(arg), 'x');
                    startTransfer(body, cutCompressed, garbled.contains(arg));
                }
            } else if (verb == "MDTM" || verb == "SIZE")
                send("550 No such file.");
            else if (verb == "ABOR")
                send("226 Abort successful.");
            else if (verb == "NOOP")
                send("200 OK.");
            else if (verb == "QUIT") {
                send("221 Bye.");
                s->disconnectFromHost();
            } else
                send("502 Not implemented.");
        }
    }

private:
    void send(const QByteArray &reply)
    {
        if (m_client)
            m_client->write(reply + "\r\n");
    }

    void startTransfer(const QByteArray &payload, int cut, bool garble = false)
    {
        QByteArray body = payload;
        if (m_modeZOn) {
            uLongf size = compressBound(static_cast<uLong>(body.size()));
            QByteArray z(static_cast<qsizetype>(size), Qt::Uninitialized);
            compress2(reinterpret_cast<Bytef *>(z.data()), &size,
                      reinterpret_cast<const Bytef *>(body.constData()), static_cast<uLong>(body.size()), 6);
            z.resize(static_cast<qsizetype>(size) - qMin<qsizetype>(cut, static_cast<qsizetype>(size)));
            if (garble && !z.isEmpty())
                z[0] = char(z[0] ^ 0x5a); // no zlib header any more
            body = z;
        }
        m_pending = body;
        m_hasPending = true;
        send("150 Here it comes.");
        deliver();
    }

    void deliver()
    {
        if (m_endless && m_data) {
            // A steady stream, well below what the disk takes, until the
            // client closes the connection.
            m_endless = false;
            QTcpSocket *data = m_data;
            m_data = nullptr;
            auto *pump = new QTimer(data);
            connect(pump, &QTimer::timeout, data, [data] {
                if (data->bytesToWrite() < 65536)
                    data->write(QByteArray(4096, 'e'));
            });
            connect(data, &QTcpSocket::disconnected, data, &QObject::deleteLater);
            pump->start(10);
            return;
        }
        if (!m_hasPending || !m_data)
            return;
        m_hasPending = false;
        QTcpSocket *data = m_data;
        m_data = nullptr;
        connect(data, &QTcpSocket::disconnected, this, [this, data] {
            data->deleteLater();
            send("226 Transfer complete.");
        });
        data->write(m_pending);
        data->disconnectFromHost();
    }

    QTcpServer m_ctrl;
    QTcpServer m_dataListen;
    QTcpSocket *m_client = nullptr;
    QTcpSocket *m_data = nullptr;
    QByteArray m_pending;
    bool m_hasPending = false;
    bool m_endless = false;
    bool m_modeZOn = false;
};
