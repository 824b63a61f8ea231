#pragma once

#include "fcs/link/AnnouncementParser.h"
#include "fcs/link/SocketClientImpl.h"
#include "fcs/link/SocketHandler.h"

#include <QString>
#include <atomic>
#include <functional>
#include <memory>

// One UDP listener of discovery on one local address. Its watch thread parses
// each datagram and hands the entry on through deliver, which must be safe to
// call from that thread (discovery posts it to the UI thread). A socket error
// is delivered as no entry.
class DiscoveryListener : public SocketHandler {
public:
    using Deliver = std::function<void(std::unique_ptr<CNXTEntry>)>;
    // A flood on the discovery port is shed: at most this many datagrams are
    // handled per turn, the rest dropped unread and counted.
    static constexpr int kDatagramsPerTurn = 16;
    static constexpr int kTurnMs = 100;

    // options: the socket layer's option bits (broadcast, interface-wide).
    DiscoveryListener(QString localAddress, const AnnouncementParser& parser, Deliver deliver,
                      int options);
    ~DiscoveryListener() override;

    // Binds the port, or an ephemeral one when that is taken.
    bool Start(quint16 port);
    // Closes the socket and joins the thread.
    void Stop();
    // Sends bytes to the address through this listener's socket, without waiting.
    int Send(const QByteArray& bytes, const sockaddr_in& to);

    const QString& localAddress() const { return m_localAddress; }
    // The port the socket is bound to, 0 while it is not open.
    quint16 boundPort() const;
    // Datagrams shed so far.
    int dropped() const { return m_dropped.load(); }

    void SocketFailed(SocketEndpoint&, int error) override;
    void DataArrived(SocketEndpoint& endpoint, const char* bytes, int count,
                     const sockaddr_in& from) override;

private:
    QString m_localAddress;
    const AnnouncementParser& m_parser;
    Deliver m_deliver;
    int m_options;
    // Watch thread only: the current turn and what it handled.
    long long m_turnStartMs = 0;
    int m_turnCount = 0;
    std::atomic<int> m_dropped{0};
    SocketClientImpl<DiscoveryListener, 2048> m_client;
};
