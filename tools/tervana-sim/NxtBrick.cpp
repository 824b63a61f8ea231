/*
 * Simulates a brick's command handling. A caller first sizes the head of its buffer with
 * CommandLength, which rests on DeclaredLength's per-opcode table, then hands each whole command
 * to Execute. Execute strips the no-reply bit, applies a pending restart by hand, notes field
 * control messages, and dispatches on the type byte to directCommand or systemCommand. Those build
 * replies from the config, the fault overrides and the brick's mutable state: the running program,
 * the stop and control times, and the open-file map with its handle counter. After construction
 * that state changes only through Execute, while faults are read and written under a lock so
 * another thread can switch them.
 */
#include "tools/tervana-sim/NxtBrick.h"

#include "tools/tervana-sim/WireLog.h"

#include <algorithm>

namespace {
// Appends the low 16 bits of v, least significant byte first, and drops the higher bits; 0x12345
// appends 0x45 then 0x23.
void putLe16(QByteArray& out, quint32 v)
{
    out.append(static_cast<char>(v & 0xFF));
    out.append(static_cast<char>((v >> 8) & 0xFF));
}

// Four bytes little-endian, written as two 16-bit halves: 52000 (0xCB20) appends 20 CB 00 00.
void putLe32(QByteArray& out, quint32 v)
{
    putLe16(out, v & 0xFFFF);
    putLe16(out, v >> 16);
}

// Every reply starts with these three bytes: a fixed 0x02, the opcode echoed back, then the
// status. Callers append any payload after them.
QByteArray header(quint8 op, quint8 status)
{
    QByteArray out;
    out.append(char(0x02));
    out.append(static_cast<char>(op));
    out.append(static_cast<char>(status));
    return out;
}

// Reads byte i as unsigned, so masks and comparisons never see a sign-extended char. The caller
// must keep i below v.size().
quint8 at(QByteArrayView v, int i)
{
    return static_cast<quint8>(v.at(i));
}
}

// m_running starts as the configured power-on program. The clock is the wire log's millisecond
// clock until SetClock replaces it.
NxtBrick::NxtBrick(BrickConfig config)
    : m_config(std::move(config)), m_clock(&WireLog::NowMs), m_running(m_config.running)
{
}

// Acts only when restarts are enabled, the field has stopped a program (m_stoppedAt is set),
// nothing runs now, and there is a power-on program to bring back.
void NxtBrick::restartByHand(long long now)
{
    if (m_config.restartAfterMs <= 0 || m_stoppedAt < 0 || !m_running.isEmpty() || m_config.running.isEmpty())
        return;
    // Not while the field still sends: a robot halted in a match stays stopped.
    if (now - std::max(m_stoppedAt, m_lastControl) < m_config.restartAfterMs)
        return;
    // With restartAfterMs 5000, a stop at 10000 and the last control message at 12000, the program
    // returns on the first command at or after 17000. An m_lastControl of -1 never outweighs the
    // stop time.
    m_running = m_config.running;
    // Clearing the stop time means no second restart follows until the field stops the program
    // again.
    m_stoppedAt = -1;
    ++m_restarts;
}

// Replaces every fault at once under the lock, so a reader never sees half of an update.
void NxtBrick::SetFaults(const BrickFaults& faults)
{
    const std::lock_guard<std::mutex> lock(m_faultsLock);
    m_faults = faults;
}

BrickFaults NxtBrick::faults() const
{
    const std::lock_guard<std::mutex> lock(m_faultsLock);
    return m_faults;
}

// Passes DeclaredLength's -1 and 0 through unchanged; otherwise it gives the declared length once
// that many bytes are buffered. A message write with size byte 5 declares 9, so 8 buffered bytes
// give -1.
int NxtBrick::CommandLength(QByteArrayView b)
{
    const int length = DeclaredLength(b);
    if (length <= 0)
        return length;
    return b.size() >= length ? length : -1;
}

