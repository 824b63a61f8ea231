#include "fcs/link/TeamEntry.h"

#include "fcs/link/TeamEntryTexts.h"
#include "fcs/app/LogSink.h"
#include "fcs/app/Preferences.h"
#include "fcs/link/LogoStore.h"
#include "fcs/link/ModuleDirectory.h"
#include "fcs/link/ModulePages.h"
#include "fcs/resources/StringTable.h"
#include "platform/Clock.h"
#include "platform/CurlHttpClient.h"
#include "platform/TeamNumber.h"
#include "platform/Text8.h"

#include <QObject>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <sys/socket.h>

using namespace NxtProtocol;
using namespace TeamEntryTexts;

// ---------------------------------------------------------------- control link

void TeamEntry::ConnectLink()
{
    m_log.LogTick(position, QStringLiteral("Connect TCP"));
    if (connected || isSocketOpen())
        return;
    connected = true;
    displayDirty = true;
    m_link.Stop(); // joins a watch thread that ended on its own
    m_handler.setConnection(++m_connection);
    m_replies.Clear();
    m_link.SetHandler(&m_handler);
    // A closed control link must not deliver what it still had queued.
    m_link.endpoint.SetAbortiveClose(true);
    if (!m_link.Start(localAddress, moduleAddress, kControlService, QString(), AF_INET, SOCK_STREAM,
                      0))
        connected = false;
}

void TeamEntry::CloseLink()
{
    if (statsState == 2) {
        statsState = 0;
        ReportMatchStats();
    }
    m_log.LogEvent(position, QStringLiteral("Close Connection"));
    ++m_connection; // events still queued for this connection are dropped
    m_link.Stop();
    m_replies.Clear();
    m_readingConfig = false;
    m_stalledSince = -1;
    connected = false;
}

void TeamEntry::QueueControlMessage(const JoystickState* driver1, const JoystickState* driver2,
                                    int autonomousFlag, int stopFlag)
{
    // This tick's message replaces whatever an earlier period still owed.
    stopOwed = false;
    if (flags & STOP_BURST) {
        // A stop in progress is not overridden by a tick that would let the robot run.
        driver1 = driver2 = nullptr;
        stopFlag = 1;
    }
    WriteControlFrame(control, autonomousFlag, stopFlag);
    controlDriven = stopFlag == 0 && (driver1 || driver2);
    if (driver1 && driver1->status == JS_NOT_READ) {
        ++lostJoysticks;
        joystickLost = true;
        WriteDriverBlock(control.data() + 7, nullptr);
    } else {
        WriteDriverBlock(control.data() + 7, driver1);
        if (driver1)
            joystickLost = false;
    }
    if (driver2 && driver2->status == JS_NOT_READ) {
        ++lostJoysticks;
        joystickLost = true;
        WriteDriverBlock(control.data() + 14, nullptr);
    } else {
        WriteDriverBlock(control.data() + 14, driver2);
    }

    if (m_fakeModuleMode) {
        flags |= WANT_BATTERY | WANT_LOGO;
    } else if (now() - lastPoll > kPollIntervalMs) {
        lastPoll = now();
        flags |= WANT_BATTERY | WANT_PARTIAL_INFO;
    }
    // Written in this tick, whatever replies are outstanding: queries run
    // beside the stream, never in front of it.
    WriteControl();
    if (flags & STOP_BURST) {
        lastStopSend = now();
        ++stopBurstSent;
    }
    Update();
}

