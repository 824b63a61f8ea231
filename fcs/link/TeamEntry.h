#pragma once

#include "fcs/app/MatchTypes.h"
#include "fcs/core/ControlPlan.h"
#include "fcs/joystick/JoystickState.h"
#include "fcs/link/ControlLinkHandler.h"
#include "fcs/link/EndpointControlOutput.h"
#include "fcs/link/ModuleInfo.h"
#include "fcs/link/NxtProtocol.h"
#include "fcs/link/PageWorker.h"
#include "fcs/link/ReplyAssembler.h"
#include "fcs/link/LogoStore.h"
#include "fcs/link/TeamLogoFolders.h"
#include "fcs/link/SocketClientImpl.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <array>
#include <functional>
#include <memory>

class Clock;
class HttpClient;
class LogSink;
class ModuleDirectory;
class QObject;
struct Preferences;

// One team position: the robot bound to it, the control link to its module,
// what is known of module and brick, the status text and the match figures.
// Everything runs on the UI thread; the link's watch thread reaches the entry
// only through queued calls. The robot-facing operations are virtual so that
// the match clock can be tested against scripted positions.
class TeamEntry {
public:
    static constexpr int kReplyTimeoutMs = 2000;
    static constexpr int kPollIntervalMs = 5000;
    static constexpr int kStopBurstMs = 100;
    static constexpr int kStopBurstSpacingMs = 33;
    // A stop burst is complete after this many stop messages went on the
    // wire and kStopBurstMs passed, however long the replies take.
    static constexpr int kStopBurstMessages = 3;
    // Start attempts of the tele-operated program per period, and their spacing.
    static constexpr int kMaxStartAttempts = 5;
    static constexpr int kStartRetryMs = 1000;
    // A robot owing a reply for longer than this says so in its status.
    static constexpr int kSilentBrickMs = 1000;
    // A link whose data has gone unacknowledged this long is given up.
    static constexpr int kStalledLinkMs = 2000;
    // Brick battery readings outside this range are not believed.
    static constexpr qint32 kMinBatteryMv = 3000;
    static constexpr qint32 kMaxBatteryMv = 12000;
    // A "JRVConfig.txt" that claims more than this is not a program name.
    static constexpr qint32 kMaxConfigFileSize = 4096;
    // Module pages: connect time-outs, and how long a time-out may go
    // without any other sign of the module before the link is closed.
    static constexpr int kExclusiveConnectMs = 1500;
    static constexpr int kPageConnectMs = 2000;
    static constexpr int kPageConnectRetries = 3;
    static constexpr int kSilentModuleMs = 5000;
    // Time-outs of the match-end reading before the figures go without it.
    static constexpr int kFinalReadingTries = 3;

    TeamEntry(const Clock& clock, LogSink& log, const Preferences& prefs, int position,
              bool fakeModuleMode = false);
    // With the default preferences (scripted positions in tests).
    TeamEntry(const Clock& clock, LogSink& log, int position);
    virtual ~TeamEntry();
    TeamEntry(const TeamEntry&) = delete;
    TeamEntry& operator=(const TeamEntry&) = delete;

    // Names, binding and status
    virtual void Reset();
    virtual void RequestReset();
    virtual void AssignModule(int discoveryIndex);
    // The position's team as the team box or the schedule names it. Its team
    // number is taken from this name alone: a module bound later renames the
    // position (its announced name is shown) but never names a file.
    void SetModuleName(const QString& name);
    // The team number alone (the team box after a module was chosen); text
    // that is not a team number leaves the position without one.
    void SetTeamNumber(const QString& text);
    bool IsReservedName() const;
    QString GetTeamName() const;
    // The digits that name the team's logo files; empty when the position's
    // team name is not a team number.
    QString GetTeamNumber() const { return m_teamNumber; }
    virtual void Connect(bool force);
    virtual int EvaluateStatus(QString& text, bool inMatch, MatchPhase phase);
    virtual int GetLinkState() const;
    int GetBatteryLevel() const { return batteryLevel; }
    void SetBatteryLatch(bool on);
    virtual void BeginMatchStats();
    virtual void FinishMatchStats();
    // The end-of-match values of the figures, from what is known now.
    void TakeFinalReading();

    // Control channel
    void ConnectLink();
    virtual void CloseLink();
    virtual void QueueControlMessage(const JoystickState* driver1, const JoystickState* driver2,
                                     int autonomousFlag, int stopFlag);
    virtual bool StopRobot(int autonomousFlag);
    // At once, without waiting for a reply or a tick: a control message with
    // the stop flag and a stop-program command, neither asking for an answer.
    // For a program that is about to end; false when no link is open.
    bool StopNow(int autonomousFlag);
    virtual bool PrepareTeleop();
    virtual void PollStatus();
    void Update();
    void ServiceLink();
    // A connection event or a reply of count bytes, already in reply.
    void OnLinkEvent(int code, int count);

