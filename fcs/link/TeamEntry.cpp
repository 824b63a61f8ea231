/*
 * Holds one team position: the module assigned to it, its connection flags, the brick's and
 * module's readings, and the figures for a match. The constructor ends in Reset, which closes the
 * link and sets every field to its starting value; Reset is also how one module's state is dropped
 * before another is taken. Connect and RequestReset only set a request bit in flags and then call
 * Update. EvaluateStatus turns the state into status text and a severity, from 0 to 3. Match
 * figures go BeginMatchStats, then FinishMatchStats, then either ReportMatchStats at once or
 * TakeFinalReading once a fresh reading is asked for.
 */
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

TeamEntry::TeamEntry(const Clock& clock, LogSink& log, const Preferences& prefs, int pos,
                     bool fakeModuleMode)
    : position(pos), m_clock(clock), m_log(log), m_prefs(prefs), m_fakeModuleMode(fakeModuleMode),
      m_events(std::make_unique<QObject>()), m_handler(m_events.get(), this),
      m_http(std::make_shared<CurlHttpClient>())
{
    // Running Reset here gives a new entry exactly the values a later Reset gives.
    Reset();
}

TeamEntry::TeamEntry(const Clock& clock, LogSink& log, int pos)
    : TeamEntry(clock, log, defaultPreferences(), pos, false)
{
}

TeamEntry::~TeamEntry()
{
    // The worker is told to stop and is then waited for, before the link is stopped.
    m_httpWorker.Cancel();
    m_httpWorker.Join();
    m_link.Stop();
}

void TeamEntry::SetHttpClient(std::shared_ptr<HttpClient> client)
{
    // Replaces the client used for later requests; ownership is shared with the caller.
    m_http = std::move(client);
}

qint32 TeamEntry::now() const
{
    // Times in this class are milliseconds from the injected clock.
    return m_clock.nowMs();
}

// ---------------------------------------------------------------- names and state

void TeamEntry::Reset()
{
    // The link is closed first, so no connection to the previous module outlives the clearing.
    CloseLink();
    discoveryIndex = -1;
    halted = false;
    moduleName.clear();
    m_teamNumber.clear();
    moduleAddress.clear();
    teleopProgram.clear();
    currentProgram.clear();
    localAddress.clear();
    nxtBatteryMv = moduleBatteryMv = usbMv = 0;
    btAddress.fill(0);
    btSignal = freeFlash = 0;
    protocolMajor = protocolMinor = firmwareMajor = firmwareMinor = 0;
    connected = false;
    everConnected = false;
    dropped = false;
    expected = -1;
    // A connect attempt is allowed at once.
    nextConnectTry = now();
    // lastPoll is set 10000 ms in the past, so it already reads as ten seconds old.
    lastPoll = now() - 10000;
    flags = 0;
    autoConnect = true;
    joystickLost = connectedAtTeleopStart = matchOver = false;
    statsState = 0;
    messagesSent = lostJoysticks = receivedDuringMatch = lostDuringMatch = reconnects = 0;
    repliesAsked = repliesReceived = 0;
    reconnectTries = 0;
    startNxtMv = startModuleMv = startTotal = endNxtMv = endModuleMv = endTotal = 0;
    counterEnd.fill(0);
    counterStart.fill(0);
    lastActivity = lastReply = 0;
    roundTripMs = -1;
    logoWritten = logoOnTimer = false;
    multipleMatches = displayDirty = false;
    clashAddresses.clear();
    chosenByOperator = false;
    batteryLatch = false;
    // 3 is the best battery level EvaluateStatus gives; 2 is low and 1 is bad.
    batteryLevel = 3;
    fileHandle = 255;
    bytesLeft = 0;
    stopBurstSent = 0;
    stopOwed = false;
    startAttempts = 0;
    nextStartTry = 0;
    startError = 0;
    // Whatever the previous module said, including its last error, belongs to it.
    moduleInfo = ModuleInfo();
    heldByOther = false;
    logo = QImage();
    // A page still on its way belongs to the previous module.
    ++m_httpEpoch;
    m_httpWorker.Cancel();
    m_finalReadingTimeouts = 0;
}

void TeamEntry::RequestReset()
{
    // The request is only recorded in flags; Update is run straight away to act on it.
    flags |= RESET_REQUESTED;
    Update();
}

void TeamEntry::AssignModule(int index)
{
    // discoveryIndex always changes, but the name and address are copied only when the directory's
    // lookup succeeds; otherwise the previous ones stay.
    multipleMatches = false;
    discoveryIndex = index;
    if (index >= 0 && directory) {
        QString name, address, detail;
        if (directory->Lookup(index, name, address, detail)) {
            moduleName = name;
            moduleAddress = address;
        }
    }
}

bool TeamEntry::IsReservedName() const
{
    // The comparison ignores case, so "nxt" and "NxtNxt" count as reserved as well.
    return moduleName.compare(QLatin1String("NXT"), Qt::CaseInsensitive) == 0
           || moduleName.compare(QLatin1String("NXTNXT"), Qt::CaseInsensitive) == 0;
}