void TeamEntry::WriteControl()
{
    if (!connected || !isSocketOpen()) {
        ++lostDuringMatch; // the robot did not get this tick's message
        return;
    }
    // A message behind data the network keeps retransmitting, or behind a
    // long queue, would only arrive late, in a burst with the others: the
    // robot gets the tick's message after the link is back (ControlHold.h).
    const SendFigures figures = m_link.endpoint.Figures();
    const bool stalled = ControlHold::stalled(figures);
    if (stalled || ControlHold::hold(figures, kControlMessageSize, m_output.period())) {
        ++lostDuringMatch;
        if (!stalled)
            return;
        if (m_stalledSince < 0) {
            m_stalledSince = now();
            m_log.LogEvent(position, QStringLiteral("Link stalled: control messages held"));
        } else if (now() - m_stalledSince >= kStalledLinkMs) {
            // Closed abortively: what it still holds never reaches the robot.
            m_log.LogEvent(position, QStringLiteral("Link stalled: closed"));
            NoteDrop();
            CloseLink();
        }
        return;
    }
    m_stalledSince = -1;
    // Replies come back in the order asked; a stream on another thread cannot
    // keep that order with the queries, so its messages ask for none.
    const bool replyWanted = m_prefs.joystickReplyRequired != 0 && (!planHandOver || planWriteNow);
    control[0] = replyWanted ? 0x00 : 0x80;
    const int result = planHandOver ? SendPlan(replyWanted)
                                    : SendCommand(control.data(), kControlMessageSize, replyWanted ? RC_CONTROL : RC_NONE);
    // A plan handed to the stream's own thread (2) is counted by the stream.
    if (result == 0) {
        ++messagesSent;
        if (replyWanted)
            ++repliesAsked;
    } else if (result != 2) {
        ++lostDuringMatch;
    }
}

int TeamEntry::SendPlan(bool replyWanted)
{
    ControlPlan plan;
    std::copy(control.begin(), control.end(), plan.go.begin());
    std::array<quint8, kControlMessageSize> stop = control;
    stop[6] = 1;
    WriteDriverBlock(stop.data() + 7, nullptr);
    WriteDriverBlock(stop.data() + 14, nullptr);
    std::copy(stop.begin(), stop.end(), plan.stop.begin());
    plan.length = kControlMessageSize;
    plan.composedAtNs = MonotonicNowNs();
    plan.moveUntilNs = control[6] == 0 ? plan.composedAtNs + qint64(moveUntilMs - now()) * 1'000'000 : 0;
    plan.start = planStart;
    plan.driven = controlDriven && control[6] == 0;
    planHandOver(plan);
    ++plansHandedOver;
    const QByteArrayView view(control.data(), kControlMessageSize);
    if (!planWriteNow) {
        m_log.LogDump(position, LogSink::ToBrick, view);
        return 2;
    }
    expected = (position << 16) | RC_CONTROL;
    switch (planWriteNow()) {
    case ControlOutput::Written::Sent:
        m_log.LogDump(position, LogSink::ToBrick, view);
        if (replyWanted)
            m_replies.Expect(RC_CONTROL, now());
        return 0;
    case ControlOutput::Written::Failed: {
        // As a failed send of any other command: the stream is out of step with the brick.
        const QString text = FormatMessage(kStrSendFail, {errno});
        NoteDrop();
        CloseLink();
        m_log.LogDump(position, LogSink::ToBrickOdd, view);
        m_log.LogEvent(position, text);
        return 1;
    }
    case ControlOutput::Written::Down:
    case ControlOutput::Written::Held:
        break;
    }
    return -1;
}

void TeamEntry::OnStreamWriteFailed()
{
    if (!connected || !isSocketOpen())
        return;
    const QString text = FormatMessage(kStrSendFail, {EIO});
    NoteDrop();
    CloseLink();
    m_log.LogEvent(position, text);
}

bool TeamEntry::StopRobot(int autonomousFlag)
{
    savedAutonomous = static_cast<quint8>(autonomousFlag);
    if (currentProgram.isEmpty() || !connected || !isSocketOpen()) {
        // Sent when the link is back: a robot that returns must not run on.
        if (!connected || !isSocketOpen())
            stopOwed = true;
        return true;
    }
    if (!(flags & (STOP_BURST | WANT_STOP_PROGRAM))) {
        if (halted)
            notes += Str(kStrDisabledNote);
        flags |= STOP_BURST;
        lastStopSend = 0;
        stopBurstSent = 0;
        stopUntil = now() + kStopBurstMs;
        // Nothing is started once the robot is being stopped; the next
        // period's program gets attempts of its own.
        flags &= ~WANT_START_TELEOP;
        startAttempts = 0;
        startError = 0;
    }
    Update();
    return false;
}

