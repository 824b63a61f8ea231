#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

// Both ends of a loopback UDP "wire": what is sent at one end is read at the
// other, datagram by datagram, in the order sent. For the field loop's and the
// stream's threads, whose writes the tests read back.
class LoopbackDatagrams {
public:
    LoopbackDatagrams()
    {
        m_in = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        m_out = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_in, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        ::getsockname(m_in, reinterpret_cast<sockaddr*>(&address), &length);
        ::connect(m_out, reinterpret_cast<sockaddr*>(&address), sizeof address);
    }
    ~LoopbackDatagrams()
    {
        ::close(m_in);
        ::close(m_out);
    }
    LoopbackDatagrams(const LoopbackDatagrams&) = delete;
    LoopbackDatagrams& operator=(const LoopbackDatagrams&) = delete;

    // Sends without waiting; the bytes sent.
    ssize_t send(const void* bytes, size_t length) { return ::send(m_out, bytes, length, MSG_DONTWAIT); }
    // The first byte of the next datagram, or 0 after the wait.
    char read(int waitMs)
    {
        pollfd fd{m_in, POLLIN, 0};
        if (::poll(&fd, 1, waitMs) != 1)
            return 0;
        char bytes[8]{};
        return ::recv(m_in, bytes, sizeof bytes, 0) > 0 ? bytes[0] : 0;
    }
    // Reads whatever is waiting.
    void drain()
    {
        while (read(0) != 0) {
        }
    }

private:
    int m_in = -1;
    int m_out = -1;
};
