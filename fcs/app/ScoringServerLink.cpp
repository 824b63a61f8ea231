/*
 * Joins this station to the scoring server: a test login through the file service and an open UDP
 * message socket make integration active, and everything else is gated on that flag. While active,
 * each tick can send a status datagram, and uploads and removals go into a disk-backed queue from
 * which ServiceUploads hands one entry at a time to the m_uploads worker. Fetches go to
 * m_transfers with a handler kept per job id. Both workers answer through onUploadOutcome or
 * onOutcome, which update the server-wide or per-entry back-off, m_problem, and the once-only
 * failure report that any success re-arms.
 */
#include "fcs/app/ScoringServerLink.h"

#include "fcs/app/DataFolders.h"
#include "fcs/app/LogSink.h"
#include "fcs/app/Preferences.h"
#include "fcs/app/ScoringServerDatagram.h"
#include "fcs/app/ScoringServerNames.h"
#include "fcs/app/ScoringServerUdpSocket.h"
#include "fcs/resources/StringTable.h"
#include "fcs/schedule/ScoringConfig.h"
#include "platform/Clock.h"
#include "platform/Prompt.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <utility>

namespace {
// Keys handed to Str, FormatMessage, FolderPath and DataPath; the text and folder names they
// select come from those lookups.
constexpr int kConnectedTo = 402;
constexpr int kAskIntegrate = 421;
constexpr int kAskTurnOff = 422;
constexpr int kIntegrationOff = 423;
constexpr int kUnableToIntegrate = 424;
constexpr int kTeamTimerLogo = 278;
constexpr int kScoringServerFolder = 397;
constexpr int kMatchDebugLogFolder = 416;
constexpr int kLogExtension = 414;
constexpr int kPngExtension = 181;
constexpr int kCsvExtension = 266;
constexpr int kMatchLogFolder = 265;
constexpr int kJrvMatch = 267;
// The match log is queued only once more than this many milliseconds have passed since its latest
// row, as measured by ScoringServerRetry::elapsed.
constexpr qint32 kMatchLogSettleMs = 66;
// Folder name appended to the scoring-server data folder to hold the upload queue; see
// queueFolder.
const char* const kQueueFolder = "Outbox";

// Zero and all-ones are the two addresses treated as having no server; any other value is tried.
bool usableAddress(quint32 address)
{
    return address != 0 && address != 0xFFFFFFFFu;
}

// The verb for log and operator messages; an unlisted kind gives an empty string.
QString verbOf(TransferKind kind)
{
    switch (kind) {
    case TransferKind::Fetch: return QStringLiteral("fetch");
    case TransferKind::Upload: return QStringLiteral("upload");
    case TransferKind::Delete: return QStringLiteral("delete");
    }
    return QString();
}

QString queueFolder(const DataFolders& folders)
{
    return folders.FolderPath(kScoringServerFolder) + QLatin1Char('/') + QLatin1String(kQueueFolder);
}
}

ScoringServerLink::ScoringServerLink(Services services, Callbacks callbacks)
    : ScoringServerLink(std::move(services), std::move(callbacks), Options{})
{
}

// Without a socket the UDP one is made. The queue and the server back-off share the same first and
// longest retry delays. Both workers deliver to m_receiver, and their lambdas capture this, so
// outcomes run the member handlers on this object's thread.
ScoringServerLink::ScoringServerLink(Services services, Callbacks callbacks, Options options,
                                     std::unique_ptr<ScoringServerSocket> socket)
    : m_s(std::move(services)),
      m_callbacks(std::move(callbacks)),
      m_options(options),
      m_socket(socket ? std::move(socket) : std::make_unique<ScoringServerUdpSocket>()),
      m_queue(queueFolder(m_s.folders), options.firstRetryMs, options.maxRetryMs),
      m_serverRetry(options.firstRetryMs, options.maxRetryMs),
      m_transfers(&m_receiver, [this](const TransferOutcome& outcome) { onOutcome(outcome); }),
      m_uploads(&m_receiver, [this](const TransferOutcome& outcome) { onUploadOutcome(outcome); })
{
    // Queue files that are not uploads are reported but left on disk, and nothing sends them.
    for (const QString& path : m_queue.unreadable())
        m_s.log.LogEvent(-1, QStringLiteral("Scoring server upload queue: %1 is not an upload and stays unsent").arg(path));
    if (!m_queue.empty())
        m_s.log.LogEvent(-1, QStringLiteral("Scoring server upload queue: %1 left from before").arg(m_queue.size()));
}