// The top bit of the type byte is masked off, so a command sizes the same with or without a reply
// requested. Type 0x00 uses the direct table, 0x01 the system table, and any other type is
// unknown.
int NxtBrick::DeclaredLength(QByteArrayView b)
{
    if (b.size() < 2)
        return -1;
    const quint8 type = at(b, 0) & 0x7F;
    const quint8 op = at(b, 1);
    int length = 0;
    if (type == 0x00) {
        switch (op) {
        case 0x0B: // get battery level
        case 0x11: // get current program name
        case 0x01: // stop program
            length = 2;
            break;
        case 0x00: // start program
            length = 22;
            break;
        case 0x1F: // four-byte direct command, answered generically
            length = 4;
            break;
        case 0x09: // message write: box, size, message
            // The size sits in byte 3, so the length can't be told before four bytes arrive. The
            // whole command is those 4 bytes plus the size, at most 259.
            if (b.size() < 4)
                return -1;
            length = 4 + at(b, 3);
            break;
        default: return 0;
        }
    } else if (type == 0x01) {
        switch (op) {
        case 0x9B: // get device info
        case 0x88: // get firmware version
            length = 2;
            break;
        case 0x80: // open read
            length = 22;
            break;
        case 0x82: // read
            length = 5;
            break;
        case 0x84: // close
            length = 3;
            break;
        default: return 0;
        }
    } else {
        return 0;
    }
    return length;
}

// Takes up to 20 bytes from offset, clamped to the command's end, and cuts at the first NUL. A
// short command yields a shorter name; an offset at or past the end yields an empty one.
QByteArray NxtBrick::nameField(QByteArrayView command, int offset)
{
    QByteArray name = command.sliced(std::min<qsizetype>(offset, command.size())).first(std::min<qsizetype>(20, std::max<qsizetype>(0, command.size() - offset))).toByteArray();
    const qsizetype nul = name.indexOf('\0');
    if (nul >= 0)
        name.truncate(nul);
    return name;
}

QByteArray NxtBrick::Execute(QByteArrayView command)
{
    // A command shorter than two bytes gets no reply at all, not even an error status.
    if (command.size() < 2)
        return {};
    // A set top bit asks for no reply. The command still runs and changes state; only its reply is
    // dropped.
    const bool wantsReply = (at(command, 0) & 0x80) == 0;
    const quint8 type = at(command, 0) & 0x7F;
    const quint8 op = at(command, 1);
    const long long now = m_clock();
    // The restart is checked before this command runs, so a start or stop in the same command acts
    // on the restored state.
    restartByHand(now);
    // Only a message write to box 0 counts as field control for the restart timer. Writes to other
    // boxes don't hold the restart off.
    if (type == 0x00 && op == 0x09 && command.size() > 2 && at(command, 2) == 0)
        m_lastControl = now;
    // Every type other than 0x00 goes to systemCommand, although DeclaredLength sizes only type
    // 0x01.
    QByteArray reply = type == 0x00 ? directCommand(op, command) : systemCommand(op, command);
    return wantsReply ? reply : QByteArray();
}

QByteArray NxtBrick::directCommand(quint8 op, QByteArrayView command)
{
    switch (op) {
    case 0x0B: {
        QByteArray out = header(op, kSuccess);
        const quint16 faulty = faults().batteryMv;
        putLe16(out, faulty != 0 ? faulty : m_config.batteryMv);
        return out;
    }
    case 0x11: {
        // The name is cut to 19 bytes and NUL-padded to 20, so the field always ends in a NUL.
        // When nothing runs, the field is all NULs under the no-program status.
        QByteArray out = header(op, m_running.isEmpty() ? kNoActiveProgram : kSuccess);
        QByteArray field = m_running.left(19);
        field.resize(20, '\0');
        out.append(field);
        return out;
    }
    case 0x01: {
        // The stop time is recorded only when something ran, so a stop sent to an idle brick
        // doesn't arm the restart by hand.
        const quint8 status = m_running.isEmpty() ? kNoActiveProgram : kSuccess;
        if (!m_running.isEmpty())
            m_stoppedAt = m_clock();
        m_running.clear();
        return header(op, status);
    }
    case 0x00: {
        // Counted before any check, so refused and failed starts are included too.
        ++m_startCommands;
        const QByteArray name = nameField(command, 2);
        // A fault status overrides everything, even for a held program. Otherwise only names in
        // programs start, and a success clears the stop time so no restart follows.
        if (const quint8 refused = faults().startStatus; refused != 0)
            return header(op, refused);
        if (m_config.programs.count(name) == 0)
            return header(op, kRequestFailed);
        m_running = name;
        m_stoppedAt = -1;
        return header(op, kSuccess);
    }
    case 0x09: {
        ++m_mailboxWrites;
        // Keeps everything from byte 4 on, not only the number of bytes the size byte declares.
        m_lastMessage = (command.size() > 4 ? command.sliced(4).toByteArray() : QByteArray());
        const quint8 box = command.size() > 2 ? at(command, 2) : 0xFF;
        return header(op, box <= 9 ? kSuccess : kIllegalSize);
    }
    default: return header(op, kUnknownCommand);
    }
}

