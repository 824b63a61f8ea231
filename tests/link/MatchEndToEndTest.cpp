// A whole match: the match clock drives four team entries against four
// simulated robots on 127.0.0.20-23, and the robots' wire logs show what
// reached them and when.
#include "fcs/app/MatchClock.h"
#include "fcs/app/MatchClockView.h"
#include "fcs/app/Preferences.h"
#include "fcs/joystick/DriverInputsHandOver.h"
#include "fcs/joystick/DriverPoll.h"
#include "fcs/joystick/JoystickMgr.h"
#include "fcs/link/TeamEntry.h"
#include "platform/Clock.h"
#include "tests/link/LoopbackFinder.h"
#include "tests/link/SimRobot.h"
#include "tests/support/FakeClock.h"
#include "tests/support/RecordingLog.h"
#include "tests/support/ScriptedPrompt.h"

#include <QElapsedTimer>
#include <cstdio>
#include <gtest/gtest.h>

namespace {

// A view that discards everything except each position's status level and text, so the tests can
// read what the status refresh last showed for positions 0 to 3.
class NullView : public MatchClockView {
public:
    void showTime(qint32, TimerStyle) override {}
    void showIndicators(PeriodIndicator, PeriodIndicator, PeriodIndicator) override {}
    void showJoystickIcon(int, int, int) override {}
    // Each call overwrites the slot for its position, so the arrays hold only the latest status,
    // never a history.
    void showTeamStatus(int position, int level, const QString& text, int, int) override
    {
        levels[static_cast<size_t>(position)] = level;
        texts[static_cast<size_t>(position)] = text;
    }
    void showMatchCaption(const QString&) override {}
    void refreshMatchCaptions() override {}
    std::array<int, 4> levels{};
    std::array<QString, 4> texts;
};

// Every driver holds its stick at a position of its own.
class SteadySticks : public CJoystickMgr {
public:
    // Polling does nothing; the state below is computed from the position alone, so every reading
    // is the same.
    void PollAll() override {}
    // Example: position 3 reads x1 = 13, y1 = -13 and buttons 0x08; distinct values let the wire
    // checks tell which driver's stick reached which robot.
    JoystickState GetPositionState(int position) const override
    {
        JoystickState state;
        state.x1 = static_cast<qint8>(10 + position);
        state.y1 = static_cast<qint8>(-10 - position);
        state.buttons = static_cast<quint8>(1 << position);
        state.hat = 2;
        state.active = 1;
        return state;
    }
    // Joystick n serves driver position n, one to one.
    int GetMappedJoystick(int position) const override { return position; }
};

// One message as a robot's wire log recorded it: the log's millisecond time and the raw bytes.
struct WireCommand {
    long long ms;
    QByteArray bytes;
};

// Decodes the robot's timed hex log into bytes, keeping the log's order and times.
std::vector<WireCommand> wire(const SimRobot& robot)
{
    std::vector<WireCommand> out;
    for (const auto& [ms, hex] : robot.timedCommands())
        out.push_back({ms, QByteArray::fromHex(hex.toLatin1())});
    return out;
}

// Picks out the 22-byte messages with the two header bytes the tests treat as control messages;
// anything else, such as program start and stop commands, fails.
bool isControl(const QByteArray& b)
{
    return b.size() == 22 && quint8(b[0]) == 0x80 && b[1] == 0x09;
}

TEST(MatchEndToEnd, FourRobotsPlayAWholeMatch)
{
    SteadyClock clock;
    FixedWallClock wallClock;
    RecordingLog log;
    ScriptedPrompt prompt;
    NullView view;
    // The finder names robots by this prefix and places position t at 127.0.0.(20 + t), matching
    // the robots made below.
    LoopbackFinder finder{QStringLiteral("JRV100"), 20};
    SteadySticks sticks;
    // The sticks never move: one reading handed over serves every tick.
    DriverInputsHandOver drivers;
    DriverPoll(sticks, drivers).poll();
    Preferences prefs;

    // Logo folders point inside this temporary directory, which is removed when the test ends.
    QTemporaryDir logos;
    std::vector<std::unique_ptr<SimRobot>> robots;
    std::array<std::unique_ptr<TeamEntry>, 4> entries;
    std::vector<int> reported;
    for (int t = 0; t < 4; ++t) {
        // Robot t is named JRV100 followed by t + 1, and holds a tele-operated and an autonomous
        // program.
        BrickConfig config = brickNamed(QByteArray("JRV100") + QByteArray::number(t + 1), "Teleop.rxe", "Auto.rxe");
        // A battery of 8000 + t mV gives each robot a reading of its own; robot 2 should later
        // show "NXT: 8.002V" and end with endNxtMv 8002.
        config.batteryMv = static_cast<quint16>(8000 + t);
        robots.push_back(std::make_unique<SimRobot>(QStringLiteral("127.0.0.%1").arg(20 + t), config));
        // A robot whose servers failed to start stops the test here with its error text.
        ASSERT_TRUE(robots.back()->started) << robots.back()->error.toStdString();
        entries[static_cast<size_t>(t)] = std::make_unique<TeamEntry>(clock, log, prefs, t);
        entries[static_cast<size_t>(t)]->SetModuleName(QStringLiteral("JRV100%1").arg(t + 1));
        // The entry reaches the module's web page on the port the simulated robot picked.
        entries[static_cast<size_t>(t)]->moduleHttpPort = robots.back()->webPort;
        entries[static_cast<size_t>(t)]->logoFolders = {QString(), logos.filePath(QStringLiteral("teamlogo")),
                                                        logos.filePath(QStringLiteral("teamtimerlogo"))};
        // Each call records the position whose final figures were written; the test later expects
        // each position exactly once.
        entries[static_cast<size_t>(t)]->matchLog = [&reported](TeamEntry& e) { reported.push_back(e.position); };
    }

    // A 2 s autonomous and a 3 s tele-operated period with no pause keep the real-time match about
    // five seconds long.
    MatchSettings settings;
    settings.autonomousSeconds = 2;
    settings.teleopSeconds = 3;
    settings.warningSeconds = 1;
    settings.pauseBetweenPeriods = false;
    // Services in order: clock, wall clock, log, view, the four entries, driver inputs and finder;
    // the remaining slots stay default.
    MatchClock::Services services{clock, wallClock, log, view,
                                  {entries[0].get(), entries[1].get(), entries[2].get(), entries[3].get()},
                                  &drivers, &finder, {}, {}, {}, {}, {}, {}};
    MatchClock match(std::move(services), settings);

    // One tick every 33 ms, the link events handled in between.
    QElapsedTimer elapsed;
    elapsed.start();
    // Checks done before each tick, so a condition already met runs no tick, and returns false
    // once limitMs of real time has passed. The next tick's due time advances by 33 ms from the
    // start, so a late tick shortens the following wait instead of shifting every later tick.
    auto runTicksUntil = [&](const std::function<bool()>& done, int limitMs) {
        const qint64 until = elapsed.elapsed() + limitMs;
        qint64 next = elapsed.elapsed();
        while (!done()) {
            if (elapsed.elapsed() > until)
                return false;
            match.OnTick();
            next += 33;
            while (elapsed.elapsed() < next) {
                // Events are handled in slices of at most 2 ms, with 1 ms sleeps, until the next
                // tick is due, so socket replies arrive between ticks.
                QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
                QThread::msleep(1);
            }
        }
        return true;
    };

    // Ready means every entry is linked with an open socket, knows its tele-operated program, is
    // running Auto.rxe, and has the low nine bits of flags clear.
    auto allReady = [&] {
        for (const auto& e : entries)
            if (!e->connected || !e->isSocketOpen() || e->teleopProgram.isEmpty()
                || e->currentProgram != QLatin1String("Auto.rxe") || (e->flags & 0x1FF) != 0)
                return false;
        return true;
    };
    // Up to 6 s of real time for all four robots to connect and be inspected.
    ASSERT_TRUE(runTicksUntil(allReady, 6000)) << "robots inspected";
    // The status refresh shows the battery once its reading is in; a slow
    // machine may show the text before the reading for a few ticks.
    ASSERT_TRUE(runTicksUntil([&] {
        for (int t = 0; t < 4; ++t)
            if (!view.texts[static_cast<size_t>(t)].contains(QStringLiteral("NXT: 8.00%1V").arg(t)))
                return false;
        return true;
    }, 2000)) << "status shown";
    // Repeats the checks per position so that a failure names the text actually shown.
    for (int t = 0; t < 4; ++t) {
        EXPECT_TRUE(view.texts[static_cast<size_t>(t)].contains(QStringLiteral("NXT: 8.00%1V").arg(t)))
            << view.texts[static_cast<size_t>(t)].toStdString();
    }

    // Wire-log times taken just before the start mark which recorded messages belong to the match.
    std::vector<long long> matchStart;
    for (const auto& robot : robots)
        matchStart.push_back(robot->wireLog.NowMs());
    match.StartMatch();
    // The start takes effect at once, before any tick.
    ASSERT_EQ(match.phase(), MatchPhase::AutonomousStarting);
    // 15 s of real time allows the five-second match plus slack before the phase returns to Idle.
    ASSERT_TRUE(runTicksUntil([&] { return match.phase() == MatchPhase::Idle; }, 15000));
    EXPECT_TRUE(prompt.asked.isEmpty());
    // The final readings come from the modules' pages, one request at a time per robot.
    pumpUntil([&] { return reported.size() >= 4; }, 3000);
    // A further short pump lets any extra matchLog call arrive, so a duplicate position would show
    // in the check below.
    pumpFor(20);

    // The final figures went to the match log, once per position.
    std::sort(reported.begin(), reported.end());
    EXPECT_EQ(reported, (std::vector<int>{0, 1, 2, 3}));

    for (int t = 0; t < 4; ++t) {
        SCOPED_TRACE(t);
        const TeamEntry& e = *entries[static_cast<size_t>(t)];
        EXPECT_EQ(e.statsState, 0);
        EXPECT_EQ(e.autonomousProgram, QStringLiteral("Auto.rxe"));
        // The final battery reading must equal the configured 8000 + t mV.
        EXPECT_EQ(e.endNxtMv, 8000 + t);
        EXPECT_TRUE(e.currentProgram.isEmpty()) << "stopped at the end";
        EXPECT_TRUE(e.connected);

        // The robot's own account, from the match start on.
        std::vector<WireCommand> sent;
        // Only messages logged at or after the match start count.
        for (const WireCommand& c : wire(*robots[static_cast<size_t>(t)]))
            if (c.ms >= matchStart[static_cast<size_t>(t)])
                sent.push_back(c);
        ASSERT_FALSE(sent.empty());

        // Phases of the match as the robot saw them.
        enum Stage { Autonomous, AutonomousStop, Switch, Teleop, TeleopStop, Done } stage = Autonomous;
        int autonomousMessages = 0, teleopMessages = 0, stopPrograms = 0, starts = 0, withSticks = 0;
        int controlMessages = 0;
        bool firstAutonomousStopped = false, firstTeleopStopped = false;
        for (const WireCommand& c : sent) {
            const QByteArray& b = c.bytes;
            if (isControl(b)) {
                ++controlMessages;
                EXPECT_EQ(b[2], 0);
                EXPECT_EQ(b[3], 18);
                EXPECT_EQ(b[21], 0);
                // Byte 5 carries the tele-operated flag and byte 6 the stop flag; the test treats
                // 1 as set.
                const bool teleop = b[5] == 1;
                const bool stop = b[6] == 1;
                if (!teleop) {
                    EXPECT_TRUE(stage == Autonomous || stage == AutonomousStop) << stage;
                    // Only the first message of each period sets its first-stopped flag.
                    if (autonomousMessages++ == 0)
                        firstAutonomousStopped = stop;
                    // Bytes 7 to 20 must match one fixed pattern whatever the team, so no stick
                    // values leak into autonomous.
                    EXPECT_EQ(b.mid(7, 14).toHex(), QByteArray("000000000000ff000000000000ff"))
                        << "no joystick data in autonomous";
                    // The first message of a period already carries the stop flag, so only a later
                    // stop marks the period's end.
                    if (stage == Autonomous && stop && autonomousMessages > 1)
                        stage = AutonomousStop;
                } else {
                    if (stage == Switch)
                        stage = Teleop;
                    EXPECT_TRUE(stage == Teleop || stage == TeleopStop) << stage;
                    if (teleopMessages++ == 0)
                        firstTeleopStopped = stop;
                    if (!stop) {
                        ++withSticks;
                        // Entry t carries driver positions 2t and 2t + 1: for t = 1 the x1 bytes
                        // must read 12 and 13, and the button byte 1 << 2 = 4.
                        EXPECT_EQ(quint8(b[7]), 10 + 2 * t);
                        EXPECT_EQ(quint8(b[14]), 10 + 2 * t + 1);
                        EXPECT_EQ(quint8(b[11]), 1 << (2 * t));
                        EXPECT_EQ(quint8(b[13]), 2);
                    } else if (stage == Teleop && teleopMessages > 1) {
                        stage = TeleopStop;
                    }
                }
            } else if (b == QByteArray::fromHex("0001")) {
                ++stopPrograms;
                EXPECT_TRUE(stage == AutonomousStop || stage == TeleopStop) << stage;
                if (stage == AutonomousStop)
                    stage = Switch;
                else if (stage == TeleopStop)
                    stage = Done;
            } else if (b.startsWith(QByteArray::fromHex("0000"))) {
                ++starts;
                EXPECT_EQ(stage, Switch);
                EXPECT_EQ(b.mid(2, 10), QByteArray("Teleop.rxe"));
            }
        }
        EXPECT_EQ(stage, Done);
        EXPECT_TRUE(firstAutonomousStopped) << "the message that opens a period carries the stop flag";
        EXPECT_TRUE(firstTeleopStopped);
        // One stop-program command closes each period.
        EXPECT_EQ(stopPrograms, 2);
        EXPECT_EQ(starts, 1);
        // A message every tick: 2 s and 3 s at 33 ms, with room for a loaded machine.
        EXPECT_GE(autonomousMessages, 20);
        EXPECT_GE(withSticks, 30);
        // The entry's own count must equal the control messages the robot logged from the start
        // on.
        EXPECT_EQ(e.messagesSent, controlMessages);

        // What a robot saw of the tick rate while the tele-operated period ran.
        long long previous = -1, widest = 0;
        for (const WireCommand& c : sent) {
            if (!isControl(c.bytes) || c.bytes[5] != 1 || c.bytes[6] != 0)
                continue;
            if (previous >= 0)
                widest = std::max(widest, c.ms - previous);
            previous = c.ms;
        }
        std::printf("[measure] robot %d: %d control messages, %d with joysticks, widest teleop gap %lld ms\n",
                    t, controlMessages, withSticks, widest);
    }
}
}