// Stops both workers before any member goes, so no outcome can arrive at a half-destroyed link.
ScoringServerLink::~ScoringServerLink()
{
    Shutdown();
}

QString ScoringServerLink::DottedAddress(quint32 address)
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg(address >> 24)
        .arg((address >> 16) & 0xFF)
        .arg((address >> 8) & 0xFF)
        .arg(address & 0xFF);
}

// Built afresh for every job, so preferences changed by ApplyScoringConfig apply to the next
// transfer. The transfer rate and fetch-size limit keep the FileServiceSettings defaults.
FileServiceSettings ScoringServerLink::fileServiceSettings() const
{
    FileServiceSettings settings;
    settings.address = m_s.prefs.ssAddress;
    settings.port = m_s.prefs.ssFtpPort;
    settings.user = m_s.prefs.username;
    // Not the field password, which every module receives, when the server has its own.
    settings.password = m_s.prefs.scoringServerPassword();
    settings.connectTimeoutMs = m_options.connectTimeoutMs;
    settings.connectAttempts = m_options.connectAttempts;
    settings.responseTimeoutSeconds = m_options.responseTimeoutSeconds;
    settings.stallSeconds = m_options.stallSeconds;
    settings.lowSpeedBytesPerSecond = m_options.lowSpeedBytesPerSecond;
    settings.transferSeconds = m_options.transferSeconds;
    return settings;
}

QString ScoringServerLink::ConnectFailureText() const
{
    // The password never appears on screen or in the log.
    return QStringLiteral("Failed to connect to FTP Server: %1 for user=%2 pass=%3 port=%4")
        .arg(DottedAddress(m_s.prefs.ssAddress), m_s.prefs.username, QStringLiteral("******"))
        .arg(m_s.prefs.ssFtpPort);
}

// Disconnecting first means that any failure below leaves the link inactive. The order is address
// check, test login, then message socket; each failure sets m_problem, logs and returns false.
// Success clears the problem and the server back-off, so the ServiceUploads call can start queued
// uploads at once.
bool ScoringServerLink::ConnectScoringServer()
{
    DisconnectScoringServer();
    const FileServiceSettings settings = fileServiceSettings();
    if (!usableAddress(settings.address)) {
        m_problem = QStringLiteral("no scoring server address");
        m_s.log.LogEvent(-1, QStringLiteral("Scoring server has no address"));
        return false;
    }
    // The login touches nothing but its own copies and its result.
    FileServiceResult login;
    // The login result is read right after this, so runBusy must run the lambda to its end before
    // it returns.
    const auto testLogin = [&login, settings] { login = ScoringFileService(settings).TestLogin(); };
    if (m_callbacks.runBusy)
        m_callbacks.runBusy(testLogin);
    else
        testLogin();
    if (!login.ok) {
        // Wrapped as an outcome so reasonText words it like a transfer failure; loggedIn stays
        // false, so the reason is the login refusal or "no answer on port".
        TransferOutcome failed;
        failed.loginRefused = login.loginRefused;
        failed.error = login.error;
        m_problem = reasonText(failed);
        m_s.log.LogEvent(-1, ConnectFailureText() + QStringLiteral(": ") + m_problem);
        return false;
    }
    if (!m_socket->Open(settings.address, m_s.prefs.ssMsgPort)) {
        m_problem = QStringLiteral("message port %1 could not be opened").arg(m_s.prefs.ssMsgPort);
        m_s.log.LogEvent(-1, QStringLiteral("Scoring server message port %1 could not be opened")
                                 .arg(m_s.prefs.ssMsgPort));
        return false;
    }
    m_problem.clear();
    m_serverRetry.succeeded();
    setActive(true);
    m_s.log.LogEvent(-1, QStringLiteral("Connected to scoring server %1").arg(DottedAddress(settings.address)));
    ServiceUploads();
    return true;
}

