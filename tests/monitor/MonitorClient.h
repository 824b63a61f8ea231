/*
 * Blocking test clients of the field monitor built straight on POSIX sockets: connectTo opens a
 * loopback TCP connection, sendAll and receive move bytes with every wait bounded, and request and
 * get build one HTTP/1.1 request and read the reply until the server closes, then parseReply
 * splits it into status, headers and body. WebSocket sends its upgrade request on a socket from
 * connectTo and reads the answer through parseReply. After that, next decodes one frame at a time,
 * reading exactly as many bytes as each frame holds. Its descriptor and closed flag are shared by
 * next, drainUntilClosed and close.
 */
#pragma once

// Plain blocking clients of the field monitor for tests: one HTTP request per
// connection, and a WebSocket that reads frames when the test asks (or never,
// for a viewer that stopped reading). Every wait is bounded.

#include <QByteArray>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <optional>

namespace monitor_client {

// A connected TCP socket, or -1. source: the loopback address it comes from
// (127.0.0.2 and so on stand for other machines); empty: the system's choice.
inline int connectTo(const QString& host, quint16 port, int receiveBuffer = 0, const QString& source = {})
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    // Set before bind and connect, so the whole connection runs with the smaller buffer.
    if (receiveBuffer > 0)
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    // Binding before connect makes the server see this loopback address as the peer's.
    if (!source.isEmpty()) {
        sockaddr_in from{};
        from.sin_family = AF_INET;
        ::inet_pton(AF_INET, source.toLatin1().constData(), &from.sin_addr);
        if (::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0) {
            ::close(fd);
            return -1;
        }
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    ::inet_pton(AF_INET, host.toLatin1().constData(), &address.sin_addr);
    // Every failure path closes the descriptor before returning -1.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

inline bool sendAll(int fd, const QByteArray& bytes)
{
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        // MSG_NOSIGNAL makes a send to a closed peer return an error instead of raising SIGPIPE in
        // the test process; the loop covers partial sends.
        const ssize_t n = ::send(fd, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
        // Zero or an error ends the attempt, and the bytes already sent are not reported.
        if (n <= 0)
            return false;
        sent += n;
    }
    return true;
}

// Up to `wanted` bytes arriving within the time; fewer when the peer closed or time ran out.
inline QByteArray receive(int fd, qsizetype wanted, int timeoutMs, bool* closed = nullptr)
{
    QByteArray out;
    QElapsedTimer t;
    t.start();
    while (out.size() < wanted) {
        // The time left is recomputed on each pass, so timeoutMs bounds the whole call: with 3000
        // and 2500 already spent, the poll waits at most 500 ms.
        const int left = timeoutMs - int(t.elapsed());
        if (left <= 0)
            break;
        pollfd p{fd, POLLIN, 0};
        // A poll time-out (0) or error (negative) ends the read without marking the socket closed.
        if (::poll(&p, 1, left) <= 0)
            break;
        char buffer[16384];
        // Never asks for more than is still wanted, so a frame reader gets exactly the bytes it
        // requested and the next frame stays in the socket.
        const ssize_t n = ::recv(fd, buffer, size_t(std::min<qsizetype>(wanted - out.size(), sizeof buffer)), 0);
        // Zero is an orderly close and a negative result an error such as a reset; both count as
        // closed.
        if (n <= 0) {
            if (closed)
                *closed = true;
            break;
        }
        out.append(buffer, n);
    }
    return out;
}

struct HttpReply {
    int status = 0;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    QByteArray raw;

    QByteArray header(const QByteArray& name) const
    {
        for (const auto& [key, value] : headers)
            if (key.compare(name, Qt::CaseInsensitive) == 0)
                return value;
        return {};
    }
    QJsonObject json() const { return QJsonDocument::fromJson(body).object(); }
};

inline HttpReply parseReply(const QByteArray& raw)
{
    HttpReply reply;
    reply.raw = raw;
    // Without the blank line, status stays 0 and the headers stay empty; only raw is kept.
    const qsizetype end = raw.indexOf("\r\n\r\n");
    if (end < 0)
        return reply;
    // Splitting on LF leaves each CR, which trimmed removes. In "HTTP/1.1 200 OK" the second token
    // gives status 200.
    const QList<QByteArray> lines = raw.left(end).split('\n');
    const QList<QByteArray> statusLine = lines.value(0).trimmed().split(' ');
    reply.status = statusLine.value(1).toInt();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        // A colon at position 0 or none at all skips the line.
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0)
            reply.headers.append({lines[i].left(colon).trimmed(), lines[i].mid(colon + 1).trimmed()});
    }
    reply.body = raw.mid(end + 4);
    return reply;
}