bool TeamEntry::StopNow(int autonomousFlag)
{
    if (!connected || !isSocketOpen())
        return false;
    std::array<quint8, kControlMessageSize> stop{};
    WriteControlFrame(stop, autonomousFlag, 1);
    WriteDriverBlock(stop.data() + 7, nullptr);
    WriteDriverBlock(stop.data() + 14, nullptr);
    stop[0] = 0x80;
    QByteArray halt = StopProgram();
    halt[0] = static_cast<char>(0x80);
    // A reply still awaited belongs to a command that no longer matters.
    bool written = true;
    for (const QByteArrayView bytes :
         {QByteArrayView(stop.data(), kControlMessageSize), QByteArrayView(halt)}) {
        const int sent = m_link.endpoint.Write(reinterpret_cast<const quint8*>(bytes.data()),
                                               static_cast<int>(bytes.size()));
        m_log.LogDump(position, sent == bytes.size() ? LogSink::ToBrick : LogSink::ToBrickOdd, bytes);
        written = written && sent == bytes.size();
        // The stop is a control message of the match like any other.
        if (bytes.size() == kControlMessageSize)
            ++(sent == bytes.size() ? messagesSent : lostDuringMatch);
    }
    m_log.LogEvent(position, QStringLiteral("Robot Stopped"));
    return written;
}

bool TeamEntry::PrepareTeleop()
{
    if (moduleName.isEmpty() || currentProgram == teleopProgram)
        return true;
    if (teleopProgram.isEmpty())
        return false;
    if (!currentProgram.isEmpty())
        flags |= WANT_STOP_PROGRAM;
    // A brick that refused the program does not hold the match: the
    // remaining attempts run beside the period.
    if (startAttempts < kMaxStartAttempts)
        flags |= WANT_START_TELEOP;
    Update();
    return startError != 0 || startAttempts >= kMaxStartAttempts;
}

void TeamEntry::PollStatus()
{
    if (now() - lastPoll > kPollIntervalMs) {
        flags |= WANT_BATTERY | WANT_PROGRAM_NAME | WANT_PARTIAL_INFO;
        lastPoll = now();
    }
    Update();
}

void TeamEntry::Update()
{
    ServiceLink();
    ScheduleRequest();
    if ((flags & RESET_REQUESTED) && !(flags & (AWAITING_REPLY | HTTP_BUSY))) {
        // Cleared first: closing the link inside the reset comes back here.
        flags &= ~RESET_REQUESTED;
        ++moduleResets;
        Reset();
    }
}

void TeamEntry::ServiceLink()
{
    const qint32 t = now();
    if (m_replies.waiting() && t - m_replies.oldestSentAt() >= kReplyTimeoutMs) {
        m_log.LogEvent(position, QStringLiteral("Timeout TCP Request"));
        NoteDrop();
        CloseLink();
        flags &= ~AWAITING_REPLY;
    }
    if (flags & STOP_BURST) {
        if (stopBurstSent < kStopBurstMessages || t <= stopUntil) {
            if (stopBurstSent == 0 || t - lastStopSend >= kStopBurstSpacingMs) {
                QueueControlMessage(nullptr, nullptr, savedAutonomous, 1);
                if (!connected)
                    flags &= ~STOP_BURST; // nothing more can be written
            }
            return;
        }
        flags &= ~STOP_BURST;
        flags |= WANT_STOP_PROGRAM;
    }
    // One query at a time; the control stream never waits for its reply.
    if (flags & AWAITING_REPLY)
        return;
    if (fileHandle != 255 && !m_readingConfig) {
        // A handle left open by a read that failed or a link that dropped.
        SendCommand(Close(fileHandle), RC_CONFIG_CLOSE);
        return;
    }
    if (flags & WANT_PROGRAM_NAME) {
        SendCommand(GetCurrentProgramName(), RC_PROGRAM_NAME);
        return;
    }
    if (flags & WANT_STOP_PROGRAM) {
        if (!currentProgram.isEmpty()) {
            SendCommand(StopProgram(), RC_STOP_PROGRAM);
            return;
        }
        flags &= ~WANT_STOP_PROGRAM;
    }
    if (flags & WANT_START_TELEOP) {
        if (teleopProgram == currentProgram) {
            flags &= ~WANT_START_TELEOP;
        } else if (startAttempts >= kMaxStartAttempts) {
            flags &= ~WANT_START_TELEOP;
            m_log.LogEvent(position,
                           QStringLiteral("Start program %1 given up after %2 attempts: %3")
                               .arg(teleopProgram)
                               .arg(startAttempts)
                               .arg(startError != 0 ? NxtProtocol::StatusText(startError)
                                                    : QStringLiteral("%1 runs").arg(currentProgram)));
        } else if (startAttempts == 0 || t - nextStartTry >= 0) {
            if (SendCommand(StartProgram(teleopProgram), RC_START_PROGRAM) == 0) {
                ++startAttempts;
                nextStartTry = t + kStartRetryMs;
            }
            return;
        }
    }
    if (flags & WANT_DEVICE_INFO)
        SendCommand(GetDeviceInfo(), RC_DEVICE_INFO);
    else if (flags & WANT_FIRMWARE)
        SendCommand(GetFirmwareVersion(), RC_FIRMWARE);
    else if (flags & WANT_CONFIG_FILE)
        SendCommand(OpenRead(), RC_CONFIG_OPEN);
    else if (flags & WANT_BATTERY)
        SendCommand(NxtProtocol::GetBatteryLevel(), RC_BATTERY);
}

