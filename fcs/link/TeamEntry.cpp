#include "fcs/link/TeamEntry.h"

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

namespace {
// Status texts.
constexpr int kStrMatchOver = 2101;
constexpr int kStrMultiple = 2102;
constexpr int kStrAnnouncedFromSeveral = 2144;
constexpr int kStrAlsoAnnounced = 2145;
constexpr int kStrReservedName = 2103;
constexpr int kStrCantFind = 2104;
constexpr int kStrOffOrFirewalled = 2105;
constexpr int kStrDisabledStatus = 2106;
constexpr int kStrNotConnected = 2107;
constexpr int kStrNoConnection = 2108;
constexpr int kStrAttempting = 2109;
constexpr int kStrInspecting = 2110;
constexpr int kStrNoTeleop = 2111;
constexpr int kStrLostJoysticks = 2112;
constexpr int kStrNoProgram = 2113;
constexpr int kStrNxtBattery = 2114;
constexpr int kStrLow = 2115;
constexpr int kStrBad = 2116;
constexpr int kStrModuleBattery = 2117;
constexpr int kStrTervanaVersion = 2118;
constexpr int kStrDisabledNote = 2119;
constexpr int kStrSendFail = 258;
constexpr int kStrCannotStart = 2140;
constexpr int kStrNoAnswer = 2141;
constexpr int kStrNxtBatteryUnknown = 2142;
constexpr int kStrConnectFailed = 2143;

const QString kLineEnd = QStringLiteral("\r\n");
const QString kControlService = QStringLiteral("2901");

const Preferences& defaultPreferences()
{
    static const Preferences prefs;
    return prefs;
}

bool hasTeamPrefix(const QString& name)
{
    return name.startsWith(QLatin1String("NXT"), Qt::CaseInsensitive)
           || name.startsWith(QLatin1String("JRV"), Qt::CaseInsensitive);
}

QString volts(qint32 mv)
{
    return QString::asprintf("%.3f", mv / 1000.0);
}
}

TeamEntry::TeamEntry(const Clock& clock, LogSink& log, const Preferences& prefs, int pos,
                     bool fakeModuleMode)
    : position(pos), m_clock(clock), m_log(log), m_prefs(prefs), m_fakeModuleMode(fakeModuleMode),
      m_events(std::make_unique<QObject>()), m_handler(m_events.get(), this),
      m_http(std::make_shared<CurlHttpClient>())
{
    Reset();
}

TeamEntry::TeamEntry(const Clock& clock, LogSink& log, int pos)
    : TeamEntry(clock, log, defaultPreferences(), pos, false)
{
}

TeamEntry::~TeamEntry()
{
    m_httpWorker.Cancel();
    m_httpWorker.Join();
    m_link.Stop();
}

void TeamEntry::SetHttpClient(std::shared_ptr<HttpClient> client)
{
    m_http = std::move(client);
}

qint32 TeamEntry::now() const
{
    return m_clock.nowMs();
}

// ---------------------------------------------------------------- names and state

void TeamEntry::Reset()
{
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
    nextConnectTry = now();
    lastPoll = now() - 10000;
    flags = 0;
    autoConnect = true;
    joystickLost = connectedAtTeleopStart = matchOver = false;
    statsState = 0;
    messagesSent = lostJoysticks = receivedDuringMatch = lostDuringMatch = reconnects = 0;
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
    flags |= RESET_REQUESTED;
    Update();
}

void TeamEntry::AssignModule(int index)
{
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
    return moduleName.compare(QLatin1String("NXT"), Qt::CaseInsensitive) == 0
           || moduleName.compare(QLatin1String("NXTNXT"), Qt::CaseInsensitive) == 0;
}

QString TeamEntry::GetTeamName() const
{
    return hasTeamPrefix(moduleName) ? moduleName.mid(3) : moduleName;
}

void TeamEntry::SetModuleName(const QString& name)
{
    moduleName = name;
    SetTeamNumber(GetTeamName());
}

void TeamEntry::SetTeamNumber(const QString& text)
{
    m_teamNumber = TeamNumber::Checked(text);
}

void TeamEntry::Connect(bool force)
{
    m_log.LogTick(position, QStringLiteral("Connect"));
    if (IsReservedName())
        return;
    flags |= force ? WANT_EXCLUSIVE_FORCE : WANT_EXCLUSIVE;
    Update();
}

