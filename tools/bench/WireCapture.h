#pragma once

#include <QByteArray>
#include <QString>
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

// Watches the field bridge for the control messages the PC sends to the
// robots' port 2901, from a packet socket of its own on its own thread: what
// the robots get, stamped by the kernel as it leaves the PC, whatever sent it.
// The TCP stream to each robot is put together again so that a message split
// over two segments, or two in one segment, still count one each.
class WireCapture {
public:
    // One tele-operated control message that drives the robot (stop flag clear).
    struct Message {
        std::int64_t atNs; // CLOCK_REALTIME, the kernel's stamp
    };

    WireCapture() = default;
    ~WireCapture();
    WireCapture(const WireCapture&) = delete;
    WireCapture& operator=(const WireCapture&) = delete;

    // Opens the socket on the interface and starts the thread; false with
    // error() set when the socket cannot be had.
    bool Start(const QString& interfaceName);
    void Stop();
    QString error() const { return m_error; }

    // Driving tele-operated messages to robot address 10.77.0.<octet>, so far.
    std::vector<std::int64_t> DrivingTimes(int octet) const;
    // How many there were, cheaply, while the run goes on.
    std::size_t DrivingCount(int octet) const;
    // The latest stamp of a driving message to any of these robots; 0 without one.
    std::int64_t LatestDriving(const std::vector<int>& octets) const;
    // Packets the kernel dropped before this socket read them.
    unsigned Dropped() const { return m_dropped.load(); }
    void Clear();

private:
    struct Stream {
        bool synced = false;
        std::uint32_t next = 0;
        QByteArray pending;
    };

    void Run();
    void OnSegment(int octet, std::uint32_t seq, bool syn, const unsigned char* payload, std::size_t length,
                   std::int64_t atNs);

    int m_socket = -1;
    int m_wake = -1;
    std::thread m_thread;
    QString m_error;
    std::atomic<unsigned> m_dropped{0};
    std::map<int, Stream> m_streams; // capture thread only
    mutable std::mutex m_lock;
    std::map<int, std::vector<std::int64_t>> m_driving;
};
