/*
 * Drives the match clock through its phases using a fake monotonic clock, a fixed wall clock and
 * four fake positions, and checks phase changes, timer display, sound cues, log lines, schedule
 * marks and per-position stop notes. Each fixture builds a MatchClock from Services that hold the
 * fakes, a cue recorder and a callback that writes schedule marks into the match array. Time moves
 * only through tick, which advances the fake clock and runs one OnTick. Settings must be filled in
 * before build, because they are passed to the clock when it is constructed. Parameterized tables
 * cover phase transitions, end-game warnings and stop notes.
 */
#include "FakePosition.h"
#include "RecordingView.h"
#include "tests/support/FakeClock.h"
#include "tests/support/RecordingLog.h"
#include "tests/support/ScriptedPrompt.h"

#include "fcs/app/FieldSnapshotSource.h"
#include "fcs/app/MatchClock.h"
#include "fcs/resources/StringTable.h"
#include "fcs/schedule/MatchArray.h"
#include "fcs/schedule/ScheduleCopies.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// The default step per tick in milliseconds. Several expectations are worked out in multiples of
// it, such as the (-33, 0] window at a period's end.
constexpr qint32 kTick = 33;

// Shared by every test here. The four positions exist from SetUp, but the clock exists only after
// build, so a test can change settings and positions first.
struct ClockFixture : ::testing::Test {
    FakeClock clock;
    FixedWallClock wall;
    RecordingLog log;
    ScriptedPrompt prompt;
    CMatchArray matches;
    RecordingView view;
    std::array<std::unique_ptr<FakePosition>, 4> positions;
    // Each cue number the clock asks to play, in order. count reads it to check how many times a
    // cue sounded.
    std::vector<int> cues;
    std::unique_ptr<MatchClock> match;
    // Read only by build. Changing it after build has no effect on the clock already made.
    MatchSettings settings;

    void SetUp() override
    {
        // The match array gets its status texts from the string table before any match is added or
        // marked.
        matches.SetStatusTexts(Str(263), Str(264));
        for (int t = 0; t < 4; ++t)
            positions[static_cast<size_t>(t)] = std::make_unique<FakePosition>(clock, log, t);
    }

    // Builds a new MatchClock each time it is called, so a loop that reuses the fixture starts
    // every case from a fresh clock while keeping the same positions and match array.
    void build()
    {
        // The schedule's marks are carried out as the window does, and the
        // clock holds the current match as the window hands it over.
        MatchClock::Services services{clock, wall, log, view,
                                      {pos(0), pos(1), pos(2), pos(3)}, nullptr, nullptr,
                                      [this](int cue) { cues.push_back(cue); }, {}, {}, {}, {},
                                      [this](const MatchMark& mark) { MarkMatch(matches, mark); }};
        // Moving the services in means the callbacks capture this fixture, which must outlive the
        // clock.
        match = std::make_unique<MatchClock>(std::move(services), settings);
        // The clock is handed a copy of the current match as the window would; a later change to
        // the array reaches the clock only through another setCurrentMatch.
        match->setCurrentMatch(CurrentMatchOf(matches));
    }

    // Returns a raw pointer; ownership stays with positions, and both the clock and the tests read
    // the same objects.
    FakePosition* pos(int t) { return positions[static_cast<size_t>(t)].get(); }

    // Every position named and good, so Start Match asks nothing.
    void teamsPresent()
    {
        // Status level 3 with a name is what these tests treat as a good position, so StartMatch
        // proceeds without any request flags.
        for (int t = 0; t < 4; ++t) {
            pos(t)->SetModuleName(QStringLiteral("NXT%1").arg(1000 + t));
            pos(t)->statusLevel = 3;
            pos(t)->statusText = QStringLiteral("Ready");
        }
    }

    // The clock reads elapsed time only from the fake clock, so a larger advance models a slow
    // tick rather than many ticks.
    void tick(qint32 advance = kTick)
    {
        clock.advance(advance);
        match->OnTick();
    }

    // Ticks until the phase changes or the limit passes; returns the ticks taken.
    int tickUntilPhaseLeaves(MatchPhase phase, int limit = 100000)
    {
        // The limit stops a phase that never changes from looping forever; the returned count lets
        // a test assert that a change took exactly one tick.
        int ticks = 0;
        while (match->phase() == phase && ticks < limit) {
            tick();
            ++ticks;
        }
        return ticks;
    }

    // The idle tick comes before StartMatch because the status summary used by Start Match is only
    // computed on a tick.
    void startReadyMatch()
    {
        teamsPresent();
        build();
        tick(); // idle tick computes the status summary
        match->StartMatch();
    }

    // Counts how many times one cue number was played during the test.
    int count(int cue) const { return static_cast<int>(std::count(cues.begin(), cues.end(), cue)); }
};

// --- the phase machine -------------------------------------------------------

struct TransitionCase {
    // Printed with a failed expectation so a table row can be told apart.
    const char* name;
    // Empty for rows that keep the default settings; otherwise applied before the clock is built.
    std::function<void(MatchSettings&)> configure;
    std::function<void(ClockFixture&)> drive;
    MatchPhase expected;
};

// Inherits the fixture so every row gets its own fresh positions, settings and clock.
class PhaseTransitions : public ClockFixture, public ::testing::WithParamInterface<TransitionCase> {
};

TEST_P(PhaseTransitions, EndsInExpectedPhase)
{
    // A reference into the static table, valid for the whole test.
    const TransitionCase& c = GetParam();
    // configure must run before startReadyMatch, since build is what hands the settings to the
    // clock.
    if (c.configure)
        c.configure(settings);
    startReadyMatch();
    c.drive(*this);
    // Phases are compared as ints so a mismatch prints as a number.
    EXPECT_EQ(static_cast<int>(match->phase()), static_cast<int>(c.expected)) << c.name;
}

