// The main window on the program's own clock, on a simulated field in private
// network namespaces: the tick runs on its deadlines in the event loop and the
// control stream on a thread of its own, as in the real program. What matters
// is what the robots receive, read from their wire logs: closing the window
// mid-match stops every robot at once on the stream's thread, even while the
// field's thread is busy, and nothing drives after the stops; with every control
// message to be answered the tick writes them itself and the bricks answer.
// The field runs on a thread of its own here: the test reads it only from
// its published snapshots.

#include "fcs/app/MatchLog.h"
#include "fcs/core/FieldSnapshotFeed.h"
#include "fcs/field/ControlStream.h"
#include "fcs/joystick/JoystickMgr.h"
#include "platform/Clock.h"
#include "fcs/field/LoopFds.h"
#include "tests/app/SlowLogoFolder.h"
#include "tests/support/FieldThreadHold.h"
#include "tests/support/FieldWindow.h"
#include "tests/support/VirtualJoystickRig.h"

#include <QElapsedTimer>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using FieldWire::Wire;
using FieldWire::DrivingMessages;
using FieldWire::IsControl;
using FieldWire::IsDriving;
using FieldWire::IsStop;
using FieldWire::IsStopProgram;
constexpr int kStartMatch = 112;

class ThreadedStreamField : public FieldWindow {
protected:
    void SetUp() override
    {
        Options options = FieldOptions();
        options.ownClock = true;
        options.tickTimer = true;
        options.matchSettings = [](MatchSettings& settings) {
            settings.autonomousEnabled = false;
            settings.teleopSeconds = 300;
        };
        ASSERT_NO_FATAL_FAILURE(OpenField());
        if (IsSkipped())
            return;
        ASSERT_NO_FATAL_FAILURE(OpenProgram(options));
    }

    std::shared_ptr<const FieldSnapshot> field() const { return app->fieldFeed().latest(); }
    bool allConnected() const
    {
        const auto now = field();
        return std::all_of(now->positions.begin(), now->positions.end(),
                           [](const PositionSnapshot& position) { return position.connected; });
    }

    // The field's tick runs on its own thread: events only, bounded in real time.
    void linkAll()
    {
        ASSERT_TRUE(waitFor([this] { return allConnected(); }, 40000)) << "robots not all linked";
        ASSERT_TRUE(waitFor([this] { return field()->statusSummary == StatusGood; }, 20000))
            << "status summary " << field()->statusSummary;
    }
    void startTeleop()
    {
        button(kStartMatch)->click();
        ASSERT_TRUE(waitFor([this] { return field()->phase == MatchPhase::TeleopRunning; }, 20000));
        ASSERT_TRUE(waitFor([this] { return allDriven(5); }, 20000)) << "robots not driven";
    }
    // The window open, the robots linked and driven in tele-op; what each had received by then.
    void openAndDrive(std::vector<size_t>& before)
    {
        OpenWindow();
        ASSERT_TRUE(window->streamOnOwnThread());
        ASSERT_NO_FATAL_FAILURE(linkAll());
        ASSERT_NO_FATAL_FAILURE(startTeleop());
        for (int i = 0; i < 4; ++i)
            before.push_back(wire(i).commands.size());
    }
    // Whatever the stream still held has reached the robot: its connection
    // ended after its stop, or the stream went on past its stop by several
    // control messages (one writer, one ordered connection: anything held
    // came before them), or, with the stream joined before the stops, the
    // program's stop came after the stop (written after the join).
    bool matchOver() const { return field()->phase == MatchPhase::MatchOver || field()->phase == MatchPhase::Idle; }
    void waitUntilSettledAfterStop(int robot, size_t from, bool streamJoined)
    {
        QElapsedTimer quietSince;
        size_t quietCount = 0;
        const bool settled = waitFor([&] {
            const Wire now = wire(robot);
            size_t k = from;
            while (k < now.commands.size() && !IsStop(now.commands[k]))
                ++k;
            if (k == now.commands.size())
                return false;
            if (now.closed || FieldWire::ControlMessages(now.commands, k + 1) >= 5)
                return true;
            if (streamJoined && std::any_of(now.commands.begin() + static_cast<std::ptrdiff_t>(k),
                                            now.commands.end(), IsStopProgram))
                return true;
            // A match whose last stop ended it sends nothing more: once it is
            // over, the robot's log unchanged for ten stale limits of the
            // stream shows that nothing it held is still on its way.
            if (!matchOver()) {
                quietSince.invalidate();
                return false;
            }
            if (now.commands.size() != quietCount || !quietSince.isValid()) {
                quietCount = now.commands.size();
                quietSince.start();
                return false;
            }
            return quietSince.elapsed() >= 10 * ControlStream::kStaleFloorNs / 1'000'000;
        }, 5000);
        EXPECT_TRUE(settled) << "robot " << robot << ": neither closed nor any further control message after its stop";
    }
    // The robot got a stop after `from`, and no message that drives it followed.
    void expectNothingDrivenAfterItsStop(int robot, size_t from)
    {
        const Wire after = wire(robot);
        size_t firstStop = from;
        while (firstStop < after.commands.size() && !IsStop(after.commands[firstStop]))
            ++firstStop;
        ASSERT_LT(firstStop, after.commands.size()) << "no stop";
        for (size_t k = firstStop; k < after.commands.size(); ++k)
            EXPECT_FALSE(IsDriving(after.commands[k])) << "driving message " << k - firstStop << " after the stop";
    }