void ScoringServerLink::DisconnectScoringServer()
{
    m_socket->Close();
    setActive(false);
}

// The callback fires only on a real change, so repeated disconnects notify nothing.
void ScoringServerLink::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    if (m_callbacks.integrationChanged)
        m_callbacks.integrationChanged(active);
}

// The preferences are written before connecting and stay even when the connect fails.
bool ScoringServerLink::ApplyScoringConfig(quint32 address, int key1, int key2, quint16 ftpPort,
                                           quint16 messagePort)
{
    m_s.prefs.ssAddress = address;
    m_s.prefs.ssKey1 = key1;
    m_s.prefs.ssKey2 = key2;
    m_s.prefs.ssFtpPort = ftpPort;
    m_s.prefs.ssMsgPort = messagePort;
    m_s.prefs.ssDivision = 1;
    return ConnectScoringServer();
}

bool ScoringServerLink::ApplyScoringConfig(const ScoringConfig& config)
{
    return ApplyScoringConfig(config.address, config.key1, config.key2, config.ftpPort, config.messagePort);
}

bool ScoringServerLink::OfferIntegration(const ScoringConfig& config)
{
    return OfferIntegration(config.address, config.key1, config.key2, config.ftpPort, config.messagePort);
}

// Returns false without asking when the preference is off. After a failed connect the link is
// already inactive; Yes only clears the preference.
bool ScoringServerLink::ConnectAtStartup()
{
    if (!m_s.prefs.ssIntegration)
        return false;
    if (ConnectScoringServer())
        return true;
    const QString question = FormatMessage(kAskTurnOff, {DottedAddress(m_s.prefs.ssAddress)});
    if (m_s.prompt.ask(question, Prompt::Buttons::YesNo, Prompt::Icon::Question) == Prompt::Answer::Yes)
        m_s.prefs.ssIntegration = 0;
    return false;
}

// No disconnects as well as clearing the preference. Yes sets the preference before connecting, so
// it stays set unless the second question is answered Yes.
bool ScoringServerLink::OfferIntegration(quint32 address, int key1, int key2, quint16 ftpPort,
                                         quint16 messagePort)
{
    if (m_s.prompt.ask(Str(kAskIntegrate), Prompt::Buttons::YesNo, Prompt::Icon::Question)
        != Prompt::Answer::Yes) {
        TurnOffIntegration();
        return false;
    }
    m_s.prefs.ssIntegration = 1;
    if (ApplyScoringConfig(address, key1, key2, ftpPort, messagePort))
        return true;
    const QString question = FormatMessage(kAskTurnOff, {DottedAddress(m_s.prefs.ssAddress)});
    if (m_s.prompt.ask(question, Prompt::Buttons::YesNo, Prompt::Icon::Question) == Prompt::Answer::Yes)
        m_s.prefs.ssIntegration = 0;
    return false;
}

void ScoringServerLink::TurnOffIntegration()
{
    m_s.prefs.ssIntegration = 0;
    DisconnectScoringServer();
}

// Off follows the preference alone. An active link whose last transfer failed still counts as
// Failing until something succeeds and clears m_problem.
ScoringServerLink::State ScoringServerLink::state() const
{
    if (!m_s.prefs.ssIntegration)
        return State::Off;
    return m_active && m_problem.isEmpty() ? State::Connected : State::Failing;
}

// The count is appended in every state, since the queue stays on disk while integration is off: 0
// adds nothing, 1 adds "; 1 file to send", 3 adds "; 3 files to send".
QString ScoringServerLink::StateText() const
{
    const QString waiting = m_queue.empty() ? QString()
                            : m_queue.size() == 1 ? QStringLiteral("; 1 file to send")
                                                  : QStringLiteral("; %1 files to send").arg(m_queue.size());
    switch (state()) {
    case State::Off:
        return QStringLiteral("Scoring server: integration off") + waiting;
    case State::Connected:
        return QStringLiteral("Scoring server: connected to %1").arg(DottedAddress(m_s.prefs.ssAddress)) + waiting;
    case State::Failing:
        break;
    }
    // An empty problem here means the preference is on but the link is inactive.
    const QString why = m_problem.isEmpty() ? QStringLiteral("not connected") : m_problem;
    return QStringLiteral("Scoring server %1 failing: %2").arg(DottedAddress(m_s.prefs.ssAddress), why) + waiting;
}