void noop(ClockFixture&) {}
// One tick is enough to turn a Starting phase into its Running phase.
void oneTick(ClockFixture& f) { f.tick(); }
// Leaves AutonomousStarting and then AutonomousRunning, ending in whatever phase follows the
// autonomous period under the current settings.
void throughAutonomous(ClockFixture& f) { f.tickUntilPhaseLeaves(MatchPhase::AutonomousStarting);
                                           f.tickUntilPhaseLeaves(MatchPhase::AutonomousRunning); }
void throughTeleop(ClockFixture& f)
{
    // Same as throughAutonomous but for tele-op; it ends in Idle or MatchOver depending on whether
    // autonomous was enabled.
    f.tickUntilPhaseLeaves(MatchPhase::TeleopStarting);
    f.tickUntilPhaseLeaves(MatchPhase::TeleopRunning);
}

// Each row sets settings, drives the clock from just after StartMatch, and names the phase
// expected at the end.
const TransitionCase kTransitions[] = {
    {"start with autonomous", {}, noop, MatchPhase::AutonomousStarting},
    {"start without autonomous", [](MatchSettings& s) { s.autonomousEnabled = false; }, noop,
     MatchPhase::TeleopStarting},
    {"starting becomes running on the next tick", {}, oneTick, MatchPhase::AutonomousRunning},
    {"autonomous end with pause waits", {}, throughAutonomous, MatchPhase::Waiting},
    {"autonomous end, robots not stopping, stays ended", {},
     [](ClockFixture& f) {
         // Fake robots that do not report stopping keep the clock in AutonomousEnded instead of
         // moving to Waiting.
         for (int t = 0; t < 4; ++t)
             f.pos(t)->stops = false;
         throughAutonomous(f);
         f.tick();
     },
     MatchPhase::AutonomousEnded},
    {"no pause and every robot ready starts tele-op", [](MatchSettings& s) { s.pauseBetweenPeriods = false; },
     [](ClockFixture& f) {
         throughAutonomous(f);
         f.tick();
     },
     MatchPhase::TeleopStarting},
    {"no pause but one robot not ready keeps waiting",
     [](MatchSettings& s) { s.pauseBetweenPeriods = false; },
     [](ClockFixture& f) {
         // Set before autonomous, so one robot is already not ready when the ended period checks
         // readiness for an immediate tele-op start.
         f.pos(2)->teleopReady = false;
         throughAutonomous(f);
         f.tick();
         f.tick();
     },
     MatchPhase::Waiting},
    {"a halted robot that is not ready does not hold tele-op",
     [](MatchSettings& s) { s.pauseBetweenPeriods = false; },
     [](ClockFixture& f) {
         throughAutonomous(f);
         // Set after autonomous, together with halted: a halted robot's readiness is not waited
         // for.
         f.pos(2)->teleopReady = false;
         f.pos(2)->halted = true;
         f.tick();
     },
     MatchPhase::TeleopStarting},
    {"pause: Continue starts tele-op", {},
     [](ClockFixture& f) {
         throughAutonomous(f);
         f.tick();
         f.match->StartMatch();
     },
     MatchPhase::TeleopStarting},
    {"autonomous only ends in idle", [](MatchSettings& s) { s.teleopEnabled = false; }, throughAutonomous,
     MatchPhase::Idle},
    {"whole match ends in idle", {},
     [](ClockFixture& f) {
         throughAutonomous(f);
         f.match->StartMatch();
         throughTeleop(f);
     },
     MatchPhase::Idle},
    {"tele-op only ends in match over", [](MatchSettings& s) { s.autonomousEnabled = false; },
     throughTeleop, MatchPhase::MatchOver},
    {"stop match with autonomous enabled", {},
     [](ClockFixture& f) {
         f.tick();
         f.match->StopMatch();
     },
     MatchPhase::Idle},
    {"stop match without autonomous", [](MatchSettings& s) { s.autonomousEnabled = false; },
     [](ClockFixture& f) {
         f.tick();
         f.match->StopMatch();
     },
     MatchPhase::MatchOver},
    {"start in a running period does nothing", {},
     [](ClockFixture& f) {
         f.tick();
         f.match->StartMatch();
     },
     MatchPhase::AutonomousRunning},
};

// Runs every row of kTransitions as its own test.
INSTANTIATE_TEST_SUITE_P(MatchClock, PhaseTransitions, ::testing::ValuesIn(kTransitions));

// With neither period enabled, StartMatch leaves the clock Idle, and the next tick shows 0 in the
// neutral style.
TEST_F(ClockFixture, BothPeriodsDisabledStartDoesNothingAndShowsNeutralZero)
{
    settings.autonomousEnabled = false;
    settings.teleopEnabled = false;
    startReadyMatch();
    EXPECT_EQ(match->phase(), MatchPhase::Idle);
    tick();
    EXPECT_EQ(view.time, 0);
    EXPECT_EQ(view.style, TimerStyle::Neutral);
}

// --- display values -----------------------------------------------------------