void TeamEntry::NoteDrop()
{
    if (statsState == 1 && connected && isSocketOpen())
        ++reconnects;
}

int TeamEntry::SendCommand(const QByteArray& bytes, int code)
{
    return SendCommand(reinterpret_cast<const quint8*>(bytes.constData()),
                       static_cast<int>(bytes.size()), code);
}

int TeamEntry::SendCommand(const quint8* bytes, int length, int code)
{
    expected = (position << 16) | code;
    if (!connected || !isSocketOpen())
        return -1;
    const QByteArrayView view(bytes, length);
    const int sent = m_link.endpoint.Write(bytes, length);
    if (sent != length) {
        // A short write leaves the stream out of step with the brick: as bad as none.
        const int error = sent < 0 ? errno : EAGAIN;
        const QString text = FormatMessage(kStrSendFail, {error});
        NoteDrop();
        CloseLink();
        m_log.LogDump(position, LogSink::ToBrickOdd, view);
        m_log.LogEvent(position, text);
        return 1;
    }
    m_log.LogDump(position, LogSink::ToBrick, view);
    if ((bytes[0] & 0x80) == 0) {
        m_replies.Expect(code, now());
        // A control message's reply holds nothing back; a query's holds the next query.
        if (code != RC_CONTROL) {
            flags |= AWAITING_REPLY;
            sentAt = now();
        }
    }
    return 0;
}

void TeamEntry::ReadNextChunk()
{
    if (bytesLeft <= 0) {
        flags &= ~WANT_CONFIG_FILE;
        m_readingConfig = false;
        SendCommand(Close(fileHandle), RC_CONFIG_CLOSE);
    } else {
        SendCommand(Read(fileHandle, static_cast<quint16>(std::min(bytesLeft, kMaxReadChunk))),
                    RC_CONFIG_READ);
    }
}