namespace {

// One robot in a tele-operated-only match, on the fake clock: it drops out,
// is reconnected by the match clock, drops out for good and is E-stopped.
TEST(MatchEndToEnd, DroppedRobotIsReconnectedThenAutoEStopped)
{
    // The fake clock moves only when the helper below advances it, so time-outs depend on the
    // steps taken, not on real time.
    FakeClock clock;
    FixedWallClock wallClock;
    RecordingLog log;
    ScriptedPrompt prompt;
    NullView view;
    Preferences prefs;
    const QString address = QStringLiteral("127.0.0.24");
    const BrickConfig config = brickNamed("JRV1001", "Teleop.rxe", "Auto.rxe");
    auto robot = std::make_unique<SimRobot>(address, config);
    ASSERT_TRUE(robot->started);

    // All four entries exist because Services takes four; only position 0 has a module.
    std::array<std::unique_ptr<TeamEntry>, 4> entries;
    for (int t = 0; t < 4; ++t)
        entries[static_cast<size_t>(t)] = std::make_unique<TeamEntry>(clock, log, prefs, t);
    TeamEntry& entry = *entries[0];
    entry.SetModuleName(QStringLiteral("JRV1001"));
    entry.moduleHttpPort = robot->webPort;

    // The finder's address for position 0 is 127.0.0.20; this robot lives elsewhere.
    struct OneRobot : ModuleFinder {
        QString address;
        void RequestRefresh() override {}
        int FindByName(const QString& name, bool& multiple) override
        {
            multiple = false;
            return name == QLatin1String("JRV1001") ? 0 : -1;
        }
        bool GetAddresses(int, QString& moduleAddress, QString& localAddress) override
        {
            moduleAddress = address;
            localAddress.clear();
            return true;
        }
    } oneRobot;
    oneRobot.address = address;

    MatchSettings settings;
    // With autonomous off and a 600 s tele-operated period, the period cannot end by time here;
    // only the auto E-stop below can end it.
    settings.autonomousEnabled = false;
    settings.teleopSeconds = 600;
    MatchClock::Services services{clock, wallClock, log, view,
                                  {entries[0].get(), entries[1].get(), entries[2].get(), entries[3].get()},
                                  nullptr, &oneRobot, {}, {}, {}, {}, {}, {}};
    MatchClock match(std::move(services), settings);

    // Each step advances the fake clock by stepMs, ticks once and pumps real events briefly; done
    // is checked before each step and once more after the last.
    auto ticksUntil = [&](const std::function<bool()>& done, int stepMs, int maxTicks) {
        for (int i = 0; i < maxTicks; ++i) {
            if (done())
                return true;
            clock.advance(stepMs);
            match.OnTick();
            pumpFor(3);
        }
        return done();
    };

    // Up to 300 steps of 33 ms, about 10 s of fake time, to connect, inspect and switch to
    // Teleop.rxe.
    ASSERT_TRUE(ticksUntil([&] { return entry.currentProgram == QLatin1String("Teleop.rxe")
                                        && view.texts[0].contains(QLatin1String("NXT: ")); },
                           33, 300))
        << "connected, inspected and switched to its tele-operated program";
    match.StartMatch();
    ASSERT_TRUE(ticksUntil([&] { return match.phase() == MatchPhase::TeleopRunning; }, 33, 5));
    // The entry must count as linked when the tele-operated period began.
    EXPECT_TRUE(entry.connectedAtTeleopStart);

    // The module goes away and comes back.
    robot.reset();
    ASSERT_TRUE(ticksUntil([&] { return !entry.connected; }, 33, 200));
    // Every tick writes, so the loss shows as the lost peer or as the next
    // write failing, whichever the busy machine lets come first.
    EXPECT_TRUE(entry.dropped || log.lines.filter(QStringLiteral("0|Send Fail: ")).size() > 0);
    // The test expects one reconnect already counted by the time the loss is seen.
    EXPECT_EQ(entry.reconnects, 1);
    // Same address and brick config, but a new robot instance.
    robot = std::make_unique<SimRobot>(address, config);
    ASSERT_TRUE(robot->started);
    entry.moduleHttpPort = robot->webPort; // the module came back on another port
    // Linked again counts only once the new robot has logged a command.
    ASSERT_TRUE(ticksUntil([&] { return entry.connected && entry.isSocketOpen() && !robot->commands().isEmpty(); },
                           33, 200));
    EXPECT_GE(entry.reconnects, 1);
    ASSERT_TRUE(ticksUntil([&] {
        // The hex form of a tele-operated control message without the stop flag: byte 5 is 01 and
        // byte 6 is 00.
        for (const QString& c : robot->commands())
            if (c.startsWith(QLatin1String("80 09 00 12 00 01 00")))
                return true;
        return false;
    }, 33, 100)) << "tele-operated control messages flow again";
    EXPECT_EQ(match.phase(), MatchPhase::TeleopRunning);

    // Gone for good: silence for more than 121 s stops it and, as the last robot, the match.
    robot.reset();
    // Up to 400 steps of 500 ms give 200 s of fake time, more than the 121 s of silence needed.
    ASSERT_TRUE(ticksUntil([&] { return match.phase() != MatchPhase::TeleopRunning; }, 500, 400));
    // With no robot left running, the match must end as MatchOver rather than Idle.
    EXPECT_EQ(match.phase(), MatchPhase::MatchOver);
    EXPECT_TRUE(entry.notes.contains(QLatin1String("Auto E-Stop - ")));
    EXPECT_TRUE(log.lines.contains(QStringLiteral("0|Auto E-Stop")));
    // Once stopped, the entry must not have both a running link thread and an open socket.
    EXPECT_FALSE(entry.isLinkThreadRunning() && entry.isSocketOpen());
}
}