TEST_F(ClockFixture, DisplayValuesFollowThePhase)
{
    // Autonomous 10 s, tele-op 20 s, end game in the last 5 s, so the end-game style starts once
    // 15000 ms of tele-op have elapsed.
    settings.autonomousSeconds = 10;
    settings.teleopSeconds = 20;
    settings.warningSeconds = 5;
    teamsPresent();
    build();

    // Before any match the idle tick already shows the autonomous length, 10000 ms, as the next
    // period.
    tick();
    EXPECT_EQ(view.time, 10000);
    EXPECT_EQ(view.style, TimerStyle::Autonomous);
    EXPECT_EQ(view.autonomous, PeriodIndicator::Next);
    EXPECT_EQ(view.teleop, PeriodIndicator::Pending);
    EXPECT_EQ(view.endGame, PeriodIndicator::Pending);

    match->StartMatch();
    tick();
    EXPECT_EQ(view.time, 10000) << "the starting tick shows the full length";
    EXPECT_EQ(view.autonomous, PeriodIndicator::Running);

    // The period started at StartMatch, so 33 ms from the starting tick plus 1000 ms gives 10000 -
    // 1033 remaining.
    tick(1000);
    EXPECT_EQ(view.time, 10000 - 1033);
    EXPECT_EQ(view.style, TimerStyle::Autonomous);

    tickUntilPhaseLeaves(MatchPhase::AutonomousRunning);
    ASSERT_EQ(match->phase(), MatchPhase::Waiting);
    tick();
    EXPECT_EQ(view.time, 0) << "the ended period stays at 0 for five seconds";
    EXPECT_EQ(view.style, TimerStyle::Autonomous);
    EXPECT_EQ(view.teleop, PeriodIndicator::Next);

    // After the five seconds at 0, the display switches to the tele-op length of 20000 ms, still
    // marked as next.
    tick(5000);
    EXPECT_EQ(view.time, 20000);
    EXPECT_EQ(view.style, TimerStyle::Teleop);
    EXPECT_EQ(view.teleop, PeriodIndicator::Next);

    match->StartMatch();
    tick();
    EXPECT_EQ(view.time, 20000);
    EXPECT_EQ(view.style, TimerStyle::Teleop);
    // 33 + 14000 = 14033 ms elapsed, below the 15000 ms where the end game begins.
    tick(14000);
    EXPECT_EQ(view.style, TimerStyle::Teleop);
    EXPECT_FALSE(match->inEndGame());
    // 16033 ms elapsed is past 15000, so the end-game style and indicator take over.
    tick(2000);
    EXPECT_EQ(view.style, TimerStyle::EndGame);
    EXPECT_EQ(view.endGame, PeriodIndicator::Running);
    EXPECT_TRUE(match->inEndGame());

    tickUntilPhaseLeaves(MatchPhase::TeleopRunning);
    ASSERT_EQ(match->phase(), MatchPhase::Idle);
    tick();
    EXPECT_EQ(view.time, 0);
    EXPECT_EQ(view.style, TimerStyle::EndGame);
    EXPECT_FALSE(match->inEndGame()) << "an idle tick clears the end game";
    // Five seconds after the match ends, the idle display goes back to the autonomous length.
    tick(5000);
    EXPECT_EQ(view.time, 10000);
    EXPECT_EQ(view.style, TimerStyle::Autonomous);
}

TEST_F(ClockFixture, PeriodEndsOnEarliestTickAtOrPastItsLength)
{
    startReadyMatch();
    // Checks that a period ends on the first tick at or past its length, not one tick late.
    tick(); // AutonomousStarting -> AutonomousRunning, period started at StartMatch
    qint32 lastShown = 0;
    while (match->phase() == MatchPhase::AutonomousRunning) {
        lastShown = view.time;
        tick();
    }
    // The tick that ended the period showed a time in (-one tick, 0].
    EXPECT_LE(view.time, 0);
    // The ending tick overshot by less than one whole tick, and the tick before it still showed
    // time left.
    EXPECT_GT(view.time, -kTick);
    EXPECT_GT(lastShown, 0);
    EXPECT_EQ(count(190), 1) << "ENDAUTON";
    // Log lines begin with a position number; match-wide entries carry -1, as position 0's Auto
    // E-Stop carries 0.
    EXPECT_TRUE(log.lines.contains(QStringLiteral("-1|Match Complete")));
}

// --- the end-game warning -----------------------------------------------------

struct WarningCase {
    // Tele-op length in seconds; autonomous is turned off for these cases.
    int teleopSeconds;
    int warningSeconds;
    bool endOfMatchWarning;
    // Step per tick; 4000 ms checks that a coarse clock still sounds the warning exactly once.
    qint32 tickMs;
    // How many times cue 277 must sound over the whole match.
    int expectedWarnings;
    bool endGameStyleSeen;
};

// A fresh fixture for each WarningCase.
class EndGameWarning : public ClockFixture, public ::testing::WithParamInterface<WarningCase> {};

TEST_P(EndGameWarning, SoundsAtMostOncePerPeriod)
{
    const WarningCase c = GetParam();
    settings.autonomousEnabled = false;
    settings.teleopSeconds = c.teleopSeconds;
    settings.warningSeconds = c.warningSeconds;
    settings.endOfMatchWarning = c.endOfMatchWarning;
    startReadyMatch();
    bool sawEndGameStyle = false;
    // Capped at 100000 ticks so a clock that never reaches MatchOver fails the assertion below
    // instead of hanging.
    for (int i = 0; i < 100000 && match->phase() != MatchPhase::MatchOver; ++i) {
        tick(c.tickMs);
        sawEndGameStyle = sawEndGameStyle || view.style == TimerStyle::EndGame;
    }
    // Only tele-op runs, so the match has to end in MatchOver.
    ASSERT_EQ(match->phase(), MatchPhase::MatchOver);
    EXPECT_EQ(count(277), c.expectedWarnings);
    EXPECT_EQ(sawEndGameStyle, c.endGameStyleSeen);
    EXPECT_EQ(count(107), 1) << "ENDMATCH once";
}

