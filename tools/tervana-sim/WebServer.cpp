/*
 * Serves one GET per connection from a single poll loop on the server's own thread. Listen binds a
 * nonblocking socket, Start adds an eventfd and launches Run, and Stop writes that eventfd, joins
 * the thread and closes every descriptor. In Run, Receive gathers bytes until HeadEnd finds the
 * blank line or the size limit is passed. Answer turns the head into a page from ModuleWebPages or
 * a refusal, and Send writes it before Drop closes the socket. Each Client's deadline and replyDue
 * set the poll timeout, and WebFaults can delay, withhold, close or reset the answer.
 */
#include "tools/tervana-sim/WebServer.h"

#include "tools/tervana-sim/WireLog.h"

#include <QList>
#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// Gives the reason phrase for the status line and for refusal bodies; any status not listed here
// gets the generic text.
QByteArray reasonOf(int status)
{
    switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 431: return "Request Header Fields Too Large";
    case 505: return "HTTP Version Not Supported";
    default: return "Error";
    }
}

// The body of a refusal is just the reason phrase; contentType keeps whatever default WebReply
// gives it.
WebReply refusal(int status)
{
    WebReply reply;
    reply.status = status;
    reply.body = reasonOf(status);
    return reply;
}
}

WebServer::WebServer(ModuleWebPages& pages, WebFaults faults) : m_pages(pages), m_faults(faults) {}

WebServer::~WebServer()
{
    // Stopping here joins the thread before the members it uses are destroyed; a std::thread
    // destroyed while joinable would terminate the program.
    Stop();
}

bool WebServer::Listen(const QString& address, quint16 port, QString* error)
{
    // errno stays the cause, so that the caller can tell a port in use.
    auto fail = [&](const char* what) {
        // errno is saved first because close and formatting may change it, and restored at the end
        // so that main can compare it with EADDRINUSE.
        const int cause = errno;
        if (error)
            *error = QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(cause)));
        // After a failure the listener is closed and set back to -1, so a later Start tries Listen
        // again.
        if (m_listen >= 0)
            ::close(m_listen);
        m_listen = -1;
        errno = cause;
        return false;
    };
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    // Only dotted IPv4 text is accepted; a host name fails here with EINVAL.
    if (inet_pton(AF_INET, address.toLatin1().constData(), &addr.sin_addr) != 1) {
        errno = EINVAL;
        return fail("http address");
    }
    m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (m_listen < 0)
        return fail("http socket");
    const int on = 1;
    // SO_REUSEADDR lets the port be bound again while connections from an earlier run are still in
    // TIME_WAIT.
    setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (::bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
        return fail("http bind");
    if (::listen(m_listen, 16) != 0)
        return fail("http listen");
    socklen_t length = sizeof addr;
    // Port 0 asks the kernel for a free port, so the bound address is read back to make port()
    // report the real one.
    getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &length);
    m_port = ntohs(addr.sin_port);
    return true;
}

