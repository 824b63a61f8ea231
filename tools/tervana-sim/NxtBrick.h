#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QtGlobal>
#include <array>
#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <set>

// What the simulated brick holds.
struct BrickConfig {
    QByteArray name = "NXT";
    std::array<quint8, 7> btAddress{0x00, 0x16, 0x53, 0x0A, 0x0B, 0x0C, 0x00};
    quint32 btSignal = 0;
    quint32 freeFlash = 52000;
    quint16 batteryMv = 8200;
    quint8 protocolMajor = 1;
    quint8 protocolMinor = 124;
    quint8 firmwareMajor = 1;
    quint8 firmwareMinor = 29;
    std::map<QByteArray, QByteArray> files; // file name to content
    std::set<QByteArray> programs;          // names start program accepts
    QByteArray running;                     // program running at power-on
    // The team that looks after the robot between matches: once the field has
    // stopped the program and sent no control message for this long, the
    // power-on program is started again by hand, as before a match. 0: never.
    int restartAfterMs = 0;
};

// A brick that misbehaves, switchable while it runs.
struct BrickFaults {
    quint8 startStatus = 0; // start program answers this status (0: as the brick would)
    quint8 readStatus = 0;  // every read of an open file answers this status (0: as the brick would)
    // The battery reading answered instead of the configured one (0: the configured one).
    quint16 batteryMv = 0;
};

// An NXT brick as its direct and system commands see it: one whole command in,
// the reply of the published protocol out. Used by one thread at a time.
class NxtBrick {
public:
    // Reply status bytes.
    static constexpr quint8 kSuccess = 0x00;
    static constexpr quint8 kNoActiveProgram = 0xEC;
    static constexpr quint8 kRequestFailed = 0xBD;
    static constexpr quint8 kFileNotFound = 0x87;
    static constexpr quint8 kHandleInvalid = 0x80;
    static constexpr quint8 kEndOfFile = 0x85;
    static constexpr quint8 kUnknownCommand = 0xBE;
    static constexpr quint8 kIllegalSize = 0xED;

    // Monotonic milliseconds.
    using Clock = std::function<long long()>;

    explicit NxtBrick(BrickConfig config);
    // The clock the restart by hand is timed with (the wire log's by default).
    void SetClock(Clock clock) { m_clock = std::move(clock); }

    // Safe from any thread, also while commands are executed.
    void SetFaults(const BrickFaults& faults);
    BrickFaults faults() const;
    // Files opened and not yet closed (a real brick has few handles).
    int openHandles() const { return m_openCount.load(); }
    // Start-program commands received, answered or not.
    int startCommands() const { return m_startCommands.load(); }

    // Length of the command at the head of the buffer: > 0 its length, -1 when
    // more bytes are needed, 0 when the head is no command this brick knows.
    static int CommandLength(QByteArrayView buffered);
    // The length the head declares, complete or not: -1 when too few bytes
    // to tell, 0 when the head is no command this brick knows.
    static int DeclaredLength(QByteArrayView buffered);

    // Executes one whole command; the reply, or empty when none was asked for.
    QByteArray Execute(QByteArrayView command);

    const QByteArray& currentProgram() const { return m_running; }
    // Programs started again by hand between matches.
    int restarts() const { return m_restarts.load(); }
    int mailboxWrites() const { return m_mailboxWrites; }
    const QByteArray& lastMessage() const { return m_lastMessage; }

private:
    QByteArray directCommand(quint8 op, QByteArrayView command);
    QByteArray systemCommand(quint8 op, QByteArrayView command);
    static QByteArray nameField(QByteArrayView command, int offset);
    // Starts the power-on program again when the team would have by now.
    void restartByHand(long long now);

    struct OpenFile {
        QByteArray content;
        int position = 0;
    };

    BrickConfig m_config;
    Clock m_clock;
    QByteArray m_running;
    // When the field stopped the program and when it last sent a control
    // message (-1: the program was not stopped by the field).
    long long m_stoppedAt = -1;
    long long m_lastControl = -1;
    std::atomic<int> m_restarts{0};
    std::map<quint8, OpenFile> m_open;
    quint8 m_nextHandle = 0;
    int m_mailboxWrites = 0;
    QByteArray m_lastMessage;
    mutable std::mutex m_faultsLock;
    BrickFaults m_faults;
    std::atomic<int> m_openCount{0};
    std::atomic<int> m_startCommands{0};
};