int TeamEntry::GetLinkState() const
{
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
    if (!on)
        batteryLevel = 3;
}

int TeamEntry::EvaluateStatus(QString& text, bool inMatch, MatchPhase phase)
{
    const QString team = GetTeamName();
    auto withTeam = [&](int id) { return FormatMessage(id, {team, moduleAddress}); };

    if (moduleName.isEmpty()) {
        text.clear();
        return 0;
    }
    if (matchOver) {
        text = Str(kStrMatchOver);
        return 1;
    }
    if (!connected) {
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
    if (!inMatch && (flags & (WANT_FIRMWARE | WANT_CONFIG_FILE))) {
        text = withTeam(kStrInspecting);
        return 0;
    }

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
    text += kLineEnd + FormatMessage(kStrModuleBattery, {volts(moduleBatteryMv)});
    if (moduleBatteryMv < 11000) {
        moduleLevel = moduleBatteryMv < 9000 ? 1 : 2;
        text += Str(moduleLevel == 1 ? kStrBad : kStrLow);
    }
    lower(moduleLevel);
    level = std::min(level, moduleLevel);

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

    batteryLevel = batteryLatch ? std::min(batteryLevel, level) : level;
    return severity;
}

// ---------------------------------------------------------------- match figures

void TeamEntry::BeginMatchStats()
{
    statsState = 1;
    messagesSent = lostJoysticks = receivedDuringMatch = lostDuringMatch = reconnects = 0;
    reconnectTries = 0;
    repliesThisMatch = 0;
    autonomousProgram = currentProgram;
    notes.clear();
    startNxtMv = endNxtMv = nxtBatteryMv;
    startModuleMv = endModuleMv = moduleBatteryMv;
    startTotal = endTotal = moduleInfo.messageTotal();
    for (size_t k = 0; k < 4; ++k)
        counterStart[k] = counterEnd[k] = moduleInfo.counters[k];
}

void TeamEntry::FinishMatchStats()
{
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
        return static_cast<qint32>(std::clamp<qint64>(v, std::numeric_limits<qint32>::min(),
                                                      std::numeric_limits<qint32>::max()));
    };
    receivedDuringMatch = bounded(qint64(endTotal) - startTotal);
    lostDuringMatch = bounded(qint64(messagesSent) + startTotal - endTotal);
    statsState = 0;
}

void TeamEntry::ReportMatchStats()
{
    if (matchLog)
        matchLog(*this);
}

// ---------------------------------------------------------------- module web pages

void TeamEntry::ScheduleRequest()
{
    // One request at a time; a cancelled one must have ended before the next.
    if (moduleAddress.isEmpty() || (flags & HTTP_BUSY) || m_httpWorker.running())
        return;
    auto url = [this](const QString& path) {
        return ModulePages::Url(moduleAddress, moduleHttpPort, path);
    };
    const QString password = m_prefs.password;
    if (flags & WANT_EXCLUSIVE)
        StartRequest(url(ModulePages::ExclusiveUsePath(password, false, m_fakeModuleMode)),
                     HttpRequest::Text, PageCode::kExclusive);
    else if (flags & WANT_RESULT)
        StartRequest(url(QLatin1String(ModulePages::kLastErrorPath)), HttpRequest::Text, PageCode::kResult);
    else if (flags & WANT_EXCLUSIVE_FORCE)
        StartRequest(url(ModulePages::ExclusiveUsePath(password, true, m_fakeModuleMode)),
                     HttpRequest::Text, PageCode::kExclusiveForce);
    else if (flags & WANT_RESULT_FORCE)
        StartRequest(url(QLatin1String(ModulePages::kLastErrorPath)), HttpRequest::Text,
                     PageCode::kResultForce);
    else if (flags & WANT_DEVICE_PAGE)
        StartRequest(url(QLatin1String(ModulePages::kDeviceInfoPath)), HttpRequest::Text,
                     PageCode::kDeviceInfo);
    else if (flags & WANT_PARTIAL_INFO)
        StartRequest(url(QLatin1String(ModulePages::kPartialInfoPath)), HttpRequest::Text,
                     PageCode::kPartialInfo);
    else if (flags & WANT_LOGO)
        StartRequest(url(QLatin1String(ModulePages::kLogoPath)), HttpRequest::Bytes, PageCode::kLogo);
}