QString TeamEntry::GetTeamName() const
{
    return teamNameOf(moduleName);
}

void TeamEntry::SetModuleName(const QString& name)
{
    moduleName = name;
    // The team number is always derived again from the new name.
    SetTeamNumber(GetTeamName());
}

void TeamEntry::SetTeamNumber(const QString& text)
{
    m_teamNumber = TeamNumber::Checked(text);
}

void TeamEntry::Connect(bool force)
{
    m_log.LogTick(position, QStringLiteral("Connect"));
    // A reserved name never requests a connection, although the attempt is still logged.
    if (IsReservedName())
        return;
    // force chooses WANT_EXCLUSIVE_FORCE instead of WANT_EXCLUSIVE; neither bit is cleared here.
    flags |= force ? WANT_EXCLUSIVE_FORCE : WANT_EXCLUSIVE;
    Update();
}

int TeamEntry::GetLinkState() const
{
    // 0 means connected; 2 means the directory's detail for the module starts with 'L'; 1 covers
    // every other case, including no directory or a failed lookup.
    if (connected)
        return 0;
    if (directory && discoveryIndex >= 0) {
        QString name, address, detail;
        if (directory->Lookup(discoveryIndex, name, address, detail)
            && detail.startsWith(QLatin1Char('L')))
            return 2;
    }
    return 1;
}

void TeamEntry::SetBatteryLatch(bool on)
{
    batteryLatch = on;
    // Turning the latch off forgets any level it held.
    if (!on)
        batteryLevel = 3;
}

int TeamEntry::EvaluateStatus(QString& text, bool inMatch, MatchPhase phase)
{
    const QString team = GetTeamName();
    auto withTeam = [&](int id) { return FormatMessage(id, {team, moduleAddress}); };

    // With no module name there is no text and the severity is 0; a finished match comes next and
    // overrides the connection state.
    if (moduleName.isEmpty()) {
        text.clear();
        return 0;
    }
    if (matchOver) {
        text = Str(kStrMatchOver);
        return 1;
    }
    if (!connected) {
        // Not connected: only the first true case in this chain is shown, with severity 1. With
        // clash addresses {A, B, C}, "A, B" and "C" are passed as two separate arguments.
        if (multipleMatches && clashAddresses.size() >= 2)
            text = FormatMessage(kStrAnnouncedFromSeveral,
                                 {team, clashAddresses.mid(0, clashAddresses.size() - 1).join(QStringLiteral(", ")),
                                  clashAddresses.back()});
        else if (multipleMatches)
            text = withTeam(kStrMultiple);
        else if (IsReservedName())
            text = Str(kStrReservedName);
        else if (moduleAddress.isEmpty())
            text = withTeam(kStrCantFind);
        else if (!moduleInfo.lastError.isEmpty())
            text = moduleInfo.lastError;
        else if (dropped)
            text = withTeam(kStrOffOrFirewalled);
        else if (halted)
            text = Str(kStrDisabledStatus);
        else
            text = withTeam(kStrNotConnected);
        return 1;
    }
    if (!isSocketOpen()) {
        if (everConnected)
            text = withTeam(kStrNoConnection);
        else if (dropped)
            text = withTeam(kStrOffOrFirewalled);
        else
            text = withTeam(kStrAttempting);
        return 1;
    }
    // Outside a match, while firmware or the config file is still wanted, only the inspecting text
    // is shown, with severity 0.
    if (!inMatch && (flags & (WANT_FIRMWARE | WANT_CONFIG_FILE))) {
        text = withTeam(kStrInspecting);
        return 0;
    }

    // Severity starts at 3 and lower only ever moves it down, while halted and a missing tele-op
    // program set it to 1 directly.
    int severity = 3;
    auto lower = [&severity](int n) { severity = std::min(severity, n); };
    text.clear();
    if (halted) {
        text += Str(kStrDisabledStatus) + kLineEnd;
        severity = 1;
    }
    if (!inMatch && teleopProgram.isEmpty()) {
        text += Str(kStrNoTeleop) + kLineEnd;
        severity = 1;
    }
    // Own address A with clashes {A, B} shows "B". With {B, C}, nothing is removed, so nothing is
    // shown.
    if (QStringList others = clashAddresses; others.removeAll(moduleAddress) && !others.isEmpty()) {
        text += FormatMessage(kStrAlsoAnnounced, {others.join(QStringLiteral(", "))}) + kLineEnd;
        lower(2);
    }
    if (joystickLost) {
        text += FormatMessage(kStrLostJoysticks, {lostJoysticks}) + kLineEnd;
        lower(1);
    }
    if (m_replies.waiting() && now() - m_replies.oldestSentAt() > kSilentBrickMs) {
        text += FormatMessage(kStrNoAnswer,
                              {QString::asprintf("%.1f", (now() - m_replies.oldestSentAt()) / 1000.0)})
                + kLineEnd;
        lower(1);
    }
    if (startError != 0 && currentProgram != teleopProgram) {
        text += FormatMessage(kStrCannotStart, {teleopProgram, NxtProtocol::StatusText(startError)})
                + kLineEnd;
        lower(1);
    }
    if (currentProgram.isEmpty()) {
        text += Str(kStrNoProgram) + kLineEnd;
        lower(!inMatch || phase == MatchPhase::AutonomousRunning ? 2 : 1);
    }

    int level = 3;
    // An out-of-range reading shows the unknown text and lowers severity to 2, but leaves the
    // battery level at 3. In range, 7200 mV gives LOW (2) and 6900 mV gives BAD (1).
    if (nxtBatteryMv < kMinBatteryMv || nxtBatteryMv > kMaxBatteryMv) {
        // No brick battery reads like this: a missing or garbled reading.
        text += Str(kStrNxtBatteryUnknown);
        lower(2);
    } else {
        text += FormatMessage(kStrNxtBattery, {volts(nxtBatteryMv)});
        if (nxtBatteryMv < 7500) {
            level = nxtBatteryMv < 7000 ? 1 : 2;
            text += Str(level == 1 ? kStrBad : kStrLow);
        }
        lower(level);
    }

    int moduleLevel = 3;
    // The module reading gets no range check: under 11000 mV it is LOW and under 9000 mV it is
    // BAD, so a reading of 0 shows BAD.
    text += kLineEnd + FormatMessage(kStrModuleBattery, {volts(moduleBatteryMv)});
    if (moduleBatteryMv < 11000) {
        moduleLevel = moduleBatteryMv < 9000 ? 1 : 2;
        text += Str(moduleLevel == 1 ? kStrBad : kStrLow);
    }
    lower(moduleLevel);
    level = std::min(level, moduleLevel);

    // Major is compared first, then minor: a minimum of 2.5 treats module 2.3 as old and module
    // 3.0 as not.
    const bool oldModule = moduleInfo.versionMajor < m_prefs.minModuleMajor
                           || (moduleInfo.versionMajor == m_prefs.minModuleMajor
                               && moduleInfo.versionMinor < m_prefs.minModuleMinor);
    if (oldModule) {
        text += kLineEnd
                + FormatMessage(kStrTervanaVersion,
                                {QString::asprintf("%01d.%02d", moduleInfo.versionMajor,
                                                   moduleInfo.versionMinor)});
        lower(2);
    }

    // While latched, batteryLevel can only fall. For example, a 2 followed by a 3 stays 2 until
    // SetBatteryLatch(false).
    batteryLevel = batteryLatch ? std::min(batteryLevel, level) : level;
    return severity;
}

