#pragma once

#include "tools/tervana-sim/ModuleCounters.h"
#include "tools/tervana-sim/NxtBrick.h"
#include "tools/tervana-sim/WireLog.h"

#include <QString>
#include <deque>
#include <mutex>
#include <thread>

// Misbehaviours of the simulated module, for tests.
struct ControlPortFaults {
    bool silent = false;  // answers nothing at all
    int delayMs = 0;      // every reply waits this long
    bool split = false;   // every reply leaves in two TCP segments
    int closeAfter = 0;   // the connection is closed after this many commands (0 never)
    bool doubled = false; // every reply is sent twice in one segment
    // The wireless link between field and robot, impaired as a busy event
    // network is: every command reaches the brick this much later, and every
    // reply the field as much later again.
    int linkDelayMs = 0;
    // This share (percent) of the commands is lost on the way and only comes
    // with the retransmission, holding back everything behind it as TCP does.
    int lossPercent = 0;
    // Nothing gets through for this long from the moment the faults are set.
    int outageMs = 0;
};

// The module's control port: TCP, one client at a time, every command handed
// to the brick and its reply sent back unchanged. Runs on a thread of its own
// that Stop wakes and joins.
class ControlPort {
public:
    ControlPort(NxtBrick& brick, WireLog& wireLog, ControlPortFaults faults = {});
    ~ControlPort();
    ControlPort(const ControlPort&) = delete;
    ControlPort& operator=(const ControlPort&) = delete;

    // Binds and listens on the calling thread, nothing served yet: a port that
    // is taken is known before anything else is touched.
    bool Listen(const QString& address, quint16 port, QString* error = nullptr);
    // Listens (unless Listen did) and serves on the port's thread.
    bool Start(const QString& address, quint16 port, QString* error = nullptr);
    void Stop();
    quint16 port() const { return m_port; }
    // Counts what passes the port (for the web pages); set before Start.
    void SetCounters(ModuleCounters* counters) { m_counters = counters; }
    // With an interval the port reads its connection on a timer instead of
    // being woken by each arrival (the wire log keeps the arrival times), so
    // a robot simulated on the field PC costs the sender no wake-up of its
    // own. Commands that arrive within one interval share the stamp of the
    // latest, so keep the interval below the sender's period. Set before Start.
    void SetReadInterval(int ms) { m_readIntervalMs = ms; }
    // Switches the misbehaviours while the port serves (safe from any thread);
    // they apply from the next command on.
    void SetFaults(const ControlPortFaults& faults);
    ControlPortFaults faults() const;

private:
    struct PendingReply {
        long long due;
        QByteArray bytes;
    };
    // A command on its way over the impaired link.
    struct InFlight {
        long long due;
        QByteArray command;
    };
    // When a command that arrived now reaches the brick over the impaired link.
    long long DeliveryTime(const ControlPortFaults& faults, long long arrival);
    void Deliver(const QByteArray& command, long long atMs);

    void Run();
    void Accept();
    bool Receive();
    void DropClient(const char* why);
    void SendReply(const QByteArray& reply);
    int NextTimeoutMs() const;

    NxtBrick& m_brick;
    WireLog& m_wireLog;
    mutable std::mutex m_faultsLock;
    ControlPortFaults m_faults;
    int m_listen = -1;
    int m_client = -1;
    int m_wake = -1;
    quint16 m_port = 0;
    int m_commands = 0;
    QByteArray m_buffer;
    long long m_arrivalMs = -1;
    int m_readIntervalMs = 0;
    std::deque<PendingReply> m_pending;
    std::deque<InFlight> m_inFlight;
    long long m_outageUntil = 0;  // guarded by m_faultsLock
    long long m_lastDelivery = 0;
    bool m_closing = false; // the peer closed; what is still in flight is delivered first
    quint32 m_lossSeed = 12345;
    std::thread m_thread;
    ModuleCounters* m_counters = nullptr;
};