    // Module web pages (all on the UI thread).
    // Starts a page request on the entry's worker thread.
    void StartRequest(const QString& url, HttpRequest::Transfer transfer, int code);
    // A finished page request, as the worker hands it back.
    void OnHttpDone(const PageResult& result);
    int ParseExclusiveResult(const QString& text);
    void ParseDevicePage(const QString& text);
    void ApplyPartialInfo(const QString& text);
    // The logo the module served: handed to logoFetched when set, else stored here.
    void SaveLogo(const QByteArray& bytes);
    // The position's logo as the store left it.
    void TakeStoredLogo(const StoredLogo& stored);
    static qint32 ParseVoltage(const QString& text);
    // The client that fetches the pages (libcurl unless a test hands in another).
    void SetHttpClient(std::shared_ptr<HttpClient> client);
    bool isHttpWorkerRunning() const { return m_httpWorker.running(); }

    // A program name as the brick gave it, without surrounding blanks, line
    // ends or other control characters.
    static QString CleanProgramName(const QString& name);

    bool isSocketOpen() const { return m_link.endpoint.isOpen(); }

    // The control stream, when the main window runs one: each control message
    // is handed over as a plan. With writeNow the plan is written at once on
    // this thread (the synchronous mode); without it the stream's own thread
    // writes it on its ticks and counts what it sent.
    std::function<void(const ControlPlan&)> planHandOver;
    std::function<ControlOutput::Written()> planWriteNow;
    // The robot may move until this clock time (the running period's end).
    qint32 moveUntilMs = 0;
    // The Start the plans belong to: a later one lifts a stop command's hold.
    quint64 planStart = 0;
    // Plans handed over so far: a tick that handed none ends the stream's plan.
    quint64 plansHandedOver = 0;
    // The control message carries the drivers' input (tele-op, no stop).
    bool controlDriven = false;
    // The link as the control stream writes to it.
    ControlOutput& controlOutput() { return m_output; }
    // The stream's write to the link failed: closed as a failed send is.
    void OnStreamWriteFailed();
    bool isLinkThreadRunning() const { return m_link.IsRunning(); }

    // Fields, in the order of the record.
    QString moduleAddress;
    QString localAddress;
    // The team logo stored from the module's page; null until one loaded.
    QImage logo;
    ModuleInfo moduleInfo;
    bool heldByOther = false;
    qint32 nxtBatteryMv = 0;
    qint32 moduleBatteryMv = 0;
    qint32 usbMv = 0;
    QString teleopProgram;
    QString currentProgram;
    QString autonomousProgram;
    QString notes;
    std::array<quint8, 7> btAddress{};
    quint32 btSignal = 0;
    quint32 freeFlash = 0;
    quint8 protocolMajor = 0;
    quint8 protocolMinor = 0;
    quint8 firmwareMajor = 0;
    quint8 firmwareMinor = 0;
    // Control messages since the match started, as MessageFigures defines them.
    qint32 messagesSent = 0;    // written to the network
    qint32 lostJoysticks = 0;   // unreadable driver records met
    qint32 receivedDuringMatch = 0; // the module's own count of the match, from its pages
    qint32 lostDuringMatch = 0; // due and not written: held, link down, failed
    qint32 repliesAsked = 0;    // control messages written asking for a reply
    qint32 repliesReceived = 0; // replies to control messages read back
    qint32 reconnects = 0; // links that dropped during the match ("NXT Disconnects")
    qint32 reconnectTries = 0; // the match clock's attempts to bring a dropped one back
    qint32 startNxtMv = 0;
    qint32 startModuleMv = 0;
    qint32 startTotal = 0;
    qint32 endNxtMv = 0;
    qint32 endModuleMv = 0;
    qint32 endTotal = 0;
    std::array<qint32, 4> counterEnd{};
    std::array<qint32, 4> counterStart{};
    qint32 nextConnectTry = 0;
    qint32 lastReply = 0;
    bool logoWritten = false;
    bool logoOnTimer = false;
    bool useDefaultLogo = false;
    bool halted = false;
    bool connectedAtTeleopStart = false;
    bool joystickLost = false;
    bool autoConnect = true;
    bool matchOver = false;
    int statsState = 0; // 0 idle, 1 running, 2 waiting for the final module reading
    int position;
    QString moduleName;
    int discoveryIndex = -1;
    bool connected = false;
    quint32 flags = 0;
    qint32 lastActivity = 0;
    bool everConnected = false;
    bool dropped = false;
    bool displayDirty = false;
    bool multipleMatches = false;
    // Every address the position's brick name is announced from while more
    // than one is; empty otherwise.
    QStringList clashAddresses;
    // The module was picked with Choose, not found by its name.
    bool chosenByOperator = false;
    quint8 fileHandle = 255;
    qint32 expected = -1;
    qint32 bytesLeft = 0;
    qint32 sentAt = 0;
    // The latest answered command's round trip; -1 until one was answered.
    qint32 roundTripMs = -1;
    // Resets done on request since the program started; a reset never clears it.
    qint32 moduleResets = 0;
    // Answers counted as they arrive, for figures during the match.
    qint32 repliesThisMatch = 0;
    qint32 stopUntil = 0;
    qint32 lastStopSend = 0;
    qint32 lastPoll = 0;
    std::array<quint8, NxtProtocol::kReplySize> reply{};
    quint8 savedAutonomous = 0;
    // Stop messages written in the current stop burst.
    int stopBurstSent = 0;
    // A stop that could not be written (link down): sent when the link is back,
    // unless a later period's message has replaced it.
    bool stopOwed = false;
    // Start attempts of the tele-operated program in this period, the earliest
    // time of the next, and the brick's status of the latest refusal (0 none).
    int startAttempts = 0;
    qint32 nextStartTry = 0;
    quint8 startError = 0;
    std::array<quint8, NxtProtocol::kControlMessageSize> control{};
    int batteryLevel = 3;
    bool batteryLatch = false;