// One request; the reply is read until the server closes (it always does).
inline HttpReply request(const QString& host, quint16 port, const QByteArray& method, const QByteArray& path,
                         const QByteArray& body = {}, int timeoutMs = 5000, const QString& source = {})
{
    const int fd = connectTo(host, port, 0, source);
    if (fd < 0)
        return {};
    QByteArray head = method + ' ' + path + " HTTP/1.1\r\nHost: " + host.toLatin1() + ':'
                      + QByteArray::number(port) + "\r\nUser-Agent: monitor-test\r\n";
    // POST and PUT always carry Content-Length, so one with no body sends Content-Length: 0.
    if (!body.isEmpty() || method == "POST" || method == "PUT")
        head += "Content-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n";
    sendAll(fd, head + "\r\n" + body);
    bool closed = false;
    // 32 MiB works as no limit, so the read ends when the server closes or the time runs out.
    const QByteArray raw = receive(fd, 1 << 25, timeoutMs, &closed);
    ::close(fd);
    return parseReply(raw);
}

inline HttpReply get(const QString& host, quint16 port, const QByteArray& path, const QString& source = {})
{
    return request(host, port, "GET", path, {}, 5000, source);
}

// A WebSocket client that reads only when asked.
class WebSocket {
public:
    // extraHeaders: whole header lines, each ending in CR LF (an Origin, say).
    WebSocket(const QString& host, quint16 port, const QByteArray& path = "/ws", int receiveBuffer = 0,
              const QString& source = {}, const QByteArray& extraHeaders = {})
    {
        m_fd = connectTo(host, port, receiveBuffer, source);
        if (m_fd < 0)
            return;
        const QByteArray handshake = "GET " + path + " HTTP/1.1\r\nHost: " + host.toLatin1() + ':'
                                     + QByteArray::number(port)
                                     + "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                                       "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                                       "Sec-WebSocket-Version: 13\r\n"
                                     + extraHeaders + "\r\n";
        sendAll(m_fd, handshake);
        // The handshake answer, byte by byte up to its blank line, so no frame is swallowed.
        QByteArray head;
        // The 4096-byte cap ends the loop if the server never sends the blank line.
        while (!head.endsWith("\r\n\r\n") && head.size() < 4096) {
            const QByteArray byte = receive(m_fd, 1, 5000);
            if (byte.isEmpty())
                break;
            head += byte;
        }
        m_reply = parseReply(head);
    }
    ~WebSocket() { close(); }
    WebSocket(const WebSocket&) = delete;
    WebSocket& operator=(const WebSocket&) = delete;

    // 101 is the Switching Protocols answer to an upgrade.
    bool upgraded() const { return m_reply.status == 101; }
    const HttpReply& handshakeReply() const { return m_reply; }
    bool closedByServer() const { return m_closed; }

    // The next text message within the time; none on time-out or close.
    std::optional<QByteArray> next(int timeoutMs = 3000)
    {
        QElapsedTimer t;
        t.start();
        while (!m_closed) {
            // At least 1 ms, so a call whose time is already spent still looks once for a frame.
            const int left = std::max(1, timeoutMs - int(t.elapsed()));
            const QByteArray head = receive(m_fd, 2, left, &m_closed);
            if (head.size() < 2)
                return std::nullopt;
            // The low four bits of the first byte are the opcode; the low seven bits of the second
            // are the length, where 126 and 127 announce a 16-bit or 64-bit big-endian length.
            // Example: bytes 0x81 0x05 mean a text frame of 5 bytes.
            const int opcode = quint8(head[0]) & 0x0f;
            quint64 length = quint8(head[1]) & 0x7f;
            if (length == 126) {
                const QByteArray ext = receive(m_fd, 2, 2000, &m_closed);
                length = (quint64(quint8(ext[0])) << 8) | quint8(ext[1]);
            } else if (length == 127) {
                const QByteArray ext = receive(m_fd, 8, 2000, &m_closed);
                length = 0;
                for (const char c : ext)
                    length = (length << 8) | quint8(c);
            }
            const QByteArray payload = receive(m_fd, qsizetype(length), 5000, &m_closed);
            // The close frame's payload has already been read; from here next returns nothing.
            if (opcode == 0x8) {
                m_closed = true;
                return std::nullopt;
            }
            // Other opcodes, such as ping, pong or binary, are read and skipped, and the loop goes
            // on until the time is spent.
            if (opcode == 0x1)
                return payload;
            if (t.elapsed() > timeoutMs)
                return std::nullopt;
        }
        return std::nullopt;
    }

    // Reads until nothing comes for quietMs; true when the server closed or reset.
    bool drainUntilClosed(int quietMs, int limitMs)
    {
        QElapsedTimer t;
        t.start();
        while (!m_closed && t.elapsed() < limitMs) {
            // A quiet period with no bytes and no close means the server is still holding the
            // connection, so the answer is false.
            const QByteArray bytes = receive(m_fd, 1 << 20, quietMs, &m_closed);
            if (bytes.isEmpty() && !m_closed)
                return false;
        }
        return m_closed;
    }

    void close()
    {
        // Setting m_fd to -1 makes close safe to repeat, so the destructor after an explicit close
        // does nothing.
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd = -1;
    // Set by any receive that saw the peer close or fail, and by a close frame.
    bool m_closed = false;
    HttpReply m_reply;
};

}