// Unlike state(), this looks only at m_active and ignores m_problem.
QString ScoringServerLink::IntegrationStatusText() const
{
    if (!m_s.prefs.ssIntegration)
        return Str(kIntegrationOff);
    return FormatMessage(m_active ? kConnectedTo : kUnableToIntegrate, {DottedAddress(m_s.prefs.ssAddress)});
}

// The keys and division from the preferences overwrite whatever the snapshot conversion put there.
void ScoringServerLink::SendStatusDatagram(const FieldSnapshot& field, bool matchEndedThisTick)
{
    if (!m_active || !m_socket->IsOpen())
        return;
    StatusDatagramInput input = StatusDatagramFromField(field, matchEndedThisTick);
    input.key1 = m_s.prefs.ssKey1;
    input.key2 = m_s.prefs.ssKey2;
    input.division = m_s.prefs.ssDivision;
    const StatusDatagram bytes = BuildStatusDatagram(input);
    // A datagram that cannot go now is dropped; the next tick sends a fresh one.
    (void)m_socket->Send(bytes.data(), static_cast<int>(bytes.size()), m_options.datagramWaitMs);
}

// Zero means nothing pending, so a clock reading of 0 is stored as 1. Each new row restarts the
// settle wait.
void ScoringServerLink::MatchLogWritten()
{
    const qint32 now = m_s.clock.nowMs();
    m_pendingMatchLog = now == 0 ? 1 : now;
}

// While inactive the pending time is kept, and the upload happens on the first idle tick after
// reconnecting. Example: a row at 1000 ms and a tick at 1050 ms give 50, so it waits; a tick at
// 1070 ms gives 70, which is over 66, so it queues. ServiceUploads runs on every call so that
// back-offs which have run out are served.
void ScoringServerLink::UploadPendingMatchLog()
{
    if (!m_active)
        return;
    const qint32 now = m_s.clock.nowMs();
    if (m_pendingMatchLog != 0 && ScoringServerRetry::elapsed(m_pendingMatchLog, now) > kMatchLogSettleMs) {
        const QString remote = ScoringServerNames::MatchLog(m_s.fcsIdentity);
        if (remote.isEmpty())
            m_s.log.LogEvent(-1, QStringLiteral("Match log not uploaded: station name %1 is not a file name")
                                     .arg(m_s.fcsIdentity));
        else
            queueUpload(ScoringUploadQueue::Action::Upload,
                        m_s.folders.DataPath(kMatchLogFolder, Str(kJrvMatch), kCsvExtension), remote);
        if (m_s.prefs.uploadTelemetry != 0)
            queueTelemetry();
        // Queued as it is now, or reported: either way not asked again for this row.
        m_pendingMatchLog = 0;
    }
    ServiceUploads();
}

void ScoringServerLink::queueTelemetry()
{
    // Without a folder set, no telemetry is ever queued.
    if (m_telemetryFolder.isEmpty())
        return;
    // The latest match whose report is written: its match is over and its CSV
    // whole. Latest by the start time in its name ("<match>-<date>-<time>"),
    // then by the file's own time.
    const QDir folder(m_telemetryFolder);
    QFileInfo latest;
    // The last 17 characters are compared as text, so the time part of the name must be
    // fixed-width for text order to match time order.
    auto startOf = [](const QFileInfo& csv) { return csv.completeBaseName().right(17); };
    for (const QFileInfo& csv : folder.entryInfoList({QStringLiteral("*.csv")}, QDir::Files)) {
        // Only a CSV with a report of the same base name is counted, since the report is what
        // marks its match as finished.
        if (!folder.exists(csv.completeBaseName() + QStringLiteral(".html")))
            continue;
        if (latest.fileName().isEmpty() || startOf(csv) > startOf(latest)
            || (startOf(csv) == startOf(latest) && csv.lastModified() > latest.lastModified()))
            latest = csv;
    }
    // m_telemetryQueued holds the last CSV name, so later match logs of the same match do not
    // queue it again; it is set before the upload is queued.
    if (latest.fileName().isEmpty() || latest.fileName() == m_telemetryQueued)
        return;
    const QString remote = ScoringServerNames::Telemetry(m_s.fcsIdentity, latest.completeBaseName());
    if (remote.isEmpty()) {
        m_s.log.LogEvent(-1, QStringLiteral("Telemetry %1 not uploaded: station name %2 is not a file name")
                                 .arg(latest.fileName(), m_s.fcsIdentity));
        return;
    }
    m_telemetryQueued = latest.fileName();
    queueUpload(ScoringUploadQueue::Action::Upload, latest.absoluteFilePath(), remote);
}

