#pragma once

#include "fcs/link/ControlHold.h"

#include <QString>
#include <QtGlobal>
#include <atomic>
#include <mutex>
#include <netinet/in.h>

// The owner of one IPv4 socket. Every operation reports failure as false or -1
// with errno set; nothing throws.
//
// While a watch thread reads the socket (watch mode), closing it from another
// thread only shuts it down, wakes the thread and parks the descriptor; the
// descriptor is closed once the thread has been joined (EndWatch), so its
// number cannot be handed to another file while the thread may still use it.
//
// Writes may come from two threads (the control stream's and the UI's): the
// send, the taking of a new descriptor and the close run in one short
// critical section that never waits, so a message is never split by another
// and a descriptor closed or reopened by one thread is never written by the other.
class SocketEndpoint {
public:
    static constexpr int kReuseAddress = 0x04;
    static constexpr int kBroadcast = 0x20;
    // Datagram sockets: the local host names an interface's address; the
    // socket binds to the wildcard address on that interface, so it hears the
    // broadcasts there as well (a socket bound to a unicast address does not).
    static constexpr int kInterfaceWide = 0x10000;
    static constexpr int kReadSize = 2048;
    static constexpr quint32 kInfinite = 0xFFFFFFFFu;
    // A connect that neither succeeds nor fails in this time is given up (ETIMEDOUT).
    static constexpr int kConnectTimeoutMs = 3000;

    SocketEndpoint() = default;
    ~SocketEndpoint();
    SocketEndpoint(const SocketEndpoint&) = delete;
    SocketEndpoint& operator=(const SocketEndpoint&) = delete;

    // Creates, binds and (for stream sockets) listens.
    bool CreateSocket(const QString& localHost, const QString& service, int family, int type,
                      int options);
    // Creates and connects. With a wake descriptor the connect waits in poll on
    // both, and a wake-up abandons it (errno ECANCELED); it waits at most
    // timeoutMs (errno ETIMEDOUT).
    bool ConnectTo(const QString& localHost, const QString& remoteHost, const QString& service,
                   int family, int type, int wakeFd = -1, int timeoutMs = kConnectTimeoutMs);
    // An abortive close resets the connection: whatever is still queued to
    // send is dropped instead of delivered late.
    void SetAbortiveClose(bool on) { m_abortive.store(on); }
    // Bytes written but not yet sent by the network (0 when unknown).
    int UnsentBytes() const;
    // The sending side's figures the control messages are held by (ControlHold.h).
    SendFigures Figures() const;
    // A stream whose sent data the peer has stopped acknowledging: the
    // network is retransmitting it (a link that went away).
    bool IsStalled() const;
    // Safe from any thread and more than once.
    void CloseSocket();
    // At most kReadSize bytes. A peer that closed gives -1 with ECONNRESET.
    // With wait false a read that would block gives -1 with EAGAIN.
    int Read(char* buffer, sockaddr_in* from = nullptr, bool wait = true);
    // Without a time-out the write never waits: a full send buffer fails at
    // once (EAGAIN) instead of stalling the caller. With a time-out, 0 means
    // the socket stayed unwritable and nothing was sent.
    int Write(const void* bytes, int length, const sockaddr_in* to = nullptr,
              quint32 timeoutMs = kInfinite);
    int GetSocketType() const;
    bool GetLocalAddress(sockaddr_in& address) const;
    bool GetPeerAddress(sockaddr_in& address) const;

    int handle() const { return m_socket.load(); }
    bool isOpen() const { return m_socket.load() != -1; }

    void BeginWatch(int wakeFd);
    void EndWatch();

    // The local address text the watch thread was started with.
    QString localAddress;

private:
    bool store(int fd);

    // Held only around a non-blocking send, the taking of a descriptor and its close.
    mutable std::mutex m_sendMutex;
    std::atomic<int> m_socket{-1};
    std::atomic<int> m_parked{-1};
    std::atomic<int> m_wakeFd{-1};
    std::atomic<bool> m_abortive{false};
};
