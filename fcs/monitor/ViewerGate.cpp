#include "fcs/monitor/ViewerGate.h"

#include <QDeadlineTimer>
#include <QTimer>
#include <algorithm>

namespace {
// What the kernel may hold for one viewer on top of our own backlog.
constexpr int kSendBufferBytes = 32 * 1024;
// Connections turned away at once are themselves bounded.
constexpr int kMaxRefusing = 64;
constexpr int kRefuseTimeoutMs = 2000;
constexpr qint64 kRefuseReadBytes = 8 * 1024;

const QByteArray kBusyBody = "The field monitor has as many viewers as it serves. Try again shortly.\n";

// One connection turned away: its request is read (bounded) and answered
// with 503. Answering only after the request was read keeps the close from
// resetting the connection before the viewer has read the answer.
class BusyAnswer : public QObject {
public:
    explicit BusyAnswer(QTcpSocket* socket) : QObject(socket), m_socket(socket)
    {
        connect(socket, &QTcpSocket::readyRead, this, [this] { read(); });
    }

private:
    void read()
    {
        const QByteArray bytes = m_socket->readAll();
        m_seen += bytes.size();
        const QByteArray window = m_tail + bytes;
        m_tail = window.right(3);
        if (!m_answered && (window.contains("\r\n\r\n") || m_seen > kRefuseReadBytes))
            answer();
    }
    void answer()
    {
        m_answered = true;
        m_socket->write("HTTP/1.1 503 Service Unavailable\r\n"
                        "Content-Type: text/plain; charset=utf-8\r\n"
                        "Retry-After: 5\r\n"
                        "Cache-Control: no-store\r\n"
                        "X-Content-Type-Options: nosniff\r\n"
                        "Content-Security-Policy: default-src 'none'; base-uri 'none'; form-action 'none'\r\n"
                        "Referrer-Policy: no-referrer\r\n"
                        "Connection: close\r\n"
                        "Content-Length: "
                        + QByteArray::number(kBusyBody.size()) + "\r\n\r\n" + kBusyBody);
        m_socket->disconnectFromHost();
    }

    QTcpSocket* m_socket;
    QByteArray m_tail;
    qint64 m_seen = 0;
    bool m_answered = false;
};
}

ViewerGate::ViewerGate(Limits limits, QObject* parent) : QTcpServer(parent), m_limits(limits) {}

qint64 ViewerGate::nowMs()
{
    return QDeadlineTimer::current().deadline();
}

void ViewerGate::prune()
{
    std::erase_if(m_connections, [](const Connection& c) {
        return c.socket.isNull() || c.socket->state() == QAbstractSocket::UnconnectedState;
    });
}

int ViewerGate::viewerCount()
{
    prune();
    return static_cast<int>(m_connections.size());
}

void ViewerGate::markLive(const QHostAddress& address, quint16 port)
{
    for (Connection& c : m_connections)
        if (c.socket && c.socket->peerPort() == port && c.socket->peerAddress().isEqual(address))
            c.kind = Kind::Live;
}

void ViewerGate::markFileAnswer(QTcpSocket* socket)
{
    for (Connection& c : m_connections) {
        if (c.socket == socket) {
            c.kind = Kind::File;
            c.openedMs = nowMs();
        }
    }
}

void ViewerGate::notePeak(const QTcpSocket& socket)
{
    m_peakQueued = std::max(m_peakQueued, socket.bytesToWrite());
}

int ViewerGate::dropSlowViewers()
{
    int dropped = 0;
    for (Connection& c : m_connections) {
        if (!c.socket)
            continue;
        notePeak(*c.socket);
        // Only a live feed is judged by its backlog: its pushes pile up
        // whether it reads or not, while a file answer waits for its reader.
        if (c.kind == Kind::Live && c.socket->bytesToWrite() > m_limits.maxBacklogBytes) {
            c.socket->abort();
            ++dropped;
        }
    }
    prune();
    return dropped;
}

void ViewerGate::sweep()
{
    const qint64 now = nowMs();
    for (Connection& c : m_connections) {
        if (!c.socket || c.kind == Kind::Live)
            continue;
        const int limitMs = c.kind == Kind::File ? m_limits.fileTimeoutMs : m_limits.requestTimeoutMs;
        const bool tooSlow = now - c.openedMs > limitMs;
        const bool tooLarge = c.socket->bytesAvailable() > m_limits.maxRequestBytes;
        if (tooSlow || tooLarge) {
            notePeak(*c.socket);
            c.socket->abort();
        }
    }
    dropSlowViewers();
}

bool ViewerGate::admits(const QHostAddress& peer, bool station) const
{
    if (static_cast<int>(m_connections.size()) >= m_limits.maxViewers)
        return false;
    if (station)
        return true;
    int others = 0;
    int same = 0;
    for (const Connection& c : m_connections) {
        if (c.station)
            continue;
        ++others;
        if (c.peer.isEqual(peer))
            ++same;
    }
    return others < m_limits.maxViewers - m_limits.stationSlots && same < m_limits.maxPerAddress;
}

void ViewerGate::incomingConnection(qintptr handle)
{
    auto* socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(handle)) {
        delete socket;
        return;
    }
    prune();
    // The field PC reaching its own address is the field's own station.
    const QHostAddress peer = socket->peerAddress();
    const bool station = peer.isEqual(socket->localAddress());
    if (!admits(peer, station)) {
        refuse(socket);
        return;
    }
    socket->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, kSendBufferBytes);
    // A request larger than this is refused by the sweep; nothing more is read meanwhile.
    socket->setReadBufferSize(m_limits.maxRequestBytes + 1);
    m_connections.push_back({socket, nowMs(), Kind::Request, peer, station});
    addPendingConnection(socket);
}

void ViewerGate::refuse(QTcpSocket* socket)
{
    if (m_refusing >= kMaxRefusing) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    ++m_refusing;
    connect(socket, &QObject::destroyed, this, [this] { --m_refusing; });
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    new BusyAnswer(socket);
    QTimer::singleShot(kRefuseTimeoutMs, socket, [socket] {
        socket->abort();
        socket->deleteLater();
    });
}
