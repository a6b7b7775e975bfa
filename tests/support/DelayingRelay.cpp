/*
 * Accepts clients on a loopback port and gives each one a Pipe, which opens its own connection to
 * the target server. Client bytes are written straight through, while server bytes are stamped
 * with a due time and queued until a timer releases them. Listener, pipes and timers live on the
 * relay's thread; start() and setRefusing() post their work there and block until it is done. The
 * delay and the connection count are atomics, since the caller's thread and the relay's thread
 * both use them.
 */
#include "DelayingRelay.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QPointer>
#include <QQueue>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>

namespace {

// One client's connection and its own to the server. The server's bytes wait
// in a queue until their time has come; its end is passed on after them.
class Pipe : public QObject
{
public:
    Pipe(QTcpSocket *client, const QString &host, quint16 port, const QElapsedTimer &clock,
         const std::atomic<int> &delayMs, QObject *parent)
        : QObject(parent), m_client(client), m_clock(clock), m_delayMs(delayMs)
    {
        // The socket comes from the listener as its child; taking it over ties its life to this
        // pipe.
        m_client->setParent(this);
        m_server = new QTcpSocket(this);
        m_due.setSingleShot(true);
        m_due.setTimerType(Qt::PreciseTimer);
        connect(&m_due, &QTimer::timeout, this, &Pipe::deliver);

        connect(m_client, &QTcpSocket::readyRead, this, &Pipe::forward);
        // The client may speak before the server is reached. Those bytes stay in its socket
        // buffer, and this signal sends them on.
        connect(m_server, &QTcpSocket::connected, this, &Pipe::forward);
        connect(m_client, &QTcpSocket::disconnected, this, &Pipe::end);
        connect(m_client, &QTcpSocket::errorOccurred, this, &Pipe::end);
        connect(m_server, &QTcpSocket::readyRead, this, &Pipe::hold);
        connect(m_server, &QTcpSocket::disconnected, this, &Pipe::serverGone);
        connect(m_server, &QTcpSocket::errorOccurred, this, &Pipe::serverGone);
        m_server->connectToHost(host, port);
    }

private:
    struct Held
    {
        qint64 due;
        QByteArray bytes;
    };

    // The client's bytes go on at once, once the server is reached.
    void forward()
    {
        if (m_server->state() == QAbstractSocket::ConnectedState && m_client->bytesAvailable() > 0)
            m_server->write(m_client->readAll());
    }

    void hold()
    {
        // serverGone() also calls this when the connection was never made or is already closed,
        // and then there is nothing to read.
        if (!m_server->isReadable())
            return;
        const QByteArray bytes = m_server->readAll();
        if (bytes.isEmpty())
            return;
        // Never before what came earlier, also when the delay was just shortened.
        m_last = std::max(m_last, m_clock.elapsed() + m_delayMs.load());
        m_held.enqueue({m_last, bytes});
        schedule();
    }

    void serverGone()
    {
        // A failing connection can report both an error and a disconnect; only the first counts.
        if (m_serverGone)
            return;
        m_serverGone = true;
        hold(); // what it sent last
        // The close gets a due time of its own, so the client sees it as late as it would see
        // data.
        m_last = std::max(m_last, m_clock.elapsed() + m_delayMs.load());
        schedule();
    }

    void schedule()
    {
        if (m_held.isEmpty() && !m_serverGone)
            return;
        const qint64 due = m_held.isEmpty() ? m_last : m_held.head().due;
        // Restarting the single timer is harmless, as it is always set for the head of the queue.
        // A due time already past gives 0, not a negative interval.
        m_due.start(int(std::max<qint64>(0, due - m_clock.elapsed())));
    }

    void deliver()
    {
        const qint64 now = m_clock.elapsed();
        // Due times never decrease along the queue, so the loop can stop at the first entry that
        // is not yet due.
        while (!m_held.isEmpty() && m_held.head().due <= now)
            m_client->write(m_held.dequeue().bytes);
        if (m_held.isEmpty() && m_serverGone && m_last <= now) {
            m_client->disconnectFromHost();
            // Normally the client's disconnected signal leads to end() once its last bytes are
            // written. A socket that is already unconnected sends no such signal, so end() is
            // called directly.
            if (m_client->state() == QAbstractSocket::UnconnectedState)
                end();
            return;
        }
        schedule();
    }