    // The match over, every position's row written "Halted".
    void expectEndedHaltedWithItsRows()
    {
        ASSERT_TRUE(waitFor([this] { return field()->phase == MatchPhase::MatchOver || field()->phase == MatchPhase::Idle; },
                            5000))
            << "phase " << static_cast<int>(field()->phase);
        ASSERT_TRUE(waitFor([this] { return csvRows().size() == 4; }, 5000)) << csvRows().join('\n').toStdString();
        for (const QString& row : csvRows())
            EXPECT_TRUE(row.contains(",\"Halted\",")) << row.toStdString();
    }
    // The debug log as written so far.
    QString debugLogText() const
    {
        app->debugLog().Flush();
        return QString::fromLatin1(FieldWire::ReadFile(app->debugLog().filePath()));
    }

    // Gone after the program, which the fixture's TearDown ends: the sticks
    // outlive the program's joystick manager.
    VirtualJoystickRig rig;
};

// Red 1's first driver block: x1 is byte 7 of the control message, the read status's hat byte 13.
bool FullOver(const QByteArray& c) { return IsDriving(c) && quint8(c[7]) == 127; }
bool NotRead(const QByteArray& c) { return IsDriving(c) && c.mid(7, 7) == QByteArray::fromHex("000000000000ff"); }

TEST_F(ThreadedStreamField, ClosingMidMatchStopsEveryRobotAndNothingDrivesAfterTheStops)
{
    std::vector<size_t> before;
    ASSERT_NO_FATAL_FAILURE(openAndDrive(before));
    // The match log's disk takes its time while the rows of the aborted match
    // are written: a stream still running would drive the robots on meanwhile,
    // for several periods after their stops.
    bool slowed = false;
    window->matchLog().setFileOpener([&slowed](const QString& path, MatchLog::OpenMode mode, int& cause) {
        if (!slowed) {
            slowed = true;
            QThread::msleep(300);
        }
        return MatchLog::OpenLogFile(path, mode, cause);
    });
    window->show();
    prompt.answers.push_back(Prompt::Answer::Yes);
    window->close();
    ASSERT_EQ(prompt.asked.size(), 1);
    EXPECT_TRUE(slowed);
    EXPECT_FALSE(window->isVisible());

    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(testing::Message() << "robot " << i);
        // The stop and the program's stop, after the last message that drove the robot.
        ASSERT_TRUE(waitFor([&] {
            const std::vector<QByteArray> commands = wire(i).commands;
            size_t k = before[static_cast<size_t>(i)];
            while (k < commands.size() && !IsStop(commands[k]))
                ++k;
            while (k < commands.size() && !IsStopProgram(commands[k]))
                ++k;
            return k < commands.size();
        }, 5000));
        // Until anything the stream still held reached the robot.
        waitUntilSettledAfterStop(i, before[static_cast<size_t>(i)], true);
        EXPECT_EQ(wire(i).connections, 1);
        expectNothingDrivenAfterItsStop(i, before[static_cast<size_t>(i)]);
    }
    const QStringList rows = csvRows();
    ASSERT_EQ(rows.size(), 4);
    for (const QString& row : rows)
        EXPECT_TRUE(row.contains(",\"Aborted\",")) << row.toStdString();
}

