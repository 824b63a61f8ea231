#pragma once

#include "fcs/app/MatchInPlay.h"
#include "fcs/app/MatchLogRecord.h"
#include "fcs/app/MatchTypes.h"
#include "fcs/core/FieldCommand.h"

#include <QString>
#include <array>
#include <functional>

class Clock;
class WallClock;
class LogSink;
class TeamEntry;
class DriverInputsHandOver;
struct DriverInputs;
class MatchClockView;
class ModuleFinder;

// What one tick hands to the scoring server's status datagram.
struct TickReport {
    MatchPhase phase = MatchPhase::Idle;
    bool inEndGame = false;
    bool matchEndedThisTick = false;
    qint32 timeShown = 0;
    std::array<bool, 4> halted{};
    std::array<int, 4> levels{};
};

// The match clock and phase machine: one tick advances the match, shows the
// time, drives the four positions and plays the cues.
class MatchClock {
public:
    struct Services {
        const Clock& clock;
        const WallClock& wallClock;
        LogSink& log;
        MatchClockView& view;
        std::array<TeamEntry*, 4> positions;
        // The drivers' latest reading; none when the program has no controllers.
        const DriverInputsHandOver* drivers = nullptr;
        ModuleFinder* discovery = nullptr;
        // Plays a cue by the string number of its name; -1 plays nothing.
        std::function<void(int)> playCue;
        // Scoring-server seams: the pending match-log upload of idle phases and
        // the per-tick status datagram (only called while integration is active).
        std::function<void()> uploadPendingMatchLog;
        std::function<bool()> integrationActive;
        std::function<void(const TickReport&)> sendStatusDatagram;
        // Called when a match ends (per-match debug log close and upload).
        std::function<void()> matchEnded;
        // A match was played or stopped: the window records it in the schedule.
        std::function<void(const MatchMark&)> matchMarked;
    };

    MatchClock(Services services, const MatchSettings& settings);

    void OnTick();
    // Whether the drivers' reading is too old to drive with (the thread that
    // polls stalled): it then counts as "not read". None: every reading holds.
    void setDriversStale(std::function<bool(const DriverInputs&)> stale) { m_driversStale = std::move(stale); }
    // Starts the match, or its next period, with what the operator answered
    // before: without a team at all it starts only when that was allowed.
    void StartMatch(const StartRequest& request = {});
    void StopMatch(StopCause cause = StopCause::StopMatch);
    void HaltPosition(int position, StopCause cause = StopCause::EStop);
    void ClearEStops();

    // The match the window has loaded, handed over whenever it changes.
    void setCurrentMatch(const CurrentMatch& match);
    const CurrentMatch& currentMatch() const { return m_match.loaded(); }
    // The match a stop, an abort or the end records against: the one the
    // running match was started for, or between matches the loaded one.
    const CurrentMatch& matchInPlay() const { return m_match.marked(inMatch()); }
    // The schedule's mark of that match goes to the window (an abort's, say).
    void markMatchInPlay(MatchMark::Status status) const { m_match.mark(inMatch(), status); }

    MatchPhase phase() const { return m_phase; }
    // The clock time at which the current (or latest) period ends.
    qint32 periodEndMs() const { return m_periodStart + m_periodSeconds * 1000; }
    const MatchSettings& settings() const { return m_settings; }
    void setSettings(const MatchSettings& settings) { m_settings = settings; }
    int TeamStatusSummary() const { return m_summary; }
    int cachedLevel(int position) const { return m_levels[static_cast<size_t>(position)]; }
    QString cachedText(int position) const { return m_texts[static_cast<size_t>(position)]; }
    // What the cached text means and what to do, read once per new text.
    QString cachedHelp(int position) const { return m_helps[static_cast<size_t>(position)]; }
    bool inEndGame() const { return m_inEndGame; }
    // What the last tick put on the clocks.
    qint32 timeShown() const { return m_timeShown; }
    TimerStyle timerStyle() const { return m_timerStyle; }
    // The audience display's period indicators of the latest tick: end game, tele-op, autonomous.
    const std::array<PeriodIndicator, 3>& indicators() const { return m_indicators; }
    void clearEndGame() { m_inEndGame = false; }
    MatchLogRecord& matchLogRecord() { return m_record; }
    const MatchLogRecord& matchLogRecord() const { return m_record; }
    qint32 autonomousFlag() const { return m_autonomousFlag; }
    // Time played of the match: the periods' running time, the pause left out.
    qint32 matchTimeMs() const;
    // How a position was stopped in the current or latest match; none when it was not.
    const StopNote& positionStop(int position) const { return m_stops[static_cast<size_t>(position)]; }
    // How the latest match was halted before its time; none once it ended
    // normally, or another match is started or loaded.
    const StopNote& matchStop() const { return m_matchStop; }
    // The match that halt is of: "3"; empty without a match loaded.
    const QString& haltedMatch() const { return m_haltedMatch; }

    // Leaves MatchOver for Idle (Remove All Teams, configuration OK, and the
    // Connect/Disconnect rule of the main window).
    void returnToIdle();
    // The "Current Mode" text's string number and colour role (0 default,
    // 2 caution, 3 OK) for the phase.
    int modeTextId() const;
    int modeColourRole() const;

private:
    void StartAutonomous();
    void StartTeleop();
    bool EndPeriod();
    void EndMatch();
    void FinishMatch();
    void sendControlMessages(int stopFlag, const DriverInputs* drivers);
    void runningService();
    void idleService(int position, const DriverInputs* drivers);
    void idleServiceAll(const DriverInputs* drivers);
    void refreshStatus(int position, bool inMatch);
    void computeSummary();
    bool stopAllRobots();
    void playCue(int id);
    bool inMatch() const { return m_phase != MatchPhase::Idle && m_phase != MatchPhase::MatchOver; }
    TeamEntry& entry(int position) { return *m_s.positions[static_cast<size_t>(position)]; }

    Services m_s;
    std::function<bool(const DriverInputs&)> m_driversStale;
    MatchSettings m_settings;
    MatchPhase m_phase = MatchPhase::Idle;
    qint32 m_periodStart = 0;
    qint32 m_periodSeconds = 0;
    qint32 m_matchOverUntil = 0;
    qint32 m_warningAt = 0;
    qint32 m_autonomousFlag = 0;
    bool m_inEndGame = false;
    qint32 m_timeShown = 0;
    TimerStyle m_timerStyle = TimerStyle::Neutral;
    std::array<PeriodIndicator, 3> m_indicators{PeriodIndicator::Pending, PeriodIndicator::Pending,
                                                PeriodIndicator::Pending};
    qint32 m_lastDiscoveryNudge = 0;
    std::array<int, 4> m_levels{4, 4, 4, 4};
    std::array<QString, 4> m_texts;
    std::array<QString, 4> m_helps;
    int m_summary = 0;
    MatchLogRecord m_record;
    MatchInPlay m_match;
    qint32 m_playedMs = 0; // match time of the periods before the current one
    std::array<StopNote, 4> m_stops{};
    StopNote m_matchStop;
    QString m_haltedMatch;
};
