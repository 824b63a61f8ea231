#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <vector>

// What a simulated robot received, read from its simulator's wire log: one
// line per command (a time, then the bytes in hex) and '#' lines for the
// control connections.
namespace FieldWire {

struct Wire {
    int connections = 0;              // control connections started
    std::vector<QByteArray> commands; // since the log began
    std::vector<qint64> atMs;         // each command's arrival, CLOCK_MONOTONIC ms
    size_t sinceConnection = 0;       // the first command after the latest connection
    bool closed = false;              // the latest connection ended (all it carried is above)
};

inline QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline Wire Read(const QString& wireLog)
{
    Wire wire;
    for (const QByteArray& line : ReadFile(wireLog).split('\n')) {
        const QByteArray trimmed = line.trimmed();
        if (trimmed.isEmpty())
            continue;
        if (trimmed.startsWith('#')) {
            if (trimmed.contains(" connected ")) {
                ++wire.connections;
                wire.sinceConnection = wire.commands.size();
                wire.closed = false;
            } else if (trimmed.contains(" closed: ") || trimmed.contains(" connection cut ")) {
                wire.closed = true;
            }
        } else {
            wire.atMs.push_back(trimmed.left(trimmed.indexOf(' ')).toLongLong());
            wire.commands.push_back(QByteArray::fromHex(trimmed.mid(trimmed.indexOf(' ') + 1).replace(" ", "")));
        }
    }
    return wire;
}

// A control message: 22 bytes, a direct command (reply asked or not) writing the mailbox.
inline bool IsControl(const QByteArray& c)
{
    return c.size() == 22 && (quint8(c[0]) & 0x7f) == 0 && c[1] == 0x09;
}
// The stop flag is byte 6.
inline bool IsDriving(const QByteArray& c) { return IsControl(c) && c[6] == 0; }
inline bool IsStop(const QByteArray& c) { return IsControl(c) && c[6] == 1; }
inline bool IsStopProgram(const QByteArray& c) { return c.size() == 2 && quint8(c[1]) == 0x01; }

// Control messages from index from on; with stopFlag 0 or 1 only those with that flag.
inline int ControlMessages(const std::vector<QByteArray>& commands, size_t from = 0, int stopFlag = -1)
{
    int count = 0;
    for (size_t k = from; k < commands.size(); ++k)
        count += IsControl(commands[k]) && (stopFlag == -1 || commands[k][6] == stopFlag) ? 1 : 0;
    return count;
}
inline int DrivingMessages(const std::vector<QByteArray>& commands) { return ControlMessages(commands, 0, 0); }

// Each control message's stop flag, in the order received.
inline std::vector<bool> ControlStops(const QString& wireLog)
{
    std::vector<bool> stops;
    for (const QByteArray& c : Read(wireLog).commands)
        if (IsControl(c))
            stops.push_back(c[6] == 1);
    return stops;
}

// What came after the last message that drove the robot.
struct AfterDriving {
    bool driven = false;         // a driving message at all (past the first command)
    bool stop = false;           // a control message with the stop flag
    bool programStopped = false; // the robot's program stopped
};

inline AfterDriving AfterLastDriving(const std::vector<QByteArray>& commands)
{
    size_t lastDriving = 0;
    for (size_t k = 0; k < commands.size(); ++k)
        if (IsDriving(commands[k]))
            lastDriving = k;
    AfterDriving after;
    after.driven = lastDriving > 0;
    for (size_t k = lastDriving + 1; k < commands.size(); ++k) {
        after.stop = after.stop || IsStop(commands[k]);
        after.programStopped = after.programStopped || IsStopProgram(commands[k]);
    }
    return after;
}

// After the last message that drove the robot: a stop, and its program stopped.
inline bool StoppedAfterDriving(const std::vector<QByteArray>& commands)
{
    const AfterDriving after = AfterLastDriving(commands);
    return after.driven && after.stop && after.programStopped;
}

} // namespace FieldWire
