#pragma once

#include "fcs/app/MatchClock.h"
#include "fcs/app/ScoringServerRetry.h"
#include "fcs/app/ScoringServerSocket.h"
#include "fcs/app/ScoringServerTransfers.h"
#include "fcs/app/ScoringUploadQueue.h"
#include "fcs/core/FieldSnapshot.h"

#include <QObject>
#include <QString>
#include <array>
#include <atomic>
#include <functional>
#include <map>
#include <memory>

class Clock;
class DataFolders;
class LogSink;
class Prompt;
struct Preferences;
struct ScoringConfig;

// The scoring-server link: the test login and the message socket, the status
// datagram of every tick, and the file transfers. Uploads and removals go
// through a queue kept on disk and run one at a time on their own worker
// thread; fetches run on another, so a stalled upload never holds the
// operator's fetch. Both answer on this object's thread, so neither the tick
// nor a dialog waits for a slow or missing server. Everything here is called
// on the UI thread.
class ScoringServerLink {
public:
    struct Services {
        const Clock& clock;
        Prompt& prompt;
        LogSink& log;
        Preferences& prefs;
        const DataFolders& folders;
        QString fcsIdentity;
    };
    struct Callbacks {
        // A failed background transfer, for the main window to show. Called
        // once; further failures are only logged until a transfer succeeds.
        std::function<void(const QString&)> reportFailure;
        // An operator's fetch is running (true) or has ended (false).
        std::function<void(bool)> busy;
        // Integration became active (true) or inactive (false).
        std::function<void(bool)> integrationChanged;
        // Runs the test login (off the UI thread) to its end while the window
        // shows that the program is working; unset, the login runs in place.
        std::function<void(const std::function<void()>& login)> runBusy;
    };
    struct Options {
        int connectTimeoutMs = 2000;
        int connectAttempts = 3;
        int responseTimeoutSeconds = 10;
        // A transfer slower than this for stallSeconds is given up, and none
        // takes longer than transferSeconds plus a second per 64 KiB.
        int stallSeconds = 20;
        int lowSpeedBytesPerSecond = 1024;
        int transferSeconds = 60;
        // Pending uploads are tried again after these back-offs; never more
        // than maxRetryMs apart.
        qint32 firstRetryMs = 5000;
        qint32 maxRetryMs = 30000;
        int datagramWaitMs = 10;
    };
    // What the main window shows of the integration.
    enum class State { Off, Connected, Failing };
    // The end of a fetch: ok, or the message to show.
    using FetchDone = std::function<void(bool ok, const QString& message)>;

    // Without a socket the link uses a plain UDP socket.
    ScoringServerLink(Services services, Callbacks callbacks);
    ScoringServerLink(Services services, Callbacks callbacks, Options options,
                      std::unique_ptr<ScoringServerSocket> socket = {});
    ~ScoringServerLink();
    ScoringServerLink(const ScoringServerLink&) = delete;
    ScoringServerLink& operator=(const ScoringServerLink&) = delete;

    void setIdentity(const QString& fcsIdentity) { m_s.fcsIdentity = fcsIdentity; }
    // Where each match's telemetry CSV and report lie; with the preference
    // "Upload Telemetry" set, a finished match's CSV goes up with the match log.
    void setTelemetryFolder(const QString& folder) { m_telemetryFolder = folder; }

    // Test login and message socket. Returns after at most the connect
    // attempts (3 x 2 s), through runBusy when one is given.
    bool ConnectScoringServer();
    void DisconnectScoringServer();
    // Stores the address, keys and ports, sets "SS Division" to 1 and connects.
    bool ApplyScoringConfig(quint32 address, int key1, int key2, quint16 ftpPort, quint16 messagePort);
    bool ApplyScoringConfig(const ScoringConfig& config);
    // Start-up: with "SS Integration" set, connects; on failure asks whether to
    // turn integration off (Yes clears the preference).
    bool ConnectAtStartup();
    // Read Config: asks whether to integrate; Yes applies the values and
    // connects (asking again when that fails), No turns integration off.
    bool OfferIntegration(quint32 address, int key1, int key2, quint16 ftpPort, quint16 messagePort);
    bool OfferIntegration(const ScoringConfig& config);
    // The Defaults button: preference off and disconnected.
    void TurnOffIntegration();
    // The configuration dialog's status line.
    QString IntegrationStatusText() const;
    // Any thread (the field's tick asks before it makes a status datagram).
    bool integrationActive() const { return m_active.load(); }

    // The tick's datagram, read from the field's snapshot after the tick; does
    // nothing while integration is inactive.
    void SendStatusDatagram(const FieldSnapshot& field, bool matchEndedThisTick);