bool ScoringServerLink::matchLogUploadRunning() const
{
    return uploadRunning(ScoringServerNames::MatchLog(m_s.fcsIdentity));
}

// True from the hand-over to the worker until onUploadOutcome clears the marker; compares the
// remote name only.
bool ScoringServerLink::uploadRunning(const QString& remoteName) const
{
    return m_sendingEntry != 0 && m_sendingRemote == remoteName;
}

// Points into the queue's entry, so it is only valid until the queue next changes.
const ScoringServerRetry* ScoringServerLink::uploadRetry(const QString& remoteName) const
{
    const ScoringUploadQueue::Entry* entry = m_queue.FindByName(remoteName);
    return entry ? &entry->retry : nullptr;
}

// Upload copies the bytes into the queue, UploadInPlace sends the file from where it lies, and
// Delete needs only the name. A non-empty string from the queue is its reason for refusing: it is
// logged and shown once, and nothing is queued.
bool ScoringServerLink::queueUpload(ScoringUploadQueue::Action action, const QString& localPath,
                                    const QString& remoteName)
{
    if (!m_active || remoteName.isEmpty())
        return false;
    QString problem;
    switch (action) {
    case ScoringUploadQueue::Action::Upload: problem = m_queue.AddUpload(localPath, remoteName); break;
    case ScoringUploadQueue::Action::UploadInPlace: problem = m_queue.AddFinishedUpload(localPath, remoteName); break;
    case ScoringUploadQueue::Action::Delete: problem = m_queue.AddDelete(remoteName); break;
    }
    if (!problem.isEmpty()) {
        m_s.log.LogEvent(-1, QStringLiteral("Scoring server upload of %1 not queued: %2").arg(remoteName, problem));
        showFailure(problem);
        return false;
    }
    ServiceUploads();
    return true;
}

// Only one upload is ever in flight. The server back-off is checked before NextDue, which skips
// entries whose own back-off is still running. When Enqueue returns 0 the worker has refused the
// job, and the entry stays unmarked for a later call. The entry's number is kept, not the pointer,
// because the queue can change before the answer.
void ScoringServerLink::ServiceUploads()
{
    if (!m_active || m_sendingEntry != 0 || m_queue.empty())
        return;
    const qint32 now = m_s.clock.nowMs();
    if (!m_serverRetry.ready(now))
        return;
    ScoringUploadQueue::Entry* entry = m_queue.NextDue(now);
    if (!entry)
        return;
    TransferJob job;
    // Both upload actions become the same transfer kind; what is sent and from which offset comes
    // from the entry.
    job.kind = entry->action == ScoringUploadQueue::Action::Delete ? TransferKind::Delete : TransferKind::Upload;
    job.settings = fileServiceSettings();
    job.remoteName = entry->remoteName;
    job.localPath = entry->sendPath;
    job.offset = entry->sendOffset;
    if (m_uploads.Enqueue(std::move(job)) == 0)
        return;
    entry->sending = true;
    m_sendingEntry = entry->number;
    m_sendingRemote = entry->remoteName;
}