void TeamEntry::StartRequest(const QString& url, HttpRequest::Transfer transfer, int code)
{
    HttpRequest request;
    request.url = url;
    request.transfer = transfer;
    const bool exclusive = code == PageCode::kExclusive;
    request.connectTimeoutMs = exclusive ? kExclusiveConnectMs : kPageConnectMs;
    request.connectRetries = exclusive ? 0 : kPageConnectRetries;
    request.localAddress = localAddress;

    PageResult record;
    record.code = code;
    record.position = position;
    record.epoch = m_httpEpoch;
    record.url = url;
    record.transfer = transfer;
    if (!m_httpWorker.Start(m_http, std::move(request), std::move(record), m_events.get(),
                            [this](const PageResult& done) { OnHttpDone(done); }))
        return;
    m_log.LogMessage(position, LogSink::ToModule, QString::asprintf("[Thread %p]", m_httpWorker.id()) + ModulePages::UrlForLog(url));
    flags |= HTTP_BUSY;
}

void TeamEntry::OnHttpDone(const PageResult& result)
{
    m_httpWorker.Join();
    if (result.epoch != m_httpEpoch) {
        // Started before a reset: nothing of it applies any more.
        Update();
        if (pageHandled)
            pageHandled(*this);
        return;
    }
    flags &= ~HTTP_BUSY;
    const bool ok = result.error == HttpError::kNone;
    if (HttpError::IsRetryable(result.error)) {
        if (now() - lastActivity > kSilentModuleMs)
            CloseLink();
        // A match-end reading that never comes must not hold the figures forever.
        if (result.code == PageCode::kPartialInfo && statsState == 2
            && ++m_finalReadingTimeouts >= kFinalReadingTries) {
            flags &= ~WANT_PARTIAL_INFO;
            m_finalReadingTimeouts = 0;
            TakeFinalReading();
            ReportMatchStats();
        }
        if (pageHandled)
            pageHandled(*this);
        return;
    }

    lastActivity = now();
    const int marker = ok ? LogSink::FromModule : LogSink::FromModuleOdd;
    if (result.code == PageCode::kLogo)
        m_log.LogDump(position, marker, result.bytes);
    else
        m_log.LogMessage(position, marker,
                         ok ? result.text
                            : QStringLiteral("Error %1: %2")
                                  .arg(result.error)
                                  .arg(QLatin1String(HttpError::Text(result.error))));
    if (result.error == HttpError::kInvalidUrl)
        moduleInfo.lastError = QStringLiteral("No page address can be made from the module address %1")
                                   .arg(moduleAddress);

    switch (result.code) {
    case PageCode::kLogo:
        flags &= ~WANT_LOGO;
        if (ok)
            SaveLogo(result.bytes);
        break;
    case PageCode::kExclusiveForce:
        flags &= ~WANT_EXCLUSIVE_FORCE;
        if (ok)
            flags |= WANT_RESULT_FORCE;
        break;
    case PageCode::kExclusive:
        flags &= ~WANT_EXCLUSIVE;
        if (ok)
            flags |= WANT_RESULT;
        break;
    case PageCode::kResult:
    case PageCode::kResultForce:
        flags &= ~(result.code == PageCode::kResult ? WANT_RESULT : WANT_RESULT_FORCE);
        if (ok && ParseExclusiveResult(result.text) == 1)
            ConnectLink();
        break;
    case PageCode::kDeviceInfo:
        flags &= ~WANT_DEVICE_PAGE;
        if (ok)
            ParseDevicePage(result.text);
        break;
    case PageCode::kPartialInfo:
        flags &= ~WANT_PARTIAL_INFO;
        m_finalReadingTimeouts = 0;
        if (ok) {
            ApplyPartialInfo(result.text);
        } else if (statsState == 2) {
            // The module will not say: the figures go with what is known.
            TakeFinalReading();
            ReportMatchStats();
        }
        break;
    default:
        break;
    }
    Update();
    if (pageHandled)
        pageHandled(*this);
}

int TeamEntry::ParseExclusiveResult(const QString& text)
{
    return ModulePages::ParseExclusiveResult(text, moduleInfo, heldByOther);
}