// ---------------------------------------------------------------- match figures

void TeamEntry::BeginMatchStats()
{
    statsState = 1;
    messagesSent = lostJoysticks = receivedDuringMatch = lostDuringMatch = reconnects = 0;
    repliesAsked = repliesReceived = 0;
    reconnectTries = 0;
    repliesThisMatch = 0;
    // Whatever program runs when the match starts is recorded as the autonomous program.
    autonomousProgram = currentProgram;
    notes.clear();
    // Start and end figures are set equal, so every difference is 0 if no final reading is ever
    // taken.
    startNxtMv = endNxtMv = nxtBatteryMv;
    startModuleMv = endModuleMv = moduleBatteryMv;
    startTotal = endTotal = moduleInfo.messageTotal();
    for (size_t k = 0; k < 4; ++k)
        counterStart[k] = counterEnd[k] = moduleInfo.counters[k];
}

void TeamEntry::FinishMatchStats()
{
    // With a live link a fresh reading is asked for, state 2 is set, and the report waits.
    // Otherwise the state ends and the report is made at once from the figures already held.
    if (connected && isSocketOpen()) {
        flags |= WANT_PARTIAL_INFO;
        statsState = 2;
        Update();
        return;
    }
    statsState = 0;
    ReportMatchStats();
}

void TeamEntry::TakeFinalReading()
{
    endNxtMv = nxtBatteryMv;
    endModuleMv = moduleBatteryMv;
    endTotal = moduleInfo.messageTotal();
    for (size_t k = 0; k < 4; ++k)
        counterEnd[k] = moduleInfo.counters[k];
    // Module counters are what its pages said: keep the differences defined.
    auto bounded = [](qint64 v) {
        // The difference is taken in 64 bits and clamped to the qint32 range; a count that went
        // backwards gives a negative value instead of overflowing.
        return static_cast<qint32>(std::clamp<qint64>(v, std::numeric_limits<qint32>::min(),
                                                      std::numeric_limits<qint32>::max()));
    };
    receivedDuringMatch = bounded(qint64(endTotal) - startTotal);
    // lostDuringMatch is counted as the messages are due, never derived from
    // the module's count: a page read a moment early or late would make it
    // negative, or count as lost what the robot got.
    statsState = 0;
}

void TeamEntry::ReportMatchStats()
{
    // With no callback set, nothing is reported.
    if (matchLog)
        matchLog(*this);
}