void ScoringServerLink::onUploadOutcome(const TransferOutcome& outcome)
{
    // The in-flight marker is cleared first so the ServiceUploads calls below can start the next
    // entry. Find can return null, and then only removal or the server back-off apply.
    const quint64 number = std::exchange(m_sendingEntry, 0);
    m_sendingRemote.clear();
    ScoringUploadQueue::Entry* entry = m_queue.Find(number);
    if (entry)
        entry->sending = false;
    // Success clears the server back-off, the problem and the shown flag, so the next failure is
    // reported again.
    if (outcome.ok) {
        m_queue.Remove(number);
        m_serverRetry.succeeded();
        m_problem.clear();
        m_failureShown = false;
        ServiceUploads();
        return;
    }
    const qint32 now = m_s.clock.nowMs();
    if (outcome.localFailure) {
        // The bytes to send are gone or unreadable: no attempt can send them.
        m_queue.Remove(number);
    } else if (!outcome.loggedIn) {
        // Away or refusing the login: everything waits for the server.
        m_serverRetry.failed(now);
    } else if (entry) {
        // This file failed on a server that answers: the others pass it.
        entry->retry.failed(now);
    }
    // Every upload failure asks to be shown, subject to showFailure's once-only rule.
    m_problem = reasonText(outcome);
    noteFailure(outcome, true);
    ServiceUploads();
}

// Handlers are keyed by the worker's job id; an id of 0 means the worker refused, and no handler
// is stored.
bool ScoringServerLink::enqueue(TransferJob job, Handler handler)
{
    if (!m_active || job.remoteName.isEmpty())
        return false;
    const quint64 id = m_transfers.Enqueue(std::move(job));
    if (id == 0)
        return false;
    m_handlers.emplace(id, std::move(handler));
    return true;
}

// Unknown ids, such as answers arriving after Shutdown cleared the map, are ignored. The handler
// is removed before it runs, so it may queue further fetches. Success re-arms the failure report
// but leaves m_problem as it is.
void ScoringServerLink::onOutcome(const TransferOutcome& outcome)
{
    const auto found = m_handlers.find(outcome.id);
    if (found == m_handlers.end())
        return;
    const Handler handler = std::move(found->second);
    m_handlers.erase(found);
    if (outcome.ok)
        m_failureShown = false;
    handler(outcome);
}

// Checked in order: an unreadable local file, a refused login, a server that never let us log in,
// and then the server's own error text.
QString ScoringServerLink::failureText(const TransferOutcome& outcome) const
{
    if (outcome.localFailure)
        return outcome.error;
    if (outcome.loginRefused)
        return ConnectFailureText() + QStringLiteral(": login refused by the scoring server");
    if (!outcome.loggedIn)
        return ConnectFailureText();
    return QStringLiteral("Scoring server %1 of %2 failed: %3")
        .arg(verbOf(outcome.kind), outcome.remoteName, outcome.error);
}

// Shorter than failureText and without the connect line. Example for an unreachable server: "no
// answer on port 21 (error text)".
QString ScoringServerLink::reasonText(const TransferOutcome& outcome) const
{
    if (outcome.loginRefused)
        return QStringLiteral("login refused by the scoring server for user %1").arg(m_s.prefs.username);
    if (outcome.localFailure || outcome.loggedIn)
        return QStringLiteral("%1 of %2 failed: %3").arg(verbOf(outcome.kind), outcome.remoteName, outcome.error);
    return QStringLiteral("no answer on port %1 (%2)").arg(m_s.prefs.ssFtpPort).arg(outcome.error);
}

// Always logs; a refused login is logged with the user name instead of the raw error.
void ScoringServerLink::noteFailure(const TransferOutcome& outcome, bool show)
{
    m_s.log.LogEvent(-1, QStringLiteral("Scoring server %1 of %2 failed: %3")
                             .arg(verbOf(outcome.kind), outcome.remoteName,
                                  outcome.loginRefused ? reasonText(outcome) : outcome.error));
    if (show)
        showFailure(failureText(outcome));
}

// Only the first failure reaches the main window; later ones are only logged until a success
// resets the flag.
void ScoringServerLink::showFailure(const QString& text)
{
    if (m_failureShown)
        return;
    m_failureShown = true;
    if (m_callbacks.reportFailure)
        m_callbacks.reportFailure(text);
}

bool ScoringServerLink::UploadFile(const QString& localPath, const QString& remoteName)
{
    return queueUpload(ScoringUploadQueue::Action::Upload, localPath, remoteName);
}

bool ScoringServerLink::DeleteRemoteFile(const QString& remoteName)
{
    // In line with the uploads, so a removal never overtakes the upload it undoes.
    return queueUpload(ScoringUploadQueue::Action::Delete, QString(), remoteName);
}