namespace {

// A whole match on the fake clock in which one brick refuses its
// tele-operated program: the match keeps its times, that robot is asked a
// bounded number of times and says why, and the other three are driven
// throughout.
TEST(MatchEndToEnd, BrickRefusingItsTeleopProgramHoldsNothingBack)
{
    FakeClock clock;
    FixedWallClock wallClock;
    RecordingLog log;
    ScriptedPrompt prompt;
    NullView view;
    LoopbackFinder finder{QStringLiteral("JRV100"), 20};
    SteadySticks sticks;
    // The sticks never move: one reading handed over serves every tick.
    DriverInputsHandOver drivers;
    DriverPoll(sticks, drivers).poll();
    Preferences prefs;
    // Position 1 holds the brick that refuses its tele-operated program.
    constexpr int kRefusing = 1;

    QTemporaryDir logos;
    std::vector<std::unique_ptr<SimRobot>> robots;
    std::array<std::unique_ptr<TeamEntry>, 4> entries;
    for (int t = 0; t < 4; ++t) {
        const BrickConfig config = brickNamed(QByteArray("JRV100") + QByteArray::number(t + 1), "Teleop.rxe", "Auto.rxe");
        robots.push_back(std::make_unique<SimRobot>(QStringLiteral("127.0.0.%1").arg(20 + t), config));
        ASSERT_TRUE(robots.back()->started) << robots.back()->error.toStdString();
        auto& entry = entries[static_cast<size_t>(t)];
        entry = std::make_unique<TeamEntry>(clock, log, prefs, t);
        entry->SetModuleName(QStringLiteral("JRV100%1").arg(t + 1));
        entry->moduleHttpPort = robots.back()->webPort;
        entry->logoFolders = {QString(), logos.filePath(QStringLiteral("teamlogo")),
                              logos.filePath(QStringLiteral("teamtimerlogo"))};
    }
    // Gives that brick a fault set; the test expects its start of Teleop.rxe to be refused with
    // "file not found".
    robots[kRefusing]->brick.SetFaults({0x87, 0, 0});

    MatchSettings settings;
    settings.autonomousSeconds = 2;
    settings.teleopSeconds = 3;
    settings.pauseBetweenPeriods = false;
    MatchClock::Services services{clock, wallClock, log, view,
                                  {entries[0].get(), entries[1].get(), entries[2].get(), entries[3].get()},
                                  &drivers, &finder, {}, {}, {}, {}, {}, {}};
    MatchClock match(std::move(services), settings);
    bool refusalShown = false;
    // Half the real time of the fake: replies have time to come on a busy machine,
    // where a reply time-out in fake time would otherwise cut a robot off.
    auto ticksUntil = [&](const std::function<bool()>& done, int maxTicks) {
        for (int i = 0; i < maxTicks; ++i) {
            if (done())
                return true;
            clock.advance(33);
            match.OnTick();
            pumpFor(16);
            // Latched, since later status refreshes may replace the refusal text before the test
            // checks.
            refusalShown = refusalShown
                           || view.texts[kRefusing].contains(QLatin1String("Cannot start Teleop.rxe: file not found"));
        }
        return done();
    };
    // Up to 600 ticks, about 20 s of fake time, for every robot to link and run Auto.rxe with the
    // low nine flag bits clear.
    ASSERT_TRUE(ticksUntil([&] {
        for (const auto& e : entries)
            if (!e->connected || e->currentProgram != QLatin1String("Auto.rxe") || (e->flags & 0x1FF) != 0)
                return false;
        return true;
    }, 600)) << "robots inspected";
    // Start Match asks nothing once every position shows its status.
    ASSERT_TRUE(ticksUntil([&] {
        for (const QString& text : view.texts)
            if (!text.contains(QLatin1String("NXT: ")))
                return false;
        return true;
    }, 200)) << "status shown";

    std::vector<long long> matchStart;
    for (const auto& robot : robots)
        matchStart.push_back(robot->wireLog.NowMs());
    // Fake-clock time at the start, to measure how long the match took.
    const qint32 startedAt = clock.nowMs();
    match.StartMatch();
    ASSERT_EQ(match.phase(), MatchPhase::AutonomousStarting);
    ASSERT_TRUE(ticksUntil([&] { return match.phase() == MatchPhase::Idle; }, 400));
    const qint32 took = clock.nowMs() - startedAt;
    // 5000 ms of periods plus 600 ms of slack: the refusal must not stretch the match.
    EXPECT_LE(took, (2 + 3) * 1000 + 600) << "the match ends on time";
    EXPECT_TRUE(refusalShown) << view.texts[kRefusing].toStdString();
    // The refused start may be retried, but at most six start commands reach that brick and at
    // least one does.
    EXPECT_LE(robots[kRefusing]->brick.startCommands(), 6);
    EXPECT_GE(robots[kRefusing]->brick.startCommands(), 1);
    // The message is logged exactly once under the refusing position's prefix, however often the
    // start was retried.
    EXPECT_EQ(log.lines.filter(QStringLiteral("1|Cannot start Teleop.rxe: file not found")).size(), 1)
        << "one line in the debug log";

    for (int t = 0; t < 4; ++t) {
        SCOPED_TRACE(t);
        int withSticks = 0;
        // 3000 / 33 is 90 in integer arithmetic, so each robot, the refusing one included, must
        // get at least 88 tele-operated control messages without the stop flag.
        for (const WireCommand& c : wire(*robots[static_cast<size_t>(t)]))
            if (c.ms >= matchStart[static_cast<size_t>(t)] && isControl(c.bytes) && c.bytes[5] == 1 && c.bytes[6] == 0)
                ++withSticks;
        // Three seconds of 33 ms ticks, every one of them driven.
        EXPECT_GE(withSticks, 3000 / 33 - 2);
        // Every other robot gets exactly one start command, for its tele-operated program.
        if (t != kRefusing) {
            EXPECT_EQ(robots[static_cast<size_t>(t)]->brick.startCommands(), 1);
        }
    }
}

} // namespace