// The window closed mid-match while the field's own thread is busy (a long
// job there): the stream's thread sends every robot its stop within one
// period of the close, not once the field's thread comes round to the abort
// (the stream would have gone on driving, or stopped only when its plans
// went stale), and nothing drives a robot after its stop.
TEST_F(ThreadedStreamField, ClosingMidMatchWhileTheFieldIsBusyStopsEveryRobotWithinOnePeriod)
{
    std::vector<size_t> before;
    ASSERT_NO_FATAL_FAILURE(openAndDrive(before));
    window->show();
    const qint64 periodMs = window->tickPeriodMs();
    {
        FieldThreadHold busy(window->fieldContext(), 1000);
        ASSERT_TRUE(busy.waitHeld());
        prompt.answers.push_back(Prompt::Answer::Yes);
        const qint64 closedMs = MonotonicNowNs() / 1'000'000;
        window->close();
        ASSERT_EQ(prompt.asked.size(), 1);
        EXPECT_FALSE(window->isVisible());
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(testing::Message() << "robot " << i);
            qint64 firstStopMs = -1;
            ASSERT_TRUE(waitFor([&] {
                const Wire seen = wire(i);
                for (size_t k = before[static_cast<size_t>(i)]; k < seen.commands.size(); ++k)
                    if (IsStop(seen.commands[k]) && seen.atMs[k] >= closedMs) {
                        firstStopMs = seen.atMs[k];
                        return true;
                    }
                return false;
            }, 5000));
            EXPECT_LE(firstStopMs - closedMs, periodMs) << "the first stop left " << firstStopMs - closedMs
                                                        << " ms after the close";
        }
    }
    // Let anything the stream still held reach the robots.
    QThread::msleep(200);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(testing::Message() << "robot " << i);
        expectNothingDrivenAfterItsStop(i, before[static_cast<size_t>(i)]);
    }
    for (const QString& row : csvRows())
        EXPECT_TRUE(row.contains(",\"Aborted\",")) << row.toStdString();
}

// Every (re)connect fetches the team's logo from the module and stores it in
// the logo folders, which are the window's. With those folders slow, the
// robots linking and one of them reconnecting mid-match cost the field's
// thread no tick: it never waits for the disk.
TEST_F(ThreadedStreamField, ASlowLogoFolderAcrossAReconnectMidMatchCostsTheFieldNoTick)
{
    const SlowLogoFolder slow;
    std::vector<size_t> before;
    ASSERT_NO_FATAL_FAILURE(openAndDrive(before));
    ASSERT_TRUE(waitFor([] { return SlowLogoFolder::opens() > 0; }, 20000)) << "no logo stored";

    // Robot 2's module vanishes and comes back mid-match: its link is made
    // again, and its logo fetched and stored again.
    constexpr int kRobot = 2;
    FieldWindow::field->KillRobot(kRobot);
    ASSERT_TRUE(waitFor([this] { return !field()->positions[kRobot].connected; }, 20000)) << "the loss not noticed";
    const int opensBefore = SlowLogoFolder::opens();
    ASSERT_TRUE(FieldWindow::field->StartRobot(kRobot, startArguments(kRobot)))
        << FieldWindow::field->error().toStdString();
    ASSERT_TRUE(waitFor([this] { return field()->positions[kRobot].connected; }, 20000)) << "not reconnected";
    ASSERT_TRUE(waitFor([&] { return SlowLogoFolder::opens() > opensBefore; }, 20000))
        << "the logo was not stored again";
    // A new logo the operator has not looked at, once the field took what was stored.
    ASSERT_TRUE(waitFor([this] { return field()->positions[kRobot].newLogo; }, 20000));
    EXPECT_EQ(field()->phase, MatchPhase::TeleopRunning);
    // An open waited for on the field's thread would cost it a tick and more
    // (kDelayMs is several periods, each counted late): fewer late ticks than
    // slow opens leaves room for a busy machine, never for that.
    const int opens = SlowLogoFolder::opens();
    EXPECT_LT(window->lateTicks(), static_cast<quint64>(opens))
        << "the field's thread waited for the logo folder (" << opens << " slow opens)";
}