QByteArray NxtBrick::systemCommand(quint8 op, QByteArrayView command)
{
    switch (op) {
    case 0x9B: {
        QByteArray out = header(op, kSuccess);
        // The name is cut to 14 bytes and padded to 15, so it always ends in a NUL. It is followed
        // by the 7 address bytes and two 32-bit little-endian figures.
        QByteArray name = m_config.name.left(14);
        name.resize(15, '\0');
        out.append(name);
        for (const quint8 b : m_config.btAddress)
            out.append(static_cast<char>(b));
        putLe32(out, m_config.btSignal);
        putLe32(out, m_config.freeFlash);
        return out;
    }
    case 0x88: {
        QByteArray out = header(op, kSuccess);
        out.append(static_cast<char>(m_config.protocolMinor));
        out.append(static_cast<char>(m_config.protocolMajor));
        out.append(static_cast<char>(m_config.firmwareMinor));
        out.append(static_cast<char>(m_config.firmwareMajor));
        return out;
    }
    case 0x80: {
        const QByteArray name = nameField(command, 2);
        const auto file = m_config.files.find(name);
        if (file == m_config.files.end()) {
            // A missing file still answers a handle byte of 0 and a size of 0, so the reply keeps
            // the same length as a success.
            QByteArray out = header(op, kFileNotFound);
            out.append(char(0));
            putLe32(out, 0);
            return out;
        }
        // Handles count up from 0 and wrap after 255 as a quint8. A wrapped handle that is still
        // open is replaced by the new file.
        const quint8 handle = m_nextHandle++;
        m_open[handle] = OpenFile{file->second, 0};
        // The atomic copy of the map's size lets openHandles be read from another thread without
        // touching the map.
        m_openCount = static_cast<int>(m_open.size());
        QByteArray out = header(op, kSuccess);
        out.append(static_cast<char>(handle));
        putLe32(out, static_cast<quint32>(file->second.size()));
        return out;
    }
    case 0x82: {
        const quint8 handle = at(command, 2);
        // The requested byte count is bytes 3 and 4, little-endian.
        const int wanted = at(command, 3) | (at(command, 4) << 8);
        const auto open = m_open.find(handle);
        if (open == m_open.end()) {
            QByteArray out = header(op, kHandleInvalid);
            out.append(static_cast<char>(handle));
            putLe16(out, 0);
            return out;
        }
        if (const quint8 failing = faults().readStatus; failing != 0) {
            QByteArray out = header(op, failing);
            out.append(static_cast<char>(handle));
            putLe16(out, 0);
            return out;
        }
        OpenFile& f = open->second;
        // Never reads past the end: with 100 bytes at position 90 and 16 wanted, n is 10 and the
        // status is end of file. Later reads return 0 bytes, still with end of file.
        const int n = std::min<int>(wanted, static_cast<int>(f.content.size()) - f.position);
        QByteArray out = header(op, n < wanted ? kEndOfFile : kSuccess);
        out.append(static_cast<char>(handle));
        putLe16(out, static_cast<quint32>(n));
        out.append(f.content.mid(f.position, n));
        f.position += n;
        return out;
    }
    case 0x84: {
        const quint8 handle = at(command, 2);
        // Closing an unknown handle answers invalid handle but still echoes the handle byte.
        const bool known = m_open.erase(handle) > 0;
        m_openCount = static_cast<int>(m_open.size());
        QByteArray out = header(op, known ? kSuccess : kHandleInvalid);
        out.append(static_cast<char>(handle));
        return out;
    }
    default: return header(op, kUnknownCommand);
    }
}
