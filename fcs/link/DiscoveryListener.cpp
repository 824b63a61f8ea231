/*
 * One UDP discovery socket on one local address. Start opens it through the socket client, and the
 * client's watch thread calls DataArrived for each datagram. DataArrived sheds floods in fixed
 * time turns, parses what it keeps and passes each entry to deliver. SocketFailed passes on null
 * instead.
 */
#include "fcs/link/DiscoveryListener.h"

#include <arpa/inet.h>
#include <ctime>

namespace {
// A monotonic clock, so that changing the wall clock cannot stretch or cut short a turn.
long long monotonicMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

QString dotted(const sockaddr_in& address)
{
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
    return QString::fromLatin1(text);
}
}

DiscoveryListener::DiscoveryListener(QString localAddress, const AnnouncementParser& parser,
                                     Deliver deliver, int options)
    : m_localAddress(std::move(localAddress)), m_parser(parser), m_deliver(std::move(deliver)),
      m_options(options)
{
    // Registers this object so the client's thread calls SocketFailed and DataArrived.
    m_client.SetHandler(this);
}

DiscoveryListener::~DiscoveryListener()
{
    // Stopping joins the watch thread, so no callback runs into this object while its members are
    // being destroyed.
    Stop();
}

bool DiscoveryListener::Start(quint16 port)
{
    return m_client.Start(m_localAddress, QString(), QString::number(port), QStringLiteral("0"),
                          AF_INET, SOCK_DGRAM, m_options);
}

void DiscoveryListener::Stop()
{
    m_client.Stop();
}

int DiscoveryListener::Send(const QByteArray& bytes, const sockaddr_in& to)
{
    return m_client.endpoint.Write(bytes.constData(), static_cast<int>(bytes.size()), &to);
}

quint16 DiscoveryListener::boundPort() const
{
    sockaddr_in local{};
    if (!m_client.endpoint.GetLocalAddress(local))
        return 0;
    return ntohs(local.sin_port);
}

void DiscoveryListener::SocketFailed(SocketEndpoint&, int)
{
    m_deliver(nullptr);
}

void DiscoveryListener::DataArrived(SocketEndpoint& endpoint, const char* bytes, int count,
                                    const sockaddr_in& from)
{
    // Modules announce every few seconds; more than this is junk or a flood,
    // and handling it would cost the field program time that the robots need.
    const long long now = monotonicMs();
    // Fixed windows of kTurnMs: the first datagram after a 100 ms gap opens a new turn. The 17th
    // datagram within one turn, and every one after it, is dropped and counted.
    if (now - m_turnStartMs >= kTurnMs) {
        m_turnStartMs = now;
        m_turnCount = 0;
    }
    if (++m_turnCount > kDatagramsPerTurn) {
        ++m_dropped;
        return;
    }
    sockaddr_in local{};
    // Empty when the socket's own address cannot be read; Parse then uses the listener's address.
    const QString socketAddress = endpoint.GetLocalAddress(local) ? dotted(local)
                                                                  : QString();
    auto entry = m_parser.Parse(QByteArrayView(bytes, count), dotted(from),
                                socketAddress, endpoint.localAddress);
    if (entry)
        m_deliver(std::move(entry));
}
