#pragma once

#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <vector>

// The field monitor's listening socket and its door: it counts the open
// connections (pages being fetched and live feeds), turns away those over the
// limit with 503, and drops connections that hold memory without cause: a
// viewer that stopped reading, a request that is too large or never ends.
class ViewerGate : public QTcpServer {
    Q_OBJECT

public:
    struct Limits {
        int maxViewers = 64;
        // What may wait unread for one viewer before it is dropped.
        qint64 maxBacklogBytes = 64 * 1024;
        // A request (not a live feed) has this long to be asked and answered.
        int requestTimeoutMs = 10000;
        qint64 maxRequestBytes = 16 * 1024;
    };

    explicit ViewerGate(Limits limits, QObject* parent = nullptr);

    int viewerCount();
    // The connection from this peer is a live feed: it stays open for as long
    // as it reads.
    void markLive(const QHostAddress& address, quint16 port);
    // Drops every connection that has fallen too far behind; returns how many.
    int dropSlowViewers();
    // Also drops requests that are too large or too slow.
    void sweep();

protected:
    void incomingConnection(qintptr handle) override;

private:
    struct Connection {
        QPointer<QTcpSocket> socket;
        qint64 openedMs = 0;
        bool live = false;
    };

    void prune();
    void refuse(qintptr handle);
    static qint64 nowMs();

    Limits m_limits;
    std::vector<Connection> m_connections;
    int m_refusing = 0;
};