    void end()
    {
        if (m_ended)
            return;
        // Set before abort(), which can emit signals of its own. Deletion is deferred because this
        // may be running inside a signal from one of the pipe's own sockets.
        m_ended = true;
        m_due.stop();
        m_server->abort();
        deleteLater();
    }

    QTcpSocket *m_client;
    QTcpSocket *m_server;
    const QElapsedTimer &m_clock;
    const std::atomic<int> &m_delayMs;
    QQueue<Held> m_held;
    QTimer m_due;
    qint64 m_last = 0;
    bool m_serverGone = false;
    bool m_ended = false;
};

} // namespace

// Lives on the relay's thread and owns the listener, the pipes and the one clock that all due
// times are measured against. It writes to the relay's members through a reference, so the relay
// has to outlive it.
class DelayingRelay::Worker : public QObject
{
public:
    Worker(DelayingRelay &relay) : m_relay(relay)
    {
        m_clock.start();
        connect(&m_listener, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *client = m_listener.nextPendingConnection()) {
                ++m_relay.m_connections;
                new Pipe(client, m_relay.m_host, m_relay.m_target, m_clock, m_relay.m_delayMs, this);
            }
        });
    }

    bool listen(quint16 port = 0) { return m_listener.listen(QHostAddress::LocalHost, port); }
    void close() { m_listener.close(); }
    bool listening() const { return m_listener.isListening(); }
    quint16 port() const { return m_listener.serverPort(); }
    QString errorString() const { return m_listener.errorString(); }

private:
    DelayingRelay &m_relay;
    // Being a child, the listener moves along when moveToThread() moves the worker.
    QTcpServer m_listener{this};
    QElapsedTimer m_clock;
};

DelayingRelay::DelayingRelay(const QString &host, quint16 port) : m_host(host), m_target(port)
{
    m_thread.setObjectName(QStringLiteral("DelayingRelay"));
}

DelayingRelay::~DelayingRelay()
{
    m_thread.quit();
    // The thread has to be finished before the members it uses are destroyed.
    m_thread.wait();
}

bool DelayingRelay::start()
{
    if (m_worker) {
        m_error = QStringLiteral("already started");
        return false;
    }
    // Created without a parent, because moveToThread() refuses an object that has one.
    m_worker = new Worker(*this);
    m_worker->moveToThread(&m_thread);
    // The worker, its listener and open pipes go with the thread.
    QObject::connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread.start();
    bool listening = false;
    // Blocking makes it sound to capture a local by reference, and m_port and m_error are set by
    // the time the call returns. Called from the relay's own thread, it would deadlock.
    QMetaObject::invokeMethod(
        m_worker,
        [this, &listening] {
            listening = m_worker->listen();
            m_port = listening ? m_worker->port() : 0;
            if (!listening)
                m_error = QStringLiteral("cannot listen: %1").arg(m_worker->errorString());
        },
        Qt::BlockingQueuedConnection);
    return listening;
}

bool DelayingRelay::setRefusing(bool refusing)
{
    if (!m_worker || m_port == 0) {
        m_error = QStringLiteral("not started");
        return false;
    }
    bool ok = false;
    QMetaObject::invokeMethod(
        m_worker,
        [this, refusing, &ok] {
            if (refusing) {
                m_worker->close();
                ok = true;
            } else {
                // Already listening counts as success, so repeating the call changes nothing.
                // Otherwise it asks for the port from start(), which clients already know.
                ok = m_worker->listening() || m_worker->listen(m_port);
                if (!ok)
                    m_error = QStringLiteral("cannot listen again: %1").arg(m_worker->errorString());
            }
        },
        Qt::BlockingQueuedConnection);
    return ok;
}