// Space on the field's own thread: the window reads the field from its last
// snapshot and posts every robot's stop, then Stop All. The last robot's stop
// ends the match "Halted"; the Stop All behind it finds the match over and
// must not turn it into a stopped one, nor may any robot be driven after its
// stop. The rows come back to the window as queued calls and are all written.
TEST_F(ThreadedStreamField, SpaceStopsEveryRobotAndTheMatchEndsHaltedWithItsRows)
{
    std::vector<size_t> before;
    ASSERT_NO_FATAL_FAILURE(openAndDrive(before));
    window->show();
    QTest::keyClick(window->control(170), Qt::Key_Space);

    ASSERT_NO_FATAL_FAILURE(expectEndedHaltedWithItsRows());
    // The last robot's halt stopped the match; Stop All found it ended: no
    // second stop of it (the foghorn again, the scheduled match marked unplayed).
    ASSERT_TRUE(app->debugLog().isOpen());
    const QString log = debugLogText();
    EXPECT_EQ(log.count(QStringLiteral("Stop Match Requested")), 1) << log.right(2000).toStdString();
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(testing::Message() << "robot " << i);
        // Until anything the stream still held reached the robot.
        waitUntilSettledAfterStop(i, before[static_cast<size_t>(i)], false);
        expectNothingDrivenAfterItsStop(i, before[static_cast<size_t>(i)]);
    }
}

// The window's thread held by a slot that blocks, while Red 1's driver holds
// the stick fully over in tele-op: the field and the stream run on. The
// controllers are read on the window's thread, so the reading ages: no
// message that drives the robot fully over may leave later than the stale
// limit after the window stopped answering (the sticks go out as "not read"),
// and after two seconds of it the field halts the match itself, since nobody
// can stop the robots from that window.
TEST_F(ThreadedStreamField, AHeldWindowSendsTheSticksAsNotReadAndTheFieldHaltsTheMatch)
{
    ASSERT_TRUE(rig.ok());
    ASSERT_GE(rig.plug(), 0) << SDL_GetError();
    CJoystickMgr* joysticks = app->joystickManager();
    ASSERT_NE(joysticks, nullptr);
    joysticks->Enumerate();
    ASSERT_EQ(joysticks->GetCount(), 1);
    joysticks->SetMappedJoystick(0, 0);
    rig.axisRaw(0, 0, 65535);
    std::vector<size_t> before;
    ASSERT_NO_FATAL_FAILURE(openAndDrive(before));
    ASSERT_TRUE(waitFor([this] { const Wire now = wire(0); return !now.commands.empty() && FullOver(now.commands.back()); }, 5000))
        << "the stick fully over never reached the robot";

    const qint64 periodNs = app->prefs().tickPeriodNs();
    const qint64 staleMs = ControlStream::staleAfterNs(periodNs) / 1'000'000;
    qint64 heldFromMs = 0;
    qint64 heldUntilMs = 0;
    std::shared_ptr<const FieldSnapshot> duringHold;
    QMetaObject::invokeMethod(
        window.get(),
        [&] {
            heldFromMs = MonotonicNowNs() / 1'000'000;
            // Past the stale limit, before the field gives up on the window.
            QThread::msleep(static_cast<unsigned long>(staleMs + 400));
            duringHold = field();
            QThread::msleep(2600 - static_cast<unsigned long>(staleMs + 400));
            heldUntilMs = MonotonicNowNs() / 1'000'000;
        },
        Qt::QueuedConnection);
    ASSERT_TRUE(waitFor([&] { return heldUntilMs != 0; }, 10000));

    // The position's status says the controllers are not read.
    ASSERT_TRUE(duringHold);
    const PositionSnapshot& red1 = duringHold->positions[0];
    EXPECT_GT(red1.joystickLosses, 0);
    EXPECT_EQ(red1.statusLevel, StatusError) << red1.statusText.toStdString();

    const Wire seen = wire(0);
    // The wire log stamps whole milliseconds on arrival; a few allowed for both.
    const qint64 lastFullOverAllowed = heldFromMs + staleMs + 3;
    size_t firstStop = seen.commands.size();
    int notRead = 0;
    int lateFullOver = 0;
    qint64 firstLateMs = -1;
    for (size_t k = before[0]; k < seen.commands.size(); ++k) {
        if (seen.atMs[k] < heldFromMs)
            continue;
        if (FullOver(seen.commands[k]) && seen.atMs[k] > lastFullOverAllowed && lateFullOver++ == 0)
            firstLateMs = seen.atMs[k] - heldFromMs;
        if (firstStop == seen.commands.size() && IsStop(seen.commands[k]))
            firstStop = k;
        if (firstStop == seen.commands.size() && NotRead(seen.commands[k]))
            ++notRead;
    }
    EXPECT_EQ(lateFullOver, 0) << "full over " << firstLateMs << " ms into the hold (stale limit " << staleMs << " ms)";
    EXPECT_GT(notRead, 0) << "no message sent the sticks as not read";
    // Halted by the field during the hold, two seconds after the window's last
    // answer: its last poll came a period or so before the hold, a little more
    // on a busy machine.
    ASSERT_LT(firstStop, seen.commands.size()) << "no stop";
    EXPECT_GE(seen.atMs[firstStop], heldFromMs + 2000 - staleMs);
    EXPECT_LT(seen.atMs[firstStop], heldUntilMs) << "the field waited for the window";
    ASSERT_NO_FATAL_FAILURE(expectEndedHaltedWithItsRows());
    // One line for the halt, one for the stall of the controllers once it ended.
    ASSERT_TRUE(app->debugLog().isOpen());
    QString log;
    waitFor([&] {
        log = debugLogText();
        return log.contains(QStringLiteral("Controllers not read for"));
    }, 5000);
    EXPECT_EQ(log.count(QStringLiteral("Window not answering for")), 1) << log.right(3000).toStdString();
    EXPECT_EQ(log.count(QStringLiteral("Controllers not read for")), 1) << log.right(3000).toStdString();
    QThread::msleep(200);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(testing::Message() << "robot " << i);
        expectNothingDrivenAfterItsStop(i, before[static_cast<size_t>(i)]);
    }
}