// The rows cover a normal 5 s warning, coarse 4 s ticks, the warning switched off, a warning as
// long as the period (20) or longer (25), none of which sound or colour, and a zero-second one.
INSTANTIATE_TEST_SUITE_P(MatchClock, EndGameWarning,
                         ::testing::Values(WarningCase{20, 5, true, 33, 1, true},
                                           WarningCase{20, 5, true, 4000, 1, true},
                                           WarningCase{20, 5, false, 33, 0, false},
                                           WarningCase{20, 20, true, 33, 0, false},
                                           WarningCase{20, 25, true, 33, 0, false},
                                           // A zero-second end game is only the last tick's
                                           // colour; it never sounds at the end.
                                           WarningCase{20, 0, true, 33, 0, true}));

// --- MatchOver and the ways back ------------------------------------------------

TEST_F(ClockFixture, MatchOverHoldsUntilReturnedToIdle)
{
    // Tele-op only, so the end is MatchOver, which holds until returnToIdle.
    settings.autonomousEnabled = false;
    startReadyMatch();
    // Only position 1 is linked, and only it gets the match-over flag; unlinked position 0 does
    // not.
    pos(1)->connected = true;
    throughTeleop(*this);
    ASSERT_EQ(match->phase(), MatchPhase::MatchOver);
    EXPECT_TRUE(pos(1)->matchOver);
    EXPECT_FALSE(pos(0)->matchOver);
    EXPECT_EQ(Str(match->modeTextId()), QStringLiteral("Match Over"));
    // A whole minute of ticks does not leave MatchOver on its own.
    tick(60000);
    EXPECT_EQ(match->phase(), MatchPhase::MatchOver);
    match->StartMatch();
    EXPECT_EQ(match->phase(), MatchPhase::MatchOver) << "no new match until the field is cleared";
    match->returnToIdle();
    EXPECT_EQ(match->phase(), MatchPhase::Idle);
}

TEST_F(ClockFixture, EndOfMatchMarksCurrentMatchPlayed)
{
    // One scheduled match named 12 is made current, so the end of the match has something to mark.
    matches.AddMatch(QStringLiteral("12"), 1, {}, {}, {}, {}, {}, {}, {});
    matches.SetCurrentIndex(0);
    // One-second periods keep the tick loops short.
    settings.autonomousSeconds = 1;
    settings.teleopSeconds = 1;
    startReadyMatch();
    throughAutonomous(*this);
    match->StartMatch();
    throughTeleop(*this);
    // A played end marks the match with status 1, the mark callback writing through to the array.
    EXPECT_EQ(matches.GetMatch(0)->m_nStatus, 1);
    EXPECT_EQ(view.caption, QStringLiteral("Match 12 Complete"));
    EXPECT_EQ(match->matchLogRecord().statusText, QStringLiteral("Played"));
    EXPECT_EQ(match->matchLogRecord().matchName, QStringLiteral("12"));
    EXPECT_EQ(pos(0)->finished, 1);
}

TEST_F(ClockFixture, StopMatchHaltsCurrentMatchAndFinishesStats)
{
    // A match named 3 is current, so the stop has a match to mark as halted.
    matches.AddMatch(QStringLiteral("3"), 1, {}, {}, {}, {}, {}, {}, {});
    matches.SetCurrentIndex(0);
    startReadyMatch();
    // One tick moves the match into AutonomousRunning before it is stopped.
    tick();
    match->StopMatch();
    // Status 2 is what a halt writes, against 1 for a played match.
    EXPECT_EQ(matches.GetMatch(0)->m_nStatus, 2);
    EXPECT_EQ(match->matchLogRecord().statusText, QStringLiteral("Halted"));
    EXPECT_EQ(count(108), 1) << "FOGHORN";
    // A stop finishes every position's statistics and sends each at least one stop request.
    for (int t = 0; t < 4; ++t) {
        EXPECT_EQ(pos(t)->finished, 1);
        EXPECT_GE(pos(t)->stopRequests, 1);
    }
}

TEST_F(ClockFixture, WithoutCurrentMatchTheEndShowsMatchComplete)
{
    // No match is current, so the caption carries no match name.
    settings.autonomousSeconds = 1;
    settings.teleopEnabled = false;
    startReadyMatch();
    throughAutonomous(*this);
    EXPECT_EQ(view.caption, QStringLiteral("Match Complete"));
}

