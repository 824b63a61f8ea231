// The main window on the program's own clock, on a simulated field in private
// network namespaces: the tick runs on its deadlines in the event loop and the
// control stream on a thread of its own, as in the real program. What matters
// is what the robots receive, read from their wire logs: closing the window
// mid-match joins the stream before the stops go out, and with every control
// message to be answered the tick writes them itself and the bricks answer.
// The field runs on a thread of its own here: the test reads it only from
// its published snapshots.

#include "fcs/app/MatchLog.h"
#include "fcs/core/FieldSnapshotFeed.h"
#include "tests/support/FieldWindow.h"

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
    void waitUntilSettledAfterStop(int robot, size_t from, bool streamJoined)
    {
        const bool settled = waitFor([&] {
            const Wire now = wire(robot);
            size_t k = from;
            while (k < now.commands.size() && !IsStop(now.commands[k]))
                ++k;
            if (k == now.commands.size())
                return false;
            if (now.closed || FieldWire::ControlMessages(now.commands, k + 1) >= 5)
                return true;
            return streamJoined && std::any_of(now.commands.begin() + static_cast<std::ptrdiff_t>(k),
                                               now.commands.end(), IsStopProgram);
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
};

TEST_F(ThreadedStreamField, ClosingMidMatchJoinsTheStreamBeforeTheStopsAndNothingDrivesAfterThem)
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

    ASSERT_TRUE(waitFor([this] { return field()->phase == MatchPhase::MatchOver || field()->phase == MatchPhase::Idle; },
                        5000))
        << "phase " << static_cast<int>(field()->phase);
    ASSERT_TRUE(waitFor([this] { return csvRows().size() == 4; }, 5000)) << csvRows().join('\n').toStdString();
    for (const QString& row : csvRows())
        EXPECT_TRUE(row.contains(",\"Halted\",")) << row.toStdString();
    // The last robot's halt stopped the match; Stop All found it ended: no
    // second stop of it (the foghorn again, the scheduled match marked unplayed).
    ASSERT_TRUE(app->debugLog().isOpen());
    app->debugLog().Flush();
    const QString log = QString::fromLatin1(FieldWire::ReadFile(app->debugLog().filePath()));
    EXPECT_EQ(log.count(QStringLiteral("Stop Match Requested")), 1) << log.right(2000).toStdString();
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(testing::Message() << "robot " << i);
        // Until anything the stream still held reached the robot.
        waitUntilSettledAfterStop(i, before[static_cast<size_t>(i)], false);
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
    app->debugLog().Flush();
    const QString log = QString::fromLatin1(FieldWire::ReadFile(app->debugLog().filePath()));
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