bool WebServer::Start(const QString& address, quint16 port, QString* error)
{
    // main calls Listen early to learn whether the port can be had, so a new socket is made only
    // when none is open.
    if (m_listen < 0 && !Listen(address, port, error))
        return false;
    // The eventfd is Stop's way into the poll loop: any write to it makes Run return.
    m_wake = ::eventfd(0, EFD_CLOEXEC);
    if (m_wake < 0) {
        if (error)
            *error = QStringLiteral("eventfd: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    m_thread = std::thread([this] { Run(); });
    return true;
}

void WebServer::Stop()
{
    if (m_wake >= 0) {
        const eventfd_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(m_wake, &one, sizeof one);
    }
    if (m_thread.joinable())
        m_thread.join();
    // Clients are closed only after the join, when the server thread no longer touches m_clients.
    for (Client& client : m_clients)
        if (client.fd >= 0)
            ::close(client.fd);
    m_clients.clear();
    // Both descriptors go back to -1, so the destructor's Stop after main's Stop closes nothing
    // twice.
    for (int* fd : {&m_listen, &m_wake}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
}

qsizetype WebServer::HeadEnd(const QByteArray& bytes)
{
    // Whichever blank line comes first ends the head, so bare LF line ends work too. Example: "GET
    // / HTTP/1.0\r\n\r\n" has crlf at 14 and no "\n\n", giving 18; "GET /\n\n" gives 7.
    const qsizetype crlf = bytes.indexOf("\r\n\r\n");
    const qsizetype lf = bytes.indexOf("\n\n");
    if (crlf >= 0 && (lf < 0 || crlf < lf))
        return crlf + 4;
    return lf >= 0 ? lf + 2 : -1;
}

int WebServer::ParseRequestHead(const QByteArray& head, QByteArray& target)
{
    // Only the request line is checked and header lines are ignored; a head with no newline counts
    // as the line itself.
    qsizetype lineEnd = head.indexOf('\n');
    if (lineEnd < 0)
        lineEnd = head.size();
    QByteArray line = head.left(lineEnd);
    if (line.endsWith('\r'))
        line.chop(1);
    const QList<QByteArray> parts = line.split(' ');
    // Exactly three parts are required, so a double or trailing space leaves an empty part and
    // gives 400; the target must be a path.
    if (parts.size() != 3 || parts[1].isEmpty() || !parts[1].startsWith('/'))
        return 400;
    for (const char c : line)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return 400;
    // A malformed version is checked before the method, so "POST / HTTP/2.0" gets 505 rather than
    // 405.
    if (parts[2] != "HTTP/1.0" && parts[2] != "HTTP/1.1")
        return parts[2].startsWith("HTTP/") ? 505 : 400;
    if (parts[0] != "GET")
        return 405;
    target = parts[1];
    return 0;
}

QByteArray WebServer::FormatReply(const WebReply& reply)
{
    // Always answers as HTTP/1.0 with Connection: close, because each connection carries one
    // request.
    return "HTTP/1.0 " + QByteArray::number(reply.status) + ' ' + reasonOf(reply.status)
           + "\r\nContent-Type: " + reply.contentType + "\r\nContent-Length: "
           + QByteArray::number(reply.body.size())
           + "\r\nCache-Control: no-cache\r\nConnection: close\r\n\r\n" + reply.body;
}

int WebServer::NextTimeoutMs() const
{
    // The timeout is the time until the earliest client event, clamped to 0..60000 ms, and -1 only
    // when there are no clients. Example: now 1000 with events at 4000 and 1500 gives 500.
    const long long now = WireLog::NowMs();
    long long next = -1;
    for (const Client& c : m_clients) {
        const long long due = c.NextEvent(now);
        if (next < 0 || due < next)
            next = due;
    }
    if (next < 0)
        return -1;
    return static_cast<int>(std::clamp<long long>(next - now, 0, 60000));
}

void WebServer::Run()
{
    for (;;) {
        // The poll set is rebuilt on every pass. fds[i + 2] pairs with m_clients[i] because
        // clients are erased and appended only after the loop.
        std::vector<pollfd> fds;
        fds.push_back({m_wake, POLLIN, 0});
        fds.push_back({m_listen, POLLIN, 0});
        for (const Client& c : m_clients) {
            short events = POLLIN;
            // POLLOUT is asked for only once a reply is due; otherwise a writable socket would
            // keep waking poll while a slow or silent answer waits.
            if (!c.out.isEmpty() && c.replyDue >= 0 && c.replyDue <= WireLog::NowMs())
                events |= POLLOUT;
            fds.push_back({c.fd, events, 0});
        }
        const int ready = ::poll(fds.data(), fds.size(), NextTimeoutMs());
        // EINTR falls through to the checks below; any other poll error ends the thread.
        if (ready < 0 && errno != EINTR)
            return;
        if (fds[0].revents)
            return;
        const long long now = WireLog::NowMs();
        for (size_t i = 0; i < m_clients.size(); ++i) {
            Client& c = m_clients[i];
            // revents is taken before Receive, because Receive may close the socket.
            const short revents = fds[i + 2].revents;
            if (c.fd < 0)
                continue;
            if (revents & (POLLIN | POLLHUP | POLLERR))
                Receive(c);
            if (c.fd < 0)
                continue;
            // A delayed answer has become due: sending starts, and a new deadline limits how long
            // the peer may take to read it.
            if (c.answered && !c.sending && c.replyDue >= 0 && now >= c.replyDue) {
                c.sending = true;
                c.deadline = now + kRequestDeadlineMs;
            }
            // Example: a client whose head is still incomplete at its deadline of 4000 is dropped
            // at now 4000. A silent answer has replyDue -1, so its kSilentHoldMs deadline is what
            // drops it.
            if (now >= c.NextEvent(now) && !(c.answered && !c.sending && c.replyDue > now))
                Drop(c); // too slow a request, a silent hold over, or an answer nobody takes
            else if (c.sending && !Send(c))
                Drop(c);
        }
        // Closed clients are removed only here, so the indices stayed matched to fds during the
        // loop.
        m_clients.erase(std::remove_if(m_clients.begin(), m_clients.end(),
                                       [](const Client& c) { return c.fd < 0; }),
                        m_clients.end());
        // Clients accepted here join the poll set on the next pass.
        if (fds[1].revents & POLLIN)
            Accept();
    }
}

void WebServer::Accept()
{
    // The listener is nonblocking, so this loop takes every pending connection and stops at EAGAIN
    // or any other accept error.
    for (;;) {
        sockaddr_in peer{};
        socklen_t length = sizeof peer;
        const int fd = ::accept4(m_listen, reinterpret_cast<sockaddr*>(&peer), &length,
                                 SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0)
            return;
        if (static_cast<int>(m_clients.size()) >= kMaxClients) {
            ::close(fd); // busy: the station asks again
            continue;
        }
        char text[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &peer.sin_addr, text, sizeof text);
        Client client;
        client.fd = fd;
        client.address = QString::fromLatin1(text);
        // The request clock starts at accept: the whole head must arrive within
        // kRequestDeadlineMs.
        client.deadline = WireLog::NowMs() + kRequestDeadlineMs;
        m_clients.push_back(std::move(client));
    }
}

void WebServer::Receive(Client& c)
{
    char chunk[2048];
    const ssize_t n = ::recv(c.fd, chunk, sizeof chunk, 0);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
        Drop(c); // the station gave up or went away
        return;
    }
    // After the answer, bytes are still read and discarded, so that level-triggered POLLIN does
    // not fire again and again.
    if (n < 0 || c.answered)
        return; // anything after the head is not read
    c.in.append(chunk, n);
    // Answer runs once the head is complete, or once more than kMaxRequestBytes have arrived
    // without a blank line.
    if (HeadEnd(c.in) < 0 && c.in.size() <= kMaxRequestBytes)
        return;
    Answer(c);
}

void WebServer::Answer(Client& c)
{
    // answered is set first, so Receive stops collecting whatever path the code below takes.
    c.answered = true;
    const qsizetype end = HeadEnd(c.in);
    WebReply reply;
    // A head that ends past the limit is refused as well, even when its blank line arrived in the
    // same chunk; for example, an end at 9000 gets 431.
    if (end < 0 || end > kMaxRequestBytes) {
        reply = refusal(431);
    } else {
        QByteArray target;
        const int refused = ParseRequestHead(c.in.left(end), target);
        reply = refused ? refusal(refused) : m_pages.Get(target, c.address);
    }
    c.in.clear();
    // The close and reset faults read the request and then drop the connection without replying.
    // With reset, a zero linger makes the peer see RST instead of FIN.
    if (m_faults.reset || m_faults.close) {
        Drop(c, m_faults.reset);
        return;
    }
    c.out = FormatReply(reply);
    const long long now = WireLog::NowMs();
    // With silent, replyDue stays -1 so the reply never becomes due, and the connection is held
    // for kSilentHoldMs. A slowMs of 0 makes the reply due at once.
    c.replyDue = m_faults.silent ? -1 : now + m_faults.slowMs;
    if (m_faults.silent)
        c.deadline = now + kSilentHoldMs;
    // An answer that is already due is sent now rather than on the next poll pass.
    if (c.replyDue >= 0 && c.replyDue <= now) {
        c.sending = true;
        c.deadline = now + kRequestDeadlineMs;
        if (!Send(c))
            Drop(c);
    }
}

bool WebServer::Send(Client& c)
{
    // Writes until out is empty or the socket is full. EAGAIN keeps the rest for a later POLLOUT,
    // while 0 or any other error returns false and the caller drops the client.
    while (!c.out.isEmpty()) {
        const ssize_t n = ::send(c.fd, c.out.constData(), static_cast<size_t>(c.out.size()), MSG_NOSIGNAL);
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            return true; // the rest when the socket can take it
        if (n <= 0)
            return false;
        c.out.remove(0, n);
    }
    ::shutdown(c.fd, SHUT_WR);
    Drop(c);
    return true;
}

void WebServer::Drop(Client& c, bool reset)
{
    // Dropping a client that is already closed does nothing, so the several paths that close a
    // client can overlap.
    if (c.fd < 0)
        return;
    if (reset) {
        const linger hard{1, 0};
        setsockopt(c.fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    }
    ::close(c.fd);
    c.fd = -1;
}