// The window may load the next match while the field is in one (once the
// field runs on a thread of its own, the window's view of it lags): what the
// end, a stop or the last robot's E-stop records is for the match started.
TEST_F(ClockFixture, TheMatchOverIsMarkedOnTheMatchStartedNotTheOneLoadedSince)
{
    // Each way the match can end, with the mark and caption it should leave.
    struct Case {
        const char* what;
        std::function<void(ClockFixture&)> end;
        MatchMark::Status status;
        const char* caption; // what the end shows; none for a stop
    };
    const Case cases[] = {
        {"played to the end", throughTeleop, MatchMark::Played, "Match 12 Complete"},
        {"Stop Match", [](ClockFixture& f) { f.match->StopMatch(); }, MatchMark::Halted, ""},
        {"the last linked robot E-stopped", [](ClockFixture& f) { f.match->HaltPosition(1); }, MatchMark::Halted,
         ""},
    };
    // Each case rebuilds the schedule and the clock so that earlier cases leave no marks behind.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        matches.RemoveAllMatches();
        matches.AddMatch(QStringLiteral("12"), 1, {}, {}, {}, {}, {}, {}, {});
        matches.AddMatch(QStringLiteral("13"), 2, {}, {}, {}, {}, {}, {}, {});
        matches.SetCurrentIndex(0);
        view.caption.clear();
        // Tele-op only, one second long, so both the end and the stops land in MatchOver.
        settings.autonomousEnabled = false;
        settings.teleopSeconds = 1;
        startReadyMatch();
        // Position 1 is the only linked robot, so halting it is the last linked robot's E-stop.
        pos(1)->connected = true;
        tick();
        // Loading match 13 after the start must not redirect the end's mark or record away from
        // match 12.
        matches.SetCurrentIndex(1);
        match->setCurrentMatch(CurrentMatchOf(matches));
        c.end(*this);
        EXPECT_EQ(match->phase(), MatchPhase::MatchOver);
        EXPECT_EQ(matches.GetMatch(0)->m_nStatus, c.status);
        // The match loaded later keeps status 0, untouched by the end of the match before it.
        EXPECT_EQ(matches.GetMatch(1)->m_nStatus, 0);
        EXPECT_EQ(view.caption, QString::fromLatin1(c.caption));
        EXPECT_EQ(match->matchLogRecord().matchName, QStringLiteral("12"));
        EXPECT_EQ(match->currentMatch().number, QStringLiteral("13")) << "still the one loaded";
    }
}

// --- E-Stop ---------------------------------------------------------------------

TEST_F(ClockFixture, EStoppingTheLastRunningRobotStopsTheMatch)
{
    startReadyMatch();
    // Only positions 0 and 3 are linked, so the match goes on until both are E-stopped.
    pos(0)->connected = true;
    pos(3)->connected = true;
    tick();
    match->HaltPosition(0);
    EXPECT_EQ(match->phase(), MatchPhase::AutonomousRunning);
    EXPECT_TRUE(pos(0)->halted);
    match->HaltPosition(3);
    // With autonomous enabled, the stop caused by the last E-stop lands in Idle, as Stop Match
    // does.
    EXPECT_EQ(match->phase(), MatchPhase::Idle);
    EXPECT_EQ(count(108), 1);
    EXPECT_FALSE(pos(0)->halted) << "Stop Match clears the E-Stops";
}

TEST_F(ClockFixture, HaltedRobotGetsStopFlagAndRunsAgainInTeleop)
{
    startReadyMatch();
    pos(0)->connected = true;
    pos(1)->connected = true;
    tick();
    match->HaltPosition(1);
    // Clearing both message lists before one tick leaves exactly the messages of that tick.
    pos(1)->messages.clear();
    pos(0)->messages.clear();
    tick();
    // One tick sends one control message per position.
    ASSERT_EQ(pos(1)->messages.size(), 1u);
    EXPECT_EQ(pos(1)->messages[0].stopFlag, 1);
    EXPECT_EQ(pos(0)->messages[0].stopFlag, 0);
    // The robot that is not halted keeps running in autonomous mode.
    EXPECT_EQ(pos(0)->messages[0].autonomousFlag, 1);

    throughAutonomous(*this);
    // E-stops made in autonomous are cleared by the time tele-op runs.
    EXPECT_FALSE(pos(1)->halted) << "autonomous E-Stops are lifted for tele-op";
}

TEST_F(ClockFixture, ControlMessagesCarryModeAndStopFlags)
{
    startReadyMatch();
    // The tick that turns Starting into Running sends a stop flag.
    tick(); // starting tick: stop flag 1
    ASSERT_EQ(pos(2)->messages.size(), 1u);
    EXPECT_EQ(pos(2)->messages[0].stopFlag, 1);
    EXPECT_EQ(pos(2)->messages[0].autonomousFlag, 1);
    tick();
    // The running ticks that follow clear the stop flag.
    EXPECT_EQ(pos(2)->messages.back().stopFlag, 0);
    EXPECT_FALSE(pos(2)->messages.back().withJoysticks) << "autonomous never carries sticks";

    throughAutonomous(*this);
    match->StartMatch();
    // The tele-op starting tick sends stops again, now without the autonomous flag.
    tick();
    EXPECT_EQ(pos(2)->messages.back().autonomousFlag, 0);
    EXPECT_EQ(pos(2)->messages.back().stopFlag, 1);
}

TEST_F(ClockFixture, DroppedRobotIsReconnectedInEveryRunningPeriod)
{
    // The same drop is tried in an autonomous period and in a tele-op period.
    struct Case {
        const char* what;
        MatchPhase dropIn;
    } cases[] = {{"autonomous", MatchPhase::AutonomousRunning},
                 {"tele-operated", MatchPhase::TeleopRunning}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Settings are reset on every pass because build reads them again for the new clock.
        settings.autonomousEnabled = true;
        settings.autonomousSeconds = 10;
        settings.teleopSeconds = 10;
        settings.pauseBetweenPeriods = false;
        teamsPresent();
        build();
        // Every robot is linked, so only the dropped one should be reconnected.
        for (int t = 0; t < 4; ++t)
            pos(t)->connected = true;
        tick();
        match->StartMatch();
        // One tick from Starting to Running, as in the transition table.
        ASSERT_EQ(tickUntilPhaseLeaves(MatchPhase::AutonomousStarting), 1);
        // No pause between periods, so each phase up to TeleopRunning is left by ticking alone.
        if (c.dropIn == MatchPhase::TeleopRunning) {
            tickUntilPhaseLeaves(MatchPhase::AutonomousRunning);
            tickUntilPhaseLeaves(MatchPhase::AutonomousEnded);
            tickUntilPhaseLeaves(MatchPhase::Waiting);
            tickUntilPhaseLeaves(MatchPhase::TeleopStarting);
        }
        ASSERT_EQ(match->phase(), c.dropIn);
        const int before = pos(1)->connectCalls;
        pos(1)->connected = false;
        // 90 ticks of 33 ms is 2970 ms, about three seconds, which gives the 2 to 4 tries checked
        // below.
        for (int i = 0; i < 3 * 30; ++i)
            tick();
        EXPECT_GE(pos(1)->connectCalls - before, 2) << "retried about once a second";
        EXPECT_LE(pos(1)->connectCalls - before, 4);
        // Position 0 never dropped, so it got no connect calls in either period.
        EXPECT_EQ(pos(0)->connectCalls, 0) << "a linked robot is left alone";
    }
}

