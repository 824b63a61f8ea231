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
            c.live = true;
}

int ViewerGate::dropSlowViewers()
{
    int dropped = 0;
    for (Connection& c : m_connections) {
        if (c.socket && c.socket->bytesToWrite() > m_limits.maxBacklogBytes) {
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
        if (!c.socket)
            continue;
        const bool tooSlow = !c.live && now - c.openedMs > m_limits.requestTimeoutMs;
        const bool tooLarge = !c.live && c.socket->bytesAvailable() > m_limits.maxRequestBytes;
        if (tooSlow || tooLarge)
            c.socket->abort();
    }
    dropSlowViewers();
}

void ViewerGate::incomingConnection(qintptr handle)
{
    if (viewerCount() >= m_limits.maxViewers) {
        refuse(handle);
        return;
    }
    auto* socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(handle)) {
        delete socket;
        return;
    }
    socket->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, kSendBufferBytes);
    // A request larger than this is refused by the sweep; nothing more is read meanwhile.
    socket->setReadBufferSize(m_limits.maxRequestBytes + 1);
    m_connections.push_back({socket, nowMs(), false});
    addPendingConnection(socket);
}

void ViewerGate::refuse(qintptr handle)
{
    auto* socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(handle) || m_refusing >= kMaxRefusing) {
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