void TeamEntry::OnLinkEvent(int code, int count)
{
    lastActivity = now();
    if (code == RC_CONNECTED) {
        dropped = false;
        startAttempts = 0;
        startError = 0;
        if (stopOwed && !currentProgram.isEmpty()) {
            // Back after its period ended or it was stopped: stopped it stays.
            flags |= STOP_BURST;
            stopBurstSent = 0;
            stopUntil = now() + kStopBurstMs;
        }
        if (!m_fakeModuleMode)
            flags |= WANT_DEVICE_INFO | WANT_FIRMWARE | WANT_BATTERY | WANT_CONFIG_FILE;
        flags |= WANT_DEVICE_PAGE | WANT_LOGO;
        moduleInfo.exclusiveReply.clear();
        heldByOther = false;
        lastReply = now();
        return;
    }
    if (code == RC_DISCONNECTED) {
        flags = 0;
        dropped = true;
        m_replies.Clear();
        m_readingConfig = false;
        m_link.Stop();
        return;
    }

    lastReply = now();
    if (flags & AWAITING_REPLY) {
        roundTripMs = lastReply - sentAt;
        ++repliesThisMatch;
    }
    count = std::clamp(count, 0, kReplySize);
    m_log.LogDump(position, LogSink::FromBrick,
                  QByteArrayView(reinterpret_cast<const char*>(reply.data()), count));
    flags &= ~AWAITING_REPLY;
    const quint8 status = reply[2];
    switch (code) {
    case RC_CONFIG_OPEN:
        if (status != 0) {
            flags &= ~WANT_CONFIG_FILE;
            break;
        }
        teleopProgram.clear();
        fileHandle = reply[3];
        m_readingConfig = true;
        bytesLeft = static_cast<qint32>(le32(reply.data() + 4));
        if (bytesLeft < 0 || bytesLeft > kMaxConfigFileSize)
            bytesLeft = 0; // not a program name: close it unread
        ReadNextChunk();
        break;
    case RC_CONFIG_READ: {
        if (status != 0 && status != kStatusEndOfFile) {
            // A failed read still holds its handle: closed now, the name left unread.
            m_log.LogEvent(position, QStringLiteral("Read of %1 failed: %2")
                                         .arg(QLatin1String(kConfigFileName), StatusText(status)));
            teleopProgram.clear();
            bytesLeft = 0;
            ReadNextChunk();
            break;
        }
        int n = le16(reply.data() + 4);
        n = std::min({n, std::max(count - 6, 0), bytesLeft});
        teleopProgram += Text8::decode(
            QByteArrayView(reinterpret_cast<const char*>(reply.data() + 6), n));
        // A read that brings nothing ends the file: asking again would bring nothing again.
        bytesLeft = n == 0 || status == kStatusEndOfFile ? 0 : bytesLeft - n;
        if (bytesLeft == 0)
            teleopProgram = CleanProgramName(teleopProgram);
        ReadNextChunk();
        break;
    }
    case RC_BATTERY:
        nxtBatteryMv = le16(reply.data() + 3);
        flags &= ~WANT_BATTERY;
        break;
    case RC_PROGRAM_NAME:
        flags &= ~WANT_PROGRAM_NAME;
        if (status == 0) {
            const auto* name = reinterpret_cast<const char*>(reply.data() + 3);
            const size_t field = static_cast<size_t>(std::clamp(count - 3, 0, 20));
            currentProgram = CleanProgramName(
                Text8::decode(QByteArrayView(name, static_cast<qsizetype>(strnlen(name, field)))));
        } else {
            currentProgram.clear();
        }
        break;
    case RC_CONFIG_CLOSE:
        // Closed, or unknown to the brick: either way no longer ours to close.
        fileHandle = 255;
        break;
    case RC_DEVICE_INFO:
        flags &= ~WANT_DEVICE_INFO;
        std::memcpy(btAddress.data(), reply.data() + 18, btAddress.size());
        btSignal = le32(reply.data() + 25);
        freeFlash = le32(reply.data() + 29);
        break;
    case RC_CONTROL:
        flags &= ~CONTROL_PENDING;
        ++repliesReceived;
        break;
    case RC_FIRMWARE:
        flags &= ~WANT_FIRMWARE;
        protocolMinor = reply[3];
        protocolMajor = reply[4];
        firmwareMinor = reply[5];
        firmwareMajor = reply[6];
        break;
    case RC_START_PROGRAM:
        startError = status;
        if (status != 0 && startAttempts == 1) // the attempts that follow are in the dumps
            m_log.LogEvent(position, FormatMessage(kStrCannotStart, {teleopProgram, StatusText(status)}));
        flags |= WANT_PROGRAM_NAME;
        break;
    case RC_STOP_PROGRAM:
        flags |= WANT_PROGRAM_NAME;
        break;
    default:
        break;
    }
    Update();
}
