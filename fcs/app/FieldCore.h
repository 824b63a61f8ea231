#pragma once

#include "fcs/app/MatchClock.h"
#include "fcs/app/Preferences.h"
#include "fcs/core/FieldSnapshot.h"
#include "fcs/core/MatchLogRecord.h"
#include "fcs/field/FieldLoopHandler.h"
#include "fcs/field/WindowWatchdog.h"

#include <QtGlobal>
#include <array>
#include <functional>
#include <memory>

class CTervoFCSApp;
class ControlDrivers;
class ControlStream;
class FieldCommandQueue;
class FieldLoop;
class FieldLoopNotifier;
class FieldLoopThread;
class FieldSnapshotSource;
class TeamEntry;
struct FieldCommand;
struct StoredLogo;

// The field the operator runs: the four team positions, the match clock that
// drives them, the control stream that writes their messages, and the
// snapshots every view reads. It is the field loop's handler: it carries out
// the commands the views post and runs the tick. It holds no widget: what it
// asks of the window around it goes through `Window`, as notifications.
class FieldCore : private FieldLoopHandler {
public:
    struct Window {
        // Before each tick: the controllers' latest reading is handed over.
        std::function<void()> beforeTick;
        // After commands were carried out, or a tick ran: the window shows
        // the field as it now stands (it publishes a snapshot through
        // `publish` and repaints).
        std::function<void()> changed;
        // A position's row is final: the match log writes it.
        std::function<void(const FieldSnapshot& field, int position)> rowFinished;
        // Between matches, every tick: rows a refusing folder held back are tried again.
        std::function<void()> idleTick;
        // Whether the audience display is open: a module page that changed
        // what it shows of a team has it drawn again at once.
        std::function<bool()> displayOpen;
        // A position was disconnected between matches: its team leaves the audience display.
        std::function<void(int position)> displayTeamCleared;
        // A position's module handed in the logo approved for the audience display.
        std::function<void(int position)> timerLogoStored;
        // A position's module served its team's logo: the window, which owns
        // the logo files, stores it and posts LogoStored with the outcome.
        // Unset, the position stores it itself.
        std::function<void(int position, const QString& teamNumber, const QByteArray& bytes)> logoFetched;
        // While integration is active, after a tick of a scheduled match: the
        // scoring server's status datagram, built from the field as the tick left it.
        std::function<void(const std::shared_ptr<const FieldSnapshot>& field, bool matchEndedThisTick)>
            statusDatagram;
        // A match was played, stopped or aborted: the window records it in
        // the schedule, on the match the mark names.
        std::function<void(const MatchMark& mark)> matchMarked;
    };

    // The clock's services come filled in but for the positions, which the
    // field makes, and the status datagram and the schedule's marks, which go
    // through `Window`. The field keeps its own copy of the preferences;
    // SettingsChanged brings a new one.
    FieldCore(CTervoFCSApp& app, MatchClock::Services clockServices, const MatchSettings& settings,
              Window window);
    ~FieldCore() override;
    FieldCore(const FieldCore&) = delete;
    FieldCore& operator=(const FieldCore&) = delete;

    MatchClock& matchClock() { return *m_clock; }
    const MatchClock& matchClock() const { return *m_clock; }
    TeamEntry& teamEntry(int position) { return *m_entries[static_cast<size_t>(position)]; }
    // Where the views post what they ask of the field.
    FieldCommandQueue& commands() { return *m_commands; }

    // Publishes the field when it changed; true when a snapshot went out.
    bool publish();
    // The field as it stands, published to nobody (what a stop reads).
    FieldSnapshot read() const;