    // Receives the entry's match figures when they are final (the match log).
    std::function<void(TeamEntry&)> matchLog;
    // The modules discovery has heard; none until discovery is there.
    const ModuleDirectory* directory = nullptr;
    // The port of the module's web pages (another than 80 only on a demo field).
    quint16 moduleHttpPort = 80;
    // Where the team's logo copies live; set by the main window.
    TeamLogoFolders logoFolders;
    // Called on the UI thread after each module page was handled (the main
    // window redraws the team on the audience display when displayDirty is set).
    std::function<void(TeamEntry&)> pageHandled;
    // Called when a logo approved for the audience display was stored
    // (the scoring server receives its copy).
    std::function<void(TeamEntry&)> timerLogoStored;
    // When set, a logo the module served is handed on with the position's
    // team number to whoever owns the logo files (the main window), which
    // stores it away from this thread and hands the outcome back to
    // TakeStoredLogo: storing reads and writes the disk, which the thread
    // that runs the tick never waits for.
    std::function<void(TeamEntry&, const QByteArray& bytes)> logoFetched;

protected:
    // Module web pages: takes exclusive use, reads the device and partial
    // information and the logo, one request at a time.
    virtual void ScheduleRequest();
    void ReportMatchStats();

    const Clock& m_clock;
    LogSink& m_log;
    const Preferences& m_prefs;
    const bool m_fakeModuleMode;

private:
    friend class ControlLinkHandler;
    QString m_teamNumber;
    // Link events, delivered on the UI thread.
    void onLinkReady(quint32 connection);
    void onLinkData(quint32 connection, const QByteArray& bytes);
    void onLinkLost(quint32 connection);
    void onLinkFailed(quint32 connection, int error);
    void onLinkEnded(quint32 connection);

    // 0 sent, 1 send failed (link closed), -1 not connected (nothing sent).
    int SendCommand(const quint8* bytes, int length, int code);
    // Writes the control message as it stands now, or counts it lost.
    void WriteControl();
    // Hands the control message to the stream: 0 sent, 1 failed, -1 not
    // written, 2 handed to the stream's thread.
    int SendPlan(bool replyWanted);
    // A link that was up went down (not an operator's close).
    void NoteDrop();
    int SendCommand(const QByteArray& bytes, int code);
    void ReadNextChunk();
    qint32 now() const;

    quint32 m_connection = 0;
    ReplyAssembler m_replies;
    // The configuration file is open and being read on this connection; a
    // handle left from an earlier one is closed before anything else.
    bool m_readingConfig = false;
    // Since when the network has been retransmitting instead of delivering; -1 while it delivers.
    qint32 m_stalledSince = -1;
    std::unique_ptr<QObject> m_events;
    ControlLinkHandler m_handler;
    SocketClientImpl<ControlLinkHandler, 2048> m_link;
    EndpointControlOutput m_output{m_link.endpoint};

    std::shared_ptr<HttpClient> m_http;
    // A reset forgets the request in flight: its result comes back stale.
    quint32 m_httpEpoch = 0;
    int m_finalReadingTimeouts = 0;
    // Last member: joined first, while everything it could call back still lives.
    PageWorker m_httpWorker;
};