TEST_F(ThreadedStreamField, ReplyRequiredKeepsTheMessagesOnTheTickAndEveryRobotAnswersThem)
{
    app->prefs().joystickReplyRequired = 1;
    OpenWindow();
    ASSERT_FALSE(window->streamOnOwnThread());
    ASSERT_NO_FATAL_FAILURE(linkAll());
    ASSERT_NO_FATAL_FAILURE(startTeleop());
    std::vector<int> driven;
    for (int i = 0; i < 4; ++i)
        driven.push_back(DrivingMessages(wire(i).commands));
    // Longer than a reply may be owed: a robot that left its messages
    // unanswered would have its link closed by now.
    const qint32 until = steadyClock.nowMs() + TeamEntry::kReplyTimeoutMs + 1000;
    waitFor([&] { return steadyClock.nowMs() >= until; }, TeamEntry::kReplyTimeoutMs + 5000);

    ASSERT_TRUE(app->debugLog().isOpen());
    const QString log = debugLogText();
    EXPECT_FALSE(log.contains("Timeout TCP Request")) << log.right(3000).toStdString();
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(testing::Message() << "robot " << i);
        const Wire seen = wire(i);
        EXPECT_TRUE(field()->positions[static_cast<size_t>(i)].connected);
        EXPECT_EQ(seen.connections, 1);
        // Some thirty a second at the default tick, TSan builds and a busy machine allowed for.
        EXPECT_GE(DrivingMessages(seen.commands) - driven[static_cast<size_t>(i)], 20);
        int controls = 0;
        for (const QByteArray& c : seen.commands) {
            if (!IsControl(c))
                continue;
            ++controls;
            EXPECT_EQ(quint8(c[0]), 0x00) << "a control message that asks for no reply";
        }
        // Each answer read back is in the log; the last few may still be on their way.
        const auto answers = static_cast<int>(log.count(QStringLiteral(": %1 N> 02 09 00").arg(i)));
        EXPECT_GE(answers, controls - 4) << controls << " control messages";
    }
    EXPECT_EQ(field()->phase, MatchPhase::TeleopRunning);
}

}