    // The tick: started on the preferences' period (again, when it changed), stopped.
    void startTicks();
    void stopTicks();
    bool ticksRunning() const;
    int tickPeriodMs() const { return m_tickPeriodMs; }
    quint64 lateTicks() const;
    // One tick as the loop runs it, for tests that step the clock themselves.
    void runTick();
    // The commands waiting carried out, as the loop does when woken: for
    // tests that hold the wake-up to see a view post ahead of the field.
    int carryOutCommands();
    // Whether the control stream runs on a thread of its own.
    bool streamOnOwnThread() const { return m_streamThread != nullptr; }
    // The stream's thread joined: nothing it still holds is written after this.
    void stopStream();
    // Any thread, for as long as the field lives: when the stream writes next
    // (the window reads the controllers just before), and the watch the
    // window answers each time it reads them.
    const ControlStream& stream() const { return *m_stream; }
    WindowWatchdog& windowWatchdog() { return m_windowWatchdog; }
    // Any thread: the stream's thread stops every robot at once and holds it
    // stopped, without the field's thread carrying anything out (the window
    // closing mid-match while the field may be busy). Nothing when the tick
    // writes the messages itself.
    void stopAllOnStream();

    // A match has started and its rows are not yet written (Waiting included).
    bool matchInProgress() const;
    // Ends a match in progress at once: the stops first, then every
    // position's row with the status given.
    void abortMatch(const QString& statusText);
    // Every position reset once, at the end.
    void releasePositions();
    // The window is going: the ticks and the stream stop, and nothing more is asked of it.
    void detach();

private:
    // FieldLoopHandler
    void apply(const FieldCommand& command) override;
    void applied() override;
    void tick(int lateTicks) override;
    // After commands or a tick: the field published, the datagram sent, the window told.
    void showChanges();

    // The commands that change the positions and the match (FieldCorePositions.cpp).
    void assignTeam(int position, const QString& text, bool logoApproved);
    void assignModule(int position, int index);
    void disconnectPosition(int position);
    void applySettings(const MatchSettings& settings, const Preferences* preferences);
    void connectPosition(const FieldCommand& command);
    void removeAllTeams();
    void leaveMatchOver(int position);
    void setTimerLogo(int position, bool shown, const QString& teamNumber);
    void showFetchedLogo(int position, const QString& teamNumber);
    void takeStoredLogo(int position, const QString& teamNumber, const StoredLogo& stored);

    // The control stream (FieldCoreStream.cpp).
    void setUpStream(const DriverInputsHandOver* drivers);
    void startStream();
    void collectStream();
    void holdStopped(const FieldCommand& command);
    // A match whose window has not answered for the limit is halted (FieldCoreStream.cpp).
    void haltIfWindowStalled();

    CTervoFCSApp& m_app;
    Window m_window;
    // The field's copy of the preferences: the positions read it on the field's thread.
    Preferences m_prefs;
    std::array<std::unique_ptr<TeamEntry>, 4> m_entries;
    std::unique_ptr<MatchClock> m_clock;
    std::unique_ptr<FieldSnapshotSource> m_snapshots;
    std::unique_ptr<FieldCommandQueue> m_commands;
    std::unique_ptr<FieldLoop> m_loop;
    std::unique_ptr<FieldLoopNotifier> m_loopHost;
    // Outlives the stream's thread, which reads it.
    std::unique_ptr<ControlDrivers> m_streamDrivers;
    std::unique_ptr<ControlStream> m_stream;
    WindowWatchdog m_windowWatchdog;
    std::unique_ptr<FieldCommandQueue> m_streamCommands;
    std::unique_ptr<FieldLoop> m_streamLoop;
    std::unique_ptr<FieldLoopThread> m_streamThread;
    // What collectStream has taken of the stream's figures, per position.
    struct StreamSeen {
        quint64 sent = 0;
        quint64 lost = 0;
        quint64 late = 0;
        quint64 failed = 0;
        quint64 plans = 0;
    };
    std::array<StreamSeen, 4> m_streamSeen{};
    bool m_realtimeLogged = false;
    // The window answers the watch (the program's clock only).
    bool m_watchWindow = false;
    int m_tickPeriodMs = 0;
    // Control messages of this match that went out on a late tick, per position.
    std::array<qint32, 4> m_lateMessages{};
    // The link's requests to draw a position's team again on the audience display.
    std::array<quint32, 4> m_teamRedraws{};
    bool m_released = false;
    // The tick asked for the status datagram; it goes once the field is published.
    bool m_datagramDue = false;
    bool m_datagramMatchEnded = false;
};