void TeamEntry::ParseDevicePage(const QString& text)
{
    flags &= ~WANT_DEVICE_PAGE;
    ModulePages::ParseDevicePage(text, moduleInfo);
    moduleBatteryMv = ParseVoltage(moduleInfo.batteryVoltage);
    usbMv = ParseVoltage(moduleInfo.usbVoltage);
}

void TeamEntry::ApplyPartialInfo(const QString& text)
{
    flags &= ~WANT_PARTIAL_INFO;
    ModulePages::ApplyPartialInfo(text, moduleInfo);
    moduleBatteryMv = ParseVoltage(moduleInfo.batteryVoltage);
    usbMv = ParseVoltage(moduleInfo.usbVoltage);
    if (statsState == 2) {
        TakeFinalReading();
        ReportMatchStats();
    }
}

qint32 TeamEntry::ParseVoltage(const QString& text)
{
    return ModulePages::ParseVoltage(text);
}

void TeamEntry::SaveLogo(const QByteArray& bytes)
{
    const LogoStore::Outcome outcome =
        LogoStore(logoFolders).Save(bytes, GetTeamNumber(), QDateTime::currentDateTime());
    useDefaultLogo = outcome.useDefaultLogo;
    logoWritten = outcome.logoWritten;
    logoOnTimer = outcome.logoOnTimer;
    logo = outcome.picture;
    if (!logo.isNull() && logoOnTimer && timerLogoStored)
        timerLogoStored(*this);
    flags &= ~WANT_LOGO;
    displayDirty = true;
}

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
        if (statsState == 1)
            ++lostJoysticks; // the robot did not get this tick's message
        return;
    }
    // A message the network has not even taken from the last one, or one
    // behind data it keeps retransmitting, would only arrive late, in a burst
    // with the others: the robot gets the tick's message after the link is back.
    const bool stalled = m_link.endpoint.IsStalled();
    if (stalled || m_link.endpoint.UnsentBytes() >= kControlMessageSize) {
        if (statsState == 1)
            ++lostJoysticks;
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
    const bool replyWanted = m_prefs.joystickReplyRequired != 0;
    control[0] = replyWanted ? 0x00 : 0x80;
    if (SendCommand(control.data(), kControlMessageSize, replyWanted ? RC_CONTROL : RC_NONE) == 0)
        ++messagesSent;
    else if (statsState == 1)
        ++lostJoysticks;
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

// ---------------------------------------------------------------- link events

void TeamEntry::onLinkReady(quint32 connection)
{
    if (connection != m_connection)
        return;
    everConnected = true;
    OnLinkEvent(RC_CONNECTED, 0);
}

void TeamEntry::onLinkData(quint32 connection, const QByteArray& bytes)
{
    if (connection != m_connection)
        return;
    QByteArrayView rest(bytes);
    while (!rest.isEmpty()) {
        if (!m_replies.waiting()) {
            m_log.LogDump(position, LogSink::FromBrickOdd, rest);
            return;
        }
        const ReplyAssembler::Result result = m_replies.Feed(rest, reply);
        if (result.discarded > 0)
            m_log.LogDump(position, LogSink::FromBrickOdd, rest.last(result.discarded));
        rest = rest.sliced(result.consumed + result.discarded);
        if (!result.complete)
            return;
        OnLinkEvent(result.code, result.length);
        if (connection != m_connection)
            return; // the reply closed the link
    }
}

void TeamEntry::onLinkLost(quint32 connection)
{
    if (connection != m_connection)
        return;
    NoteDrop();
    OnLinkEvent(RC_DISCONNECTED, 0);
    connected = false;
}

void TeamEntry::onLinkFailed(quint32 connection, int error)
{
    if (connection != m_connection)
        return;
    if (error != 0 && !isSocketOpen())
        m_log.LogEvent(position, FormatMessage(kStrConnectFailed,
                                               {moduleAddress, QString::fromLocal8Bit(std::strerror(error))}));
    connected = false;
    if (error == 0)
        everConnected = true;
}

void TeamEntry::onLinkEnded(quint32 connection)
{
    if (connection != m_connection)
        return;
    connected = false;
}

QString TeamEntry::CleanProgramName(const QString& name)
{
    QString clean;
    clean.reserve(name.size());
    for (const QChar c : name)
        if (!c.isNull() && c.category() != QChar::Other_Control)
            clean += c;
    return clean.trimmed();
}
