#pragma once

#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <vector>

// The field monitor's listening socket and its door: it counts the open
// connections (pages being fetched, files being sent and live feeds), turns
// away those over the limits with 503, and drops connections that hold
// memory or a slot without cause: a live viewer that stopped reading, a
// request that is too large or never ends, a file nobody finishes taking.
class ViewerGate : public QTcpServer {
    Q_OBJECT

public:
    struct Limits {
        int maxViewers = 64;
        // One address's share of those: one browser (or one script) cannot
        // keep everybody else out. The field PC's own address is not held to it.
        int maxPerAddress = 8;
        // Slots that only the field PC itself may take: viewers elsewhere
        // never fill these, so the field's own station always gets in.
        int stationSlots = 4;
        // What may wait unread for one live viewer before it is dropped. A
        // file answer is sent in pieces as the reader takes them instead.
        qint64 maxBacklogBytes = 64 * 1024;
        // A request (not a live feed, not a file) has this long to be asked and answered.
        int requestTimeoutMs = 10000;
        // A file answer has this long to be taken whole: a report over a slow
        // phone link takes far longer than a page, but not for ever.
        int fileTimeoutMs = 5 * 60 * 1000;
        qint64 maxRequestBytes = 16 * 1024;
    };

    explicit ViewerGate(Limits limits, QObject* parent = nullptr);

    int viewerCount();
    // The connection from this peer is a live feed: it stays open for as long
    // as it reads.
    void markLive(const QHostAddress& address, quint16 port);
    // The connection is sending a file: it has the file answer's time limit.
    void markFileAnswer(QTcpSocket* socket);
    // Drops every live feed that has fallen too far behind; returns how many.
    int dropSlowViewers();
    // Also drops requests that are too large or too slow, and file answers past their time.
    void sweep();
    // The most bytes seen waiting in the program for one connection so far.
    qint64 peakQueuedBytes() const { return m_peakQueued; }

protected:
    void incomingConnection(qintptr handle) override;

private:
    enum class Kind { Request, Live, File };
    struct Connection {
        QPointer<QTcpSocket> socket;
        qint64 openedMs = 0;
        Kind kind = Kind::Request;
        QHostAddress peer;
        bool station = false;
    };

    bool admits(const QHostAddress& peer, bool station) const;
    void notePeak(const QTcpSocket& socket);
    void prune();
    void refuse(QTcpSocket* socket);
    static qint64 nowMs();

    Limits m_limits;
    std::vector<Connection> m_connections;
    int m_refusing = 0;
    qint64 m_peakQueued = 0;
};