// A failure is shown only when the login failed, so a missing file on a server that answers stays
// in the log. done still receives the full failure text either way.
bool ScoringServerLink::FetchFile(const QString& remoteName, const QString& localPath, FetchDone done)
{
    TransferJob job;
    job.kind = TransferKind::Fetch;
    job.settings = fileServiceSettings();
    job.remoteName = remoteName;
    job.localPath = localPath;
    return enqueue(std::move(job), [this, done = std::move(done)](const TransferOutcome& outcome) {
        if (!outcome.ok)
            noteFailure(outcome, !outcome.loggedIn);
        if (done)
            done(outcome.ok, outcome.ok ? QString() : failureText(outcome));
    });
}

// An unusable log name gives an empty remote name, and nothing is queued.
bool ScoringServerLink::UploadDebugLog(const QString& matchLogName)
{
    const QString remote = ScoringServerNames::DebugLog(matchLogName);
    if (remote.isEmpty())
        return false;
    // A closed per-match log is never written again: it goes from where it lies.
    return queueUpload(ScoringUploadQueue::Action::UploadInPlace,
                       m_s.folders.DataPath(kMatchDebugLogFolder, matchLogName, kLogExtension), remote);
}

bool ScoringServerLink::UploadTeamLogo(const QString& team)
{
    const QString remote = ScoringServerNames::TeamLogo(team);
    if (remote.isEmpty())
        return false;
    return UploadFile(m_s.folders.DataPath(kTeamTimerLogo, team, kPngExtension), remote);
}

// An empty remote name from an unusable team name makes queueUpload refuse.
bool ScoringServerLink::DeleteTeamLogo(const QString& team)
{
    return DeleteRemoteFile(ScoringServerNames::TeamLogo(team));
}

bool ScoringServerLink::FetchTeamLogo(const QString& team, FetchDone done)
{
    const QString remote = ScoringServerNames::TeamLogo(team);
    if (remote.isEmpty())
        return false;
    // A team without a logo on the server is normal: only a failed login is reported.
    return FetchFile(remote, m_s.folders.DataPath(kTeamTimerLogo, team, kPngExtension), std::move(done));
}

QString ScoringServerLink::MatchListLocalPath() const
{
    return m_s.folders.DataPath(kScoringServerFolder, QStringLiteral("MachList"), kCsvExtension);
}

// The busy count rises only once the job is queued, and the handler lowers it. A failure here is
// logged but never shown through the main window's report; the caller gets the text through done.
bool ScoringServerLink::FetchMatchList(const QString& localPath, FetchDone done)
{
    TransferJob job;
    job.kind = TransferKind::Fetch;
    job.settings = fileServiceSettings();
    job.remoteName = ScoringServerNames::MatchList();
    job.localPath = localPath;
    job.textOnly = true;
    const bool queued = enqueue(std::move(job), [this, done = std::move(done)](const TransferOutcome& outcome) {
        setBusy(-1);
        if (!outcome.ok)
            m_s.log.LogEvent(-1, QStringLiteral("Scoring server fetch of %1 failed: %2")
                                     .arg(outcome.remoteName, outcome.error));
        if (done)
            done(outcome.ok, outcome.ok ? QString() : failureText(outcome));
    });
    if (queued)
        setBusy(+1);
    return queued;
}

// The count never drops below zero, and the callback fires only on crossing zero. Example: two
// fetches give +1 (busy true), +1 (no call), -1 (no call), then -1 (busy false).
void ScoringServerLink::setBusy(int delta)
{
    const bool wasBusy = m_operatorFetches > 0;
    m_operatorFetches = std::max(0, m_operatorFetches + delta);
    const bool isBusy = m_operatorFetches > 0;
    if (wasBusy != isBusy && m_callbacks.busy)
        m_callbacks.busy(isBusy);
}

// The upload worker stops before the fetch worker. Clearing the handlers means any answer that
// still arrives is ignored by onOutcome, and clearing the marker leaves no upload counted as
// running.
void ScoringServerLink::Shutdown()
{
    // The upload queue stays on disk; the entry being sent goes again next time.
    m_uploads.Stop();
    m_transfers.Stop();
    m_handlers.clear();
    m_sendingEntry = 0;
    m_sendingRemote.clear();
    DisconnectScoringServer();
}