TEST_F(ClockFixture, AutoEStopOnlyAfter121SecondsOfSilence)
{
    // Tele-op only, 300 s long, so the 121 s of silence fits inside the period.
    settings.autonomousEnabled = false;
    settings.teleopSeconds = 300;
    teamsPresent();
    build();
    pos(0)->connected = true;
    // Position 1 stays linked for the whole test, so the match keeps running after position 0 is
    // halted.
    pos(1)->connected = true;
    tick();
    match->StartMatch(); // connectedAtTeleopStart is taken here
    tick();
    ASSERT_TRUE(pos(0)->connectedAtTeleopStart);
    pos(0)->connected = false; // the link drops; nothing more is heard

    // The period started 33 ms ago; silence is counted from then.
    for (int i = 0; i < 1200; ++i) {
        // 1200 ticks of 100 ms take silence from 33 to 120033 ms without a halt.
        tick(100);
        ASSERT_FALSE(pos(0)->halted) << "halted early after " << (i + 1) * 100 << " ms";
    }
    // Over about 120 s, reconnects come about once a second, hence 105 to 121.
    EXPECT_GE(pos(0)->connectCalls, 105) << "reconnect tried about once a second";
    EXPECT_LE(pos(0)->connectCalls, 121);
    // Each reconnect attempt also counts as a try on the position.
    EXPECT_EQ(pos(0)->reconnectTries, pos(0)->connectCalls);
    EXPECT_EQ(pos(0)->reconnects, 0) << "attempts are not drops: the entry counts those";
    // 120033 + 967 = 121000 ms: silence equal to the limit does not halt.
    tick(967); // exactly 121 s of silence: not yet
    EXPECT_FALSE(pos(0)->halted);
    // 121001 ms is past the limit, so the robot is halted automatically.
    tick(1);
    EXPECT_TRUE(pos(0)->halted);
    // The halt leaves a note on the position and a log line carrying its position number.
    EXPECT_TRUE(pos(0)->notes.contains(QStringLiteral("Auto E-Stop - ")));
    EXPECT_TRUE(log.lines.contains(QStringLiteral("0|Auto E-Stop")));
    EXPECT_EQ(match->phase(), MatchPhase::TeleopRunning) << "position 1 still runs";
    EXPECT_FALSE(pos(1)->halted);
}

// --- Start Match ------------------------------------------------------------------

// The window asks about a match without teams; the clock only carries the answer out.
TEST_F(ClockFixture, StartWithNoTeamsNeedsTheOperatorsOkAndAsksNothing)
{
    // No call to teamsPresent, so every position is unnamed.
    build();
    tick();
    // A plain start with no teams leaves the clock Idle.
    match->StartMatch();
    EXPECT_EQ(match->phase(), MatchPhase::Idle);
    StartRequest allowed;
    allowed.withoutTeams = true;
    // The request carrying the window's approval starts the match.
    match->StartMatch(allowed);
    EXPECT_EQ(match->phase(), MatchPhase::AutonomousStarting);
    // Nothing was sent to the scripted prompt at any point.
    EXPECT_TRUE(prompt.asked.isEmpty()) << "the field never asks";
}

TEST_F(ClockFixture, StatusSummaryAndItsLogLines)
{
    teamsPresent();
    // Levels 3, 3, 2, 3 give a summary of 2, then lowering position 1 to 1 gives 1.
    pos(2)->statusLevel = 2;
    build();
    tick();
    EXPECT_EQ(match->TeamStatusSummary(), 2);
    pos(1)->statusLevel = 1;
    pos(1)->statusText = QStringLiteral("Broken");
    tick();
    EXPECT_EQ(match->TeamStatusSummary(), 1);
    // Starting with a position below the good level logs that some teams had errors.
    match->StartMatch();
    EXPECT_TRUE(log.lines.contains(QStringLiteral("-1|Some Teams had Errors")));
    EXPECT_TRUE(view.statusShown.contains(QStringLiteral("1:1:Broken")));
}

TEST_F(ClockFixture, EditedTeamsAreRecordedOnlyWhenEdited)
{
    // Match 5 is scheduled with teams 0001, 0002 against 0003, 0004.
    matches.AddMatch(QStringLiteral("5"), 1, QStringLiteral("0001"), QStringLiteral("0002"), {},
                     QStringLiteral("0003"), QStringLiteral("0004"), {}, {});
    matches.SetCurrentIndex(0);
    startReadyMatch();
    // An unedited start leaves the caption untouched.
    EXPECT_EQ(view.captionRefreshes, 0);
    // Stop returns the clock to idle so a second start is possible.
    match->StopMatch();

    StartRequest edited;
    edited.teamsEdited = true;
    // The second team is replaced, so the log shows the new line-up.
    edited.teams = {QStringLiteral("0001"), QStringLiteral("0009"), QStringLiteral("0003"), QStringLiteral("0004")};
    match->StartMatch(edited);
    // Only the edited start refreshes the caption.
    EXPECT_EQ(view.captionRefreshes, 1);
    EXPECT_TRUE(log.lines.contains(QStringLiteral("-1|Modified match: 0001,0009 vs 0003,0004")));
}