    // The match log got a row: upload it on a later idle tick.
    void MatchLogWritten();
    // Every idle tick: queues the match-log upload when one is due, and sends
    // what the upload queue holds.
    void UploadPendingMatchLog();
    qint32 pendingMatchLogUpload() const { return m_pendingMatchLog; }
    // Handed to the worker, until its answer has come back.
    bool matchLogUploadRunning() const;
    bool uploadRunning(const QString& remoteName) const;
    bool uploading() const { return m_sendingEntry != 0; }

    // Starts the oldest due entry of the upload queue, when integration is
    // active, nothing is being sent and the server's back-off has run out.
    // Called on idle ticks, by a timer of the main window, and whenever an
    // upload ends or is queued.
    void ServiceUploads();
    // Entries in the upload queue, the one being sent included.
    size_t uploadsWaiting() const { return m_queue.size(); }
    const ScoringUploadQueue& uploadQueue() const { return m_queue; }
    // The server as a whole: unreachable or refusing the login.
    const ScoringServerRetry& serverRetry() const { return m_serverRetry; }
    // One file's own back-off after its transfer failed; none when not queued.
    const ScoringServerRetry* uploadRetry(const QString& remoteName) const;

    State state() const;
    // One line for the main window: off, connected, or failing and why.
    QString StateText() const;
    // Why the last connect or transfer failed, until something succeeds.
    const QString& problem() const { return m_problem; }

    // Queued transfers; false when integration is inactive or the name is not
    // a plain file name (nothing is queued then). An upload copies the file's
    // bytes at once; a later upload to the same name that is still waiting
    // replaces them.
    bool UploadFile(const QString& localPath, const QString& remoteName);
    bool DeleteRemoteFile(const QString& remoteName);
    bool FetchFile(const QString& remoteName, const QString& localPath, FetchDone done);
    // The closed per-match debug log "DebugLog"\name.log to "debugLog".
    bool UploadDebugLog(const QString& matchLogName);
    // "teamtimerlogo"\team.png to and from "icons", and its removal there.
    bool UploadTeamLogo(const QString& team);
    bool DeleteTeamLogo(const QString& team);
    bool FetchTeamLogo(const QString& team, FetchDone done);
    // The operator's Load From Server: "Matches.txt" into localPath, refused
    // when empty or not text; shows busy while it runs.
    bool FetchMatchList(const QString& localPath, FetchDone done);
    // "ScoringServer"\MachList.csv, where Load From Server puts the list.
    QString MatchListLocalPath() const;

    // Abandons the queued and running transfers, joins the worker, closes the socket.
    void Shutdown();

    FileServiceSettings fileServiceSettings() const;
    // The fetch failure message, password masked.
    QString ConnectFailureText() const;
    // Transfers handed to a worker whose answers have not come back.
    size_t transfersPending() const { return m_transfers.pending() + m_uploads.pending(); }
    static QString DottedAddress(quint32 address);

private:
    using Handler = std::function<void(const TransferOutcome&)>;
    bool enqueue(TransferJob job, Handler handler);
    bool queueUpload(ScoringUploadQueue::Action action, const QString& localPath, const QString& remoteName);
    void queueTelemetry();
    void onOutcome(const TransferOutcome& outcome);
    void onUploadOutcome(const TransferOutcome& outcome);
    void noteFailure(const TransferOutcome& outcome, bool show);
    void showFailure(const QString& text);
    QString failureText(const TransferOutcome& outcome) const;
    // Why the server could not be used, in words for the operator.
    QString reasonText(const TransferOutcome& outcome) const;
    void setBusy(int delta);
    void setActive(bool active);

    Services m_s;
    Callbacks m_callbacks;
    Options m_options;
    std::unique_ptr<ScoringServerSocket> m_socket;
    // Changed on the UI thread only.
    std::atomic<bool> m_active{false};

    qint32 m_pendingMatchLog = 0;
    QString m_telemetryFolder;
    QString m_telemetryQueued; // the CSV last queued, so that each goes up once
    ScoringUploadQueue m_queue;
    ScoringServerRetry m_serverRetry;
    quint64 m_sendingEntry = 0;
    QString m_sendingRemote;
    QString m_problem; // the last failure, until something succeeds
    bool m_failureShown = false;
    int m_operatorFetches = 0;
    std::map<quint64, Handler> m_handlers;

    // Declared last: the workers stop before the receiver of their answers goes.
    QObject m_receiver;
    ScoringServerTransfers m_transfers;
    ScoringServerTransfers m_uploads;
};
