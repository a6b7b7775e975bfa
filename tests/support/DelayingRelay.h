#pragma once
// A TCP relay to one server (the test MariaDB) that holds back everything the
// server sends by a delay, so the server answers as slowly as a database at
// the far end of a bad line: every reply, the greeting included, arrives that
// much later, in order. What the client sends goes on at once. The delay can
// be changed while connections are open; it applies to what the server sends
// from then on.
//
// The relay runs on a thread of its own, so a caller that blocks its thread on
// a reply still gets it.
//
//   DelayingRelay relay(db.host(), quint16(db.port()));
//   if (!relay.start()) fail(relay.errorString());
//   deploy.dbPort = relay.port();
//   relay.setDelay(5000);
//   relay.setRefusing(true);  // the database's port closed, until setRefusing(false)

#include <QString>
#include <QThread>

#include <atomic>

class DelayingRelay
{
public:
    DelayingRelay(const QString &host, quint16 port);
    ~DelayingRelay();
    DelayingRelay(const DelayingRelay &) = delete;
    DelayingRelay &operator=(const DelayingRelay &) = delete;

    // Listens on a free loopback port; false with errorString() when it cannot.
    bool start();
    QString errorString() const { return m_error; }
    // The port clients connect to; 0 before start().
    quint16 port() const { return m_port; }

    void setDelay(int ms) { m_delayMs = ms; }
    // Refusing: the port is closed (a stopped server, a closed firewall);
    // connections already open stay. Otherwise it listens on the same port
    // again. False with errorString() when that fails.
    bool setRefusing(bool refusing);
    int delay() const { return m_delayMs; }
    // Connections accepted so far.
    int connections() const { return m_connections; }

private:
    class Worker;

    QString m_host;
    quint16 m_target;
    QThread m_thread;
    Worker *m_worker = nullptr;
    quint16 m_port = 0;
    QString m_error;
    std::atomic<int> m_delayMs{0};
    std::atomic<int> m_connections{0};
};