TEST_F(ClockFixture, StartLogsLengthsAndFillsTheRecord)
{
    // 125 s is written in the log and in the record as 02:05.
    settings.teleopSeconds = 125;
    startReadyMatch();
    EXPECT_TRUE(log.lines.contains(QStringLiteral("-1|Start Match Requested")));
    EXPECT_TRUE(log.lines.contains(QStringLiteral("-1|Teleop: 02:05")));
    EXPECT_TRUE(log.lines.contains(QStringLiteral("-1|Autonomous: 00:30")));
    EXPECT_EQ(match->matchLogRecord().teleopText, QStringLiteral("02:05"));
    // The record's start time comes from the fixed wall clock, not from the tick clock.
    EXPECT_EQ(match->matchLogRecord().startTime, wall.now().toSecsSinceEpoch());
    EXPECT_EQ(count(105), 1) << "CHARGE";
    // Starting sets each position's statistics state to 1.
    EXPECT_EQ(pos(0)->statsState, 1);
}

TEST_F(ClockFixture, TeleopCueDependsOnAutonomous)
{
    startReadyMatch();
    throughAutonomous(*this);
    match->StartMatch();
    // Continuing from the pause after an autonomous period plays cue 106 exactly once.
    EXPECT_EQ(count(106), 1) << "3BELLS after an autonomous period";
}

TEST_F(ClockFixture, ModeTextsAndColoursByPhase)
{
    startReadyMatch();
    // Each phase maps to a text from the string table and a colour role number.
    EXPECT_EQ(Str(match->modeTextId()), QStringLiteral("Autonomous"));
    EXPECT_EQ(match->modeColourRole(), 3);
    throughAutonomous(*this);
    EXPECT_EQ(Str(match->modeTextId()), QStringLiteral("Waiting"));
    EXPECT_EQ(match->modeColourRole(), 2);
    match->StartMatch();
    EXPECT_EQ(Str(match->modeTextId()), QStringLiteral("Teleop"));
}

} // namespace

namespace {

// --- stops: who was stopped, by what and at what match time -----------------

// Autonomous 10 s, a pause, tele-op 20 s; match 3 loaded, every robot linked.
struct StopsFixture : ClockFixture {
    // Runs the base SetUp first so the positions exist before they are linked.
    void SetUp() override
    {
        ClockFixture::SetUp();
        settings.autonomousSeconds = 10;
        settings.teleopSeconds = 20;
        // With the pause on, the helpers below press StartMatch to continue out of Waiting.
        settings.pauseBetweenPeriods = true;
        matches.AddMatch(QStringLiteral("3"), 1, {}, {}, {}, {}, {}, {}, {});
        matches.SetCurrentIndex(0);
        for (int t = 0; t < 4; ++t)
            pos(t)->connected = true;
        // Each stop test starts in AutonomousStarting with match 3 current.
        startReadyMatch();
    }
    // Ticks until the match has run exactly this long, its pause left out.
    void playUntil(qint32 matchMs)
    {
        // Capped at 10000 ticks; the loop ends once match time reaches the target.
        for (int i = 0; i < 10000 && match->matchTimeMs() < matchMs; ++i) {
            if (match->phase() == MatchPhase::Waiting)
                match->StartMatch();
            const bool running =
                match->phase() == MatchPhase::AutonomousRunning || match->phase() == MatchPhase::TeleopRunning;
            // Running ticks are cut to the time left, so match time lands exactly on the target,
            // such as 4000 ms, while ticks in other phases move no match time.
            tick(running ? std::min(kTick, matchMs - match->matchTimeMs()) : kTick);
        }
    }
    void playToTheEnd()
    {
        // Also presses StartMatch in the pause, and stops at Idle, where a match with autonomous
        // ends.
        for (int i = 0; i < 10000 && match->phase() != MatchPhase::Idle; ++i) {
            if (match->phase() == MatchPhase::Waiting)
                match->StartMatch();
            tick();
        }
    }
    FieldSnapshot field() const
    {
        // Builds the field snapshot the way a reader would, from the clock and the four positions
        // seen as TeamEntry.
        return FieldSnapshotSource::ReadField({*match, {pos0(), pos1(), pos2(), pos3()}});
    }
    const TeamEntry* pos0() const { return positions[0].get(); }
    const TeamEntry* pos1() const { return positions[1].get(); }
    const TeamEntry* pos2() const { return positions[2].get(); }
    const TeamEntry* pos3() const { return positions[3].get(); }
};

struct StopCase {
    const char* name;
    // Counted without the pause, so 25000 means 10 s of autonomous plus 15 s of tele-op.
    qint32 at;             // match time of the stop
    bool inPause;          // the stop comes in the pause after autonomous
    // Run on the clock at that moment: one E-stop, one Stop Match, or a halt on every position.
    std::function<void(MatchClock&)> stop;
    int position;          // the position whose note is checked
    StopNote note;         // its note
    bool drivesInTeleop;   // the robot is no longer halted once tele-op runs
    // An empty note means the match is not halted and runs to its end.
    StopNote matchNote;    // the match's halt; none: it runs to its end
    const char* status;    // the position's status text while halted; null: not checked
    const char* modeText;  // the window's mode text at the end
};

class Stops : public StopsFixture, public ::testing::WithParamInterface<StopCase> {
};

// Plays to the stop, checks the note and halted status text, then either plays on or checks the
// match's halt, and finally checks the snapshot.
TEST_P(Stops, SaySoWhoByWhatAndWhen)
{
    const StopCase& c = GetParam();
    // A status text of two lines, so the test can see that the halt rewrites only the first line
    // and keeps the voltage line.
    pos(c.position)->statusText = QStringLiteral("**Disabled**\r\nNXT: 8.000V");
    playUntil(c.at);
    // A stop in the pause comes after the 10000 ms of autonomous, once the clock has reached
    // Waiting.
    if (c.inPause) {
        while (match->phase() != MatchPhase::Waiting)
            tick();
    }
    c.stop(*match);
    EXPECT_EQ(match->positionStop(c.position), c.note);
    // The cached text only changes on a tick, so one tick comes before the check.
    if (c.status && pos(c.position)->halted) {
        tick();
        EXPECT_EQ(match->cachedText(c.position), QString::fromUtf8(c.status));
    }
    // When the match itself was not halted, it is played into tele-op to see whether the robot
    // drives again.
    if (!c.matchNote.stopped()) {
        for (int i = 0; i < 10000 && match->phase() != MatchPhase::TeleopRunning; ++i) {
            if (match->phase() == MatchPhase::Waiting)
                match->StartMatch();
            tick();
        }
        EXPECT_EQ(pos(c.position)->halted, !c.drivesInTeleop) << "in tele-op";
        playToTheEnd();
    }
    // The match's note is checked whether or not the match was halted.
    EXPECT_EQ(match->matchStop(), c.matchNote);
    const FieldSnapshot now = field();
    EXPECT_EQ(now.positions[static_cast<size_t>(c.position)].stop, c.note) << "the snapshot keeps the note";
    EXPECT_EQ(now.modeText, QString::fromUtf8(c.modeText));
    // The record gets the halt text only when the match was halted; otherwise it stays empty.
    EXPECT_EQ(now.matchRecord.haltText, c.matchNote.stopped() ? QString::fromUtf8(c.modeText) : QString());
}

// Match times are written as minutes and seconds in the texts, so 4000 ms shows as 0:04 and 25000
// ms as 0:25.
const StopCase kStops[] = {
    {"EStopInAutonomousLastsForAutonomous", 4000, false, [](MatchClock& m) { m.HaltPosition(1); }, 1,
     {StopCause::EStop, 4000, true}, true, {}, "**E-stopped for autonomous (E-Stop at 0:04)**\r\nNXT: 8.000V",
     "Idle"},
    {"EStopInThePauseHolds", 10000, true, [](MatchClock& m) { m.HaltPosition(2); }, 2,
     {StopCause::EStop, 10000, false}, false, {}, "**E-stopped (E-Stop at 0:10)**\r\nNXT: 8.000V", "Idle"},
    {"EStopInTeleopHolds", 15000, false, [](MatchClock& m) { m.HaltPosition(3); }, 3,
     {StopCause::EStop, 15000, false}, false, {}, "**E-stopped (E-Stop at 0:15)**\r\nNXT: 8.000V", "Idle"},
    {"StopMatch", 4000, false, [](MatchClock& m) { m.StopMatch(); }, 0, {}, false,
     {StopCause::StopMatch, 4000, false}, nullptr, "Match 3 halted at 0:04 (Stop Match)"},
    {"EStopAll", 12000, false,
     [](MatchClock& m) {
         // Halting all four with the E-Stop All cause gives the match that same cause in its note.
         for (int t = 0; t < 4; ++t)
             m.HaltPosition(t, StopCause::EStopAll);
     },
     0, {StopCause::EStopAll, 12000, false}, false, {StopCause::EStopAll, 12000, false}, nullptr,
     "Match 3 halted at 0:12 (E-Stop All)"},
    {"LastRobotsEStopEndsTheMatch", 25000, false,
     [](MatchClock& m) {
         // Halting all four with plain E-stops ends the match on position 3's E-stop.
         for (int t = 0; t < 4; ++t)
             m.HaltPosition(t);
     },
     3, {StopCause::EStop, 25000, false}, false, {StopCause::EStop, 25000, false}, nullptr,
     "Match 3 halted at 0:25 (E-Stop)"},
};

// Each case is named after its name field so results read by case.
INSTANTIATE_TEST_SUITE_P(MatchClock, Stops, ::testing::ValuesIn(kStops),
                         [](const ::testing::TestParamInfo<StopCase>& info) { return std::string(info.param.name); });

// Loading another match leaves the halted one's words behind; starting one clears them too.
TEST_F(StopsFixture, TheHaltIsShownUntilAnotherMatchIsLoaded)
{
    // Stops match 3 at 4000 ms of match time.
    playUntil(4000);
    match->StopMatch();
    ASSERT_EQ(field().modeText, QStringLiteral("Match 3 halted at 0:04 (Stop Match)"));
    // Handing over the same match again keeps the halt text.
    match->setCurrentMatch(CurrentMatchOf(matches)); // the same match handed over again
    EXPECT_EQ(field().haltText, QStringLiteral("Match 3 halted at 0:04 (Stop Match)"));
    matches.AddMatch(QStringLiteral("4"), 1, {}, {}, {}, {}, {}, {}, {});
    matches.SetCurrentIndex(1);
    // A different match clears the halt text, and the mode text goes back to Idle.
    match->setCurrentMatch(CurrentMatchOf(matches));
    EXPECT_EQ(field().haltText, QString());
    EXPECT_EQ(field().modeText, QStringLiteral("Idle"));
}

} // namespace
