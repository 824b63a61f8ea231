// Faults on a simulated field in private network namespaces, with the real
// main window (offscreen): a module killed in the tele-operated period, a
// module that stops answering or answers late, a cable pulled, a match-log
// file that cannot be written, and the program itself killed mid-match.
// The window's clock is a fake one moved tick by tick; only what the robots
// do over the bridge takes real time, and that is waited for in bounded loops.
#include "fcs/app/MatchLog.h"
#include "platform/Text8.h"
#include "tests/support/FieldWindow.h"
#include "tests/support/ProgramOnField.h"

#include <QApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <functional>

namespace {

using FieldWire::ReadFile;

QStringList robotArguments(int i, const QStringList& extra = {})
{
    return FieldWindow::RobotArguments(i) + extra;
}

int controlMessageCount(const QString& wireLog)
{
    return FieldWire::ControlMessages(FieldWire::Read(wireLog).commands);
}

int connectionCount(const QString& wireLog)
{
    return FieldWire::Read(wireLog).connections;
}

// Commands received since the latest connection.
int commandsSinceConnect(const QString& wireLog)
{
    const FieldWire::Wire wire = FieldWire::Read(wireLog);
    return static_cast<int>(wire.commands.size() - wire.sinceConnection);
}

int teleopMessagesSinceConnect(const QString& wireLog)
{
    const FieldWire::Wire wire = FieldWire::Read(wireLog);
    int count = 0;
    for (size_t k = wire.sinceConnection; k < wire.commands.size(); ++k)
        count += FieldWire::IsDriving(wire.commands[k]) && wire.commands[k][5] == 1 ? 1 : 0;
    return count;
}

// Sets or clears the immutable attribute; even root cannot open such a file
// for writing, so the match log sees EPERM as it would a locked file.
bool setImmutable(const QString& path, bool on, QString& why)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        why = QStringLiteral("open %1: %2").arg(path, QString::fromLocal8Bit(strerror(errno)));
        return false;
    }
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    if (!ok)
        why = QStringLiteral("immutable attribute on %1: %2").arg(path, QString::fromLocal8Bit(strerror(errno)));
    ::close(fd);
    return ok;
}

class FieldFaults : public FieldWindow {
protected:
    void SetUp() override
    {
        Options options = FieldOptions();
        options.matches = kOneMatch + "2,1001,1002,1003,1004\r\n3,1004,1003,1002,1001\r\n4,1001,1002,1003,1004\r\n";
        options.preferences = [](Preferences& prefs) {
            prefs.autonomousTimeLimit = 1;
            prefs.teleopTimeLimit = 300;
        };
        options.matchSettings = Periods(1, 300, 1);
        ASSERT_NO_FATAL_FAILURE(OpenFieldWindow(Field(), options));
    }
    void TearDown() override
    {
        for (const QString& path : immutable) {
            QString why;
            setImmutable(path, false, why);
        }
        FieldWindow::TearDown();
    }

    // Fake time passes as real time does (for replies that come late by
    // design): on a busy machine a turn of this loop takes longer than a
    // tick, and the field's clock is moved on by what really passed, as a
    // late tick would find it.
    bool realTickUntil(const std::function<bool()>& done, int limitMs)
    {
        QElapsedTimer t;
        t.start();
        qint64 fakeMs = 0;
        while (t.elapsed() < limitMs) {
            if (done())
                return true;
            QElapsedTimer step;
            step.start();
            while (step.elapsed() < kTickMs)
                QApplication::processEvents(QEventLoop::AllEvents, 5);
            const qint64 stepMs = std::max<qint64>(t.elapsed() - fakeMs, kTickMs);
            tickBy(static_cast<int>(stepMs));
            fakeMs += stepMs;
        }
        return done();
    }
    void startTeleop()
    {
        press(112);
        ASSERT_TRUE(tickUntil([this] { return phase() == MatchPhase::Waiting; }, 400));
        ASSERT_TRUE(tickUntil([this] { return allOnTeleopProgram(); }, 300)) << "robots not switched to their tele-operated program";
        press(112);
        ASSERT_TRUE(tickUntil([this] { return phase() == MatchPhase::TeleopRunning; }, 400));
    }
    MatchPhase phase() { return window->matchClock().phase(); }
    TeamEntry& entry(int t) { return window->teamEntry(t); }
    // The debug-log lines of one position that carry the text.
    int logged(int position, const QString& text)
    {
        app->debugLog().Flush();
        const QString log = QString::fromLatin1(ReadFile(app->debugLog().filePath()));
        return static_cast<int>(log.count(QStringLiteral(" %1    %2").arg(position).arg(text)));
    }
    QString csvPath() const { return matchLogPath("csv"); }
    QString htmlPath() const { return matchLogPath("html"); }

    QStringList immutable;
};

TEST_F(FieldFaults, ModuleKilledInTeleopIsRetriedEverySecondRejoinsAndIsStoppedAfter121SecondsOfSilence)
{
    ASSERT_NO_FATAL_FAILURE(linkAll());
    ASSERT_NO_FATAL_FAILURE(startTeleop());
    constexpr int kVictim = 1;
    for (int i = 0; i < 10; ++i)
        tick();

    // The module vanishes; the others must get their message on every tick.
    ASSERT_TRUE(waitFor([this] {
        for (int i = 0; i < 4; ++i)
            if (controlMessageCount(field->wireLogPath(i)) != entry(i).messagesSent)
                return false;
        return true;
    })) << "the robots received what was sent";
    std::array<int, 4> before{};
    for (int i = 0; i < 4; ++i)
        before[size_t(i)] = controlMessageCount(field->wireLogPath(i));
    field->KillRobot(kVictim);
    int ticks = 0;
    ASSERT_TRUE(tickUntil([&] { return !entry(kVictim).connected || (++ticks, false); }, 300))
        << "the lost module is noticed";
    EXPECT_EQ(entry(kVictim).reconnects, 1) << "one drop, one disconnect";
    const qint32 reconnectsAtLoss = entry(kVictim).reconnectTries;
    const qint32 lossMs = clock.nowMs();
    while (clock.nowMs() - lossMs < 5000) {
        tick();
        ++ticks;
    }
    const qint32 tries = entry(kVictim).reconnectTries - reconnectsAtLoss;
    EXPECT_EQ(entry(kVictim).reconnects, 1) << "attempts are not disconnects";
    EXPECT_GE(tries, 4) << "once a second over five seconds";
    EXPECT_LE(tries, 6) << "once a second over five seconds";
    for (int i = 0; i < 4; ++i) {
        if (i == kVictim)
            continue;
        const int expected = before[size_t(i)] + ticks;
        EXPECT_TRUE(waitFor([&] { return controlMessageCount(field->wireLogPath(i)) >= expected - 3; }))
            << "robot " << i << " missed ticks around the kill: " << controlMessageCount(field->wireLogPath(i))
            << " of " << expected;
        EXPECT_TRUE(entry(i).connected) << i;
    }

    // The module returns: the robot is back in the match.
    ASSERT_TRUE(field->StartRobot(kVictim, robotArguments(kVictim))) << field->error().toStdString();
    ASSERT_TRUE(tickUntil([&] { return entry(kVictim).connected; }, 1500)) << "not reconnected";
    ASSERT_TRUE(tickUntil([&] { return teleopMessagesSinceConnect(field->wireLogPath(kVictim)) > 10; }, 600))
        << "no tele-operated messages after the reconnection";
    EXPECT_FALSE(entry(kVictim).halted);
    EXPECT_EQ(phase(), MatchPhase::TeleopRunning);

    // Gone again, for good: Auto E-Stop once nothing was heard for 121 s, not before.
    field->KillRobot(kVictim);
    ASSERT_TRUE(tickUntil([&] { return !entry(kVictim).connected; }, 300));
    const qint32 lastReply = entry(kVictim).lastReply;
    EXPECT_EQ(entry(kVictim).reconnects, 2);
    const qint32 reconnectsAtSecondLoss = entry(kVictim).reconnectTries;
    constexpr int kStep = 100;
    while (clock.nowMs() + kStep <= lastReply + 121000) {
        tickBy(kStep);
        ASSERT_FALSE(entry(kVictim).halted) << "stopped after only " << clock.nowMs() - lastReply << " ms";
    }
    EXPECT_EQ(logged(kVictim, "Auto E-Stop"), 0);
    for (int i = 0; i < 3 && !entry(kVictim).halted; ++i)
        tickBy(kStep);
    ASSERT_TRUE(entry(kVictim).halted)
        << "no Auto E-Stop after 121 s: now " << clock.nowMs() << ", last reply then " << lastReply << ", now "
        << entry(kVictim).lastReply << ", connected " << entry(kVictim).connected;
    EXPECT_GT(clock.nowMs() - lastReply, 121000);
    EXPECT_TRUE(entry(kVictim).notes.contains("Auto E-Stop - ")) << entry(kVictim).notes.toStdString();
    EXPECT_EQ(logged(kVictim, "Auto E-Stop"), 1);
    const qint32 silentTries = entry(kVictim).reconnectTries - reconnectsAtSecondLoss;
    // A try is due once more than a second has passed, so ticks of kStep
    // space them 1000 + kStep apart.
    EXPECT_GE(silentTries, 121000 / (1000 + kStep) - 2) << "retried about once a second while silent";
    EXPECT_LE(silentTries, 121000 / 1000 + 1) << "retried about once a second while silent";
    // The others play on.
    EXPECT_EQ(phase(), MatchPhase::TeleopRunning);
    for (int i = 0; i < 4; ++i)
        if (i != kVictim) {
            EXPECT_TRUE(entry(i).connected) << i;
            EXPECT_FALSE(entry(i).halted) << i;
        }
}

TEST_F(FieldFaults, SilentModuleTimesOutAfterTwoSecondsAndTheLinkIsReopened)
{
    ASSERT_NO_FATAL_FAILURE(linkAll());
    constexpr int kRobot = 2;
    const QString wire = field->wireLogPath(kRobot);
    field->KillRobot(kRobot);
    ASSERT_TRUE(field->StartRobot(kRobot, robotArguments(kRobot, {"--fault", "silent"})))
        << field->error().toStdString();
    ASSERT_TRUE(tickUntil([&] { return !entry(kRobot).connected || connectionCount(wire) >= 2; }, 300));
    const int timeoutsBefore = logged(kRobot, "Timeout TCP Request");
    // Connected again, and the first query went out unanswered.
    ASSERT_TRUE(tickUntil([&] { return entry(kRobot).connected && commandsSinceConnect(wire) > 0; }, 600))
        << "not reconnected to the silent module";
    const qint32 sentAt = entry(kRobot).sentAt;
    const int connections = connectionCount(wire);
    while (clock.nowMs() + kTickMs - sentAt < 2000) {
        tick();
        ASSERT_EQ(logged(kRobot, "Timeout TCP Request"), timeoutsBefore)
            << "timed out after " << clock.nowMs() - sentAt << " ms";
        ASSERT_TRUE(entry(kRobot).connected);
    }
    ASSERT_TRUE(tickUntil([&] { return logged(kRobot, "Timeout TCP Request") > timeoutsBefore; }, 5))
        << "no time-out after 2 s";
    EXPECT_GE(clock.nowMs() - sentAt, 2000);
    EXPECT_FALSE(entry(kRobot).isSocketOpen()) << "the link is closed at the time-out";
    ASSERT_TRUE(tickUntil([&] { return connectionCount(wire) > connections; }, 600)) << "the link is not reopened";
}

TEST_F(FieldFaults, SlowModuleIsServedAndAPulledCableComesBack)
{
    ASSERT_NO_FATAL_FAILURE(linkAll());
    // Replies 300 ms late: well inside the time-out, so the link stays.
    constexpr int kSlow = 2;
    const int timeoutsBefore = logged(kSlow, "Timeout TCP Request");
    field->KillRobot(kSlow);
    ASSERT_TRUE(field->StartRobot(kSlow, robotArguments(kSlow, {"--fault", "delay:300", "--battery", "7900"})))
        << field->error().toStdString();
    ASSERT_TRUE(realTickUntil([&] { return entry(kSlow).connected && entry(kSlow).nxtBatteryMv == 7900; }, 25000))
        << "the slow module's battery reading never came";
    EXPECT_EQ(connectionCount(field->wireLogPath(kSlow)), 1) << "one connection to the slow module";
    EXPECT_EQ(logged(kSlow, "Timeout TCP Request"), timeoutsBefore);

    // The cable: the next unanswered query closes the link; plugged back, it reopens.
    constexpr int kCable = 3;
    const QString wire = field->wireLogPath(kCable);
    const int connections = connectionCount(wire);
    ASSERT_TRUE(field->SetLinkUp(kCable, false)) << field->ipError().toStdString();
    ASSERT_TRUE(tickUntil([&] { return !entry(kCable).isSocketOpen(); }, 1000)) << "the pulled cable is not noticed";
    EXPECT_GE(logged(kCable, "Timeout TCP Request"), 1);
    for (int i = 0; i < 200; ++i)
        tick(); // tries while the cable is out
    ASSERT_TRUE(field->SetLinkUp(kCable, true)) << field->ipError().toStdString();
    ASSERT_TRUE(tickUntil([&] { return entry(kCable).connected && connectionCount(wire) > connections; }, 3000,
                          45000))
        << "the robot does not return";
    // Real time as fake time: on a fast fake clock the slow module's replies
    // would look late to its link, and its status would not settle.
    ASSERT_TRUE(realTickUntil([this] { return window->matchClock().TeamStatusSummary() == 3; }, 30000))
        << "status summary " << window->matchClock().TeamStatusSummary();
}

// The control messages a robot got, with the moments it got them (ms, monotonic).
std::vector<long long> controlMessageTimes(const QString& wireLog)
{
    std::vector<long long> out;
    for (const QByteArray& line : ReadFile(wireLog).split('\n')) {
        const QByteArray trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith('#'))
            continue;
        const int space = trimmed.indexOf(' ');
        if (FieldWire::IsControl(QByteArray::fromHex(trimmed.mid(space + 1).replace(" ", ""))))
            out.push_back(trimmed.left(space).toLongLong());
    }
    return out;
}

long long monotonicMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Seconds without one robot's link, in the tele-operated period: what
// the field wrote meanwhile never reaches the robot as a late burst, it is
// back with current messages afterwards, and the other three are driven
// throughout.
struct OutageCase {
    const char* what;
    bool cable;         // the robot's cable pulled (the network retransmits), or its module holding everything
    bool queryPending;  // a battery query outstanding from the start
    const char* closed; // what tells that the link was given up
    int outageMs;       // the network's first retransmission may come a second late: room for it
};

TEST_F(FieldFaults, OutageEndsWithoutAStaleBurstAndTheOthersPlayOn)
{
    const OutageCase cases[] = {
        {"module silent, a query outstanding", false, true, "Timeout TCP Request", 3000},
        {"cable pulled, nothing outstanding", true, false, "Link stalled: closed", 4500},
    };
    ASSERT_NO_FATAL_FAILURE(linkAll());
    ASSERT_NO_FATAL_FAILURE(startTeleop());
    constexpr int kVictim = 2;
    for (const OutageCase& c : cases) {
        SCOPED_TRACE(c.what);
        for (int i = 0; i < 10; ++i)
            tick();
        std::array<int, 4> before{};
        for (int i = 0; i < 4; ++i)
            before[size_t(i)] = controlMessageCount(field->wireLogPath(i));
        const int closedBefore = logged(kVictim, QString::fromLatin1(c.closed));
        const qint32 dropsBefore = entry(kVictim).reconnects;

        const long long outageStart = monotonicMs();
        if (c.cable) {
            ASSERT_TRUE(field->SetLinkUp(kVictim, false)) << field->ipError().toStdString();
        } else {
            ASSERT_TRUE(field->SwitchFaults(kVictim, QStringLiteral("outage:%1").arg(c.outageMs)));
        }
        if (c.queryPending)
            entry(kVictim).lastPoll = clock.nowMs() - TeamEntry::kPollIntervalMs - 1;
        else
            entry(kVictim).lastPoll = clock.nowMs(); // the next poll comes after the outage
        int ticks = 0;
        realTickUntil([&] { return (++ticks, false); }, c.outageMs);
        if (c.cable) {
            ASSERT_TRUE(field->SetLinkUp(kVictim, true)) << field->ipError().toStdString();
        }
        ASSERT_TRUE(realTickUntil([&] { return entry(kVictim).connected
                                               && teleopMessagesSinceConnect(field->wireLogPath(kVictim)) > 10; },
                                  15000))
            << "the robot is not back after the outage";
        EXPECT_EQ(logged(kVictim, QString::fromLatin1(c.closed)), closedBefore + 1);
        // The drop, and any connection the outage cut right after it was made.
        EXPECT_GE(entry(kVictim).reconnects, dropsBefore + 1);

        // No burst of what was written while the link was out: at most a tick's
        // worth of messages (and the odd one held up by scheduling) in any 100 ms.
        const std::vector<long long> times = controlMessageTimes(field->wireLogPath(kVictim));
        const size_t first = static_cast<size_t>(
            std::lower_bound(times.begin(), times.end(), outageStart) - times.begin());
        size_t widest = 0;
        for (size_t a = first, b = first; b < times.size(); ++b) {
            while (times[b] - times[a] > 100)
                ++a;
            widest = std::max(widest, b - a + 1);
        }
        EXPECT_LE(widest, 6u) << "a burst of stale messages reached the robot after the outage";

        // The others were driven throughout.
        for (int i = 0; i < 4; ++i) {
            if (i == kVictim)
                continue;
            const int got = controlMessageCount(field->wireLogPath(i)) - before[size_t(i)];
            EXPECT_GE(got, ticks - 3) << "robot " << i;
            EXPECT_TRUE(entry(i).connected) << i;
        }
    }
}

struct BlockedLogCase {
    const char* file;
    const char* question;
};

TEST_F(FieldFaults, MatchLogThatCannotBeWrittenAsksRetryAndLosesNoRow)
{
    // Load On Deck over an unplayed match writes its four Match Skipped rows.
    press(189);
    ASSERT_EQ(csvRows().size(), 4) << "match 1 skipped";
    const QByteArray firstRows = ReadFile(csvPath());

    const BlockedLogCase cases[] = {
        {"JRVMatch.csv", "The MatchLog.csv file is in use (perhaps it is open in Excel?).  Press Retry to try "
                         "again or Cancel to not save the Match results."},
        {"JRVMatch.html", "The MatchLog.html file is in use (perhaps it is open in a text editor?).  Press Retry "
                          "to try again or Cancel to not save the Match results"},
    };
    int match = 2;
    for (const BlockedLogCase& c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = temp.dir.filePath(QStringLiteral("documents/Tervana FCS/MatchLog/") + c.file);
        QString why;
        if (!setImmutable(path, true, why))
            GTEST_SKIP() << why.toStdString() << " (this file system keeps no immutable attribute)";
        immutable << path;
        // The first Retry finds the file still blocked; before the second the
        // operator has freed it.
        prompt.asked.clear();
        prompt.answers = {Prompt::Answer::Retry, Prompt::Answer::Retry};
        prompt.beforeAnswer = [&](const QString&, int index) {
            if (index == 1) {
                QString ignored;
                EXPECT_TRUE(setImmutable(path, false, ignored)) << ignored.toStdString();
            }
        };
        press(189);
        prompt.beforeAnswer = nullptr;
        ASSERT_GE(prompt.asked.size(), 2);
        EXPECT_EQ(prompt.asked[0], QString::fromLatin1(c.question));
        EXPECT_EQ(prompt.asked[1], QString::fromLatin1(c.question));
        EXPECT_EQ(prompt.asked.size(), 2) << prompt.asked.join('|').toStdString();

        const QStringList rows = csvRows();
        ASSERT_EQ(rows.size(), 4 * match) << rows.join('\n').toStdString();
        for (int r = 4 * (match - 1); r < 4 * match; ++r) {
            EXPECT_TRUE(rows[r].startsWith(QStringLiteral("\"%1\",").arg(match))) << rows[r].toStdString();
            EXPECT_TRUE(rows[r].contains("\"Match Skipped\"")) << rows[r].toStdString();
        }
        for (int t = 0; t < 4; ++t)
            EXPECT_EQ(rows.mid(4 * (match - 1), 4).filter(QStringLiteral("\"%1\"").arg(1001 + t)).size(), 1) << t;
        EXPECT_EQ(QString::fromLatin1(ReadFile(htmlPath())).count("<tr>"), 4 * match);
        ++match;
    }
    EXPECT_TRUE(ReadFile(csvPath()).startsWith(firstRows)) << "earlier rows untouched";
    EXPECT_EQ(ReadFile(csvPath()).count(Text8::encodeForFile(MatchLogFormat::CsvHeader())), 1) << "one header";
}

// The real program, killed without warning while it drives the field, and
// started again.
class KilledProgram : public ProgramOnField {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(OpenField([](int i) {
            return QStringList{"--name", QStringLiteral("NXT%1").arg(1001 + i), "--password", "demo",
                               "--teleop-program", "Drive", "--running", "Auto"};
        }));
    }
    void start(const QStringList& arguments) { startProgram(arguments); }
    bool waitFor(const std::function<bool()>& done, int limitMs = 30000) { return waitWhileRunning(done, limitMs); }
    // Until the newest of more than `logsBefore` debug logs has heard every robot.
    bool waitForDiscovery(int logsBefore, int limitMs = 30000)
    {
        return waitWhileRunning([&] {
            const QStringList logs = debugLogs();
            if (logs.size() <= logsBefore)
                return false;
            const QByteArray text = ReadFile(logs.back());
            for (int i = 0; i < 4; ++i)
                if (!text.contains(QStringLiteral("Found NXT%1").arg(1001 + i).toLatin1()))
                    return false;
            return true;
        }, limitMs);
    }
    // What the program printed and the robots saw, for failure messages.
    QString output()
    {
        QString text = QString::fromLocal8Bit(fcs->readAll());
        if (fcs->state() == QProcess::NotRunning)
            text += QStringLiteral("\nended with %1 (%2)").arg(fcs->exitCode()).arg(fcs->errorString());
        for (const QString& log : debugLogs())
            text += QStringLiteral("\n%1:\n").arg(log) + QString::fromLatin1(ReadFile(log).right(1500));
        for (int i = 0; i < 4; ++i)
            text += QStringLiteral("\nrobot %1:\n").arg(i) + QString::fromLatin1(ReadFile(field->wireLogPath(i)).right(400));
        return text;
    }
    QStringList debugLogs() const
    {
        QStringList logs;
        QDirIterator it(home.path(), {"*.log"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            logs << it.next();
        logs.sort();
        return logs;
    }

};

TEST_F(KilledProgram, NothingWrittenIsLostAndItStartsAgain)
{
    const QString schedule = home.filePath("matches.csv");
    const QByteArray scheduleBytes = "Match,Red Team 1,Red Team 2,Blue Team 1,Blue Team 2\r\n1,1001,1002,1003,1004\r\n"
                                     "2,1004,1003,1002,1001\r\n";
    {
        QFile file(schedule);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(scheduleBytes);
    }
    const QStringList arguments{"--matches", schedule};
    // The field password the robots were given.
    ASSERT_TRUE(QDir().mkpath(home.filePath(".config/VANTO")));
    {
        QFile file(home.filePath(".config/VANTO/tervofcs.ini"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Preferences]\nPassword=demo\n");
    }

    // A first session ends normally: preferences written.
    ASSERT_NO_FATAL_FAILURE(start(arguments));
    ASSERT_TRUE(waitForDiscovery(0)) << output().toStdString();
    fcs->terminate();
    ASSERT_TRUE(fcs->waitForFinished(15000));
    EXPECT_EQ(fcs->exitCode(), 0) << output().toStdString();
    const QString ini = home.filePath(".config/VANTO/tervofcs.ini");
    const QByteArray iniBytes = ReadFile(ini);
    ASSERT_TRUE(iniBytes.contains("[Preferences]")) << iniBytes.toStdString();

    // The match log as an earlier event left it.
    const QString logFolder = home.filePath("Documents/Tervana FCS/MatchLog");
    ASSERT_TRUE(QDir().mkpath(logFolder));
    MatchLogRow row;
    row.record.matchName = QStringLiteral("1");
    row.team = QStringLiteral("1001");
    row.notes = QStringLiteral("from the earlier event");
    const QByteArray csv = Text8::encodeForFile(MatchLogFormat::CsvHeader() + MatchLogFormat::CsvLine(row));
    const QByteArray html = Text8::encodeForFile(MatchLogFormat::HtmlLine(row));
    {
        QFile c(logFolder + "/JRVMatch.csv");
        QFile h(logFolder + "/JRVMatch.html");
        ASSERT_TRUE(c.open(QIODevice::WriteOnly) && h.open(QIODevice::WriteOnly));
        c.write(csv);
        h.write(html);
    }

    // The second session is killed while it works the field.
    const int firstSessionLogs = static_cast<int>(debugLogs().size());
    std::array<int, 4> firstSession{};
    for (int i = 0; i < 4; ++i)
        firstSession[size_t(i)] = connectionCount(field->wireLogPath(i));
    ASSERT_NO_FATAL_FAILURE(start(arguments));
    ASSERT_TRUE(waitForDiscovery(firstSessionLogs)) << output().toStdString();
    // Killed while it holds the robots' control links.
    ASSERT_TRUE(waitFor([&] {
        for (int i = 0; i < 4; ++i)
            if (connectionCount(field->wireLogPath(i)) <= firstSession[size_t(i)]
                || commandsSinceConnect(field->wireLogPath(i)) == 0)
                return false;
        return true;
    })) << output().toStdString();
    ::kill(static_cast<pid_t>(fcs->processId()), SIGKILL);
    ASSERT_TRUE(fcs->waitForFinished(10000));
    EXPECT_EQ(fcs->exitStatus(), QProcess::CrashExit);

    EXPECT_EQ(ReadFile(schedule), scheduleBytes) << "the schedule file";
    EXPECT_EQ(ReadFile(logFolder + "/JRVMatch.csv"), csv) << "the match log rows";
    EXPECT_EQ(ReadFile(logFolder + "/JRVMatch.html"), html);
    EXPECT_EQ(ReadFile(ini), iniBytes) << "preferences as the last orderly end left them";
    const QStringList logs = debugLogs();
    ASSERT_FALSE(logs.isEmpty());
    for (const QString& log : logs) {
        const QByteArray text = ReadFile(log);
        EXPECT_TRUE(text.startsWith("LOG START")) << log.toStdString();
        EXPECT_TRUE(text.endsWith("\r\n")) << log.toStdString() << ": the last line is whole";
    }

    // Started again, it reads its preferences and hears the field again.
    ASSERT_NO_FATAL_FAILURE(start(arguments));
    ASSERT_TRUE(waitForDiscovery(static_cast<int>(logs.size()))) << output().toStdString();
    fcs->terminate();
    ASSERT_TRUE(fcs->waitForFinished(15000));
    EXPECT_EQ(fcs->exitCode(), 0) << output().toStdString();
    QSettings settings(ini, QSettings::IniFormat);
    EXPECT_EQ(settings.status(), QSettings::NoError);
    EXPECT_TRUE(settings.childGroups().contains("Preferences")) << ReadFile(ini).toStdString();
    EXPECT_EQ(ReadFile(logFolder + "/JRVMatch.csv"), csv);
    EXPECT_EQ(ReadFile(schedule), scheduleBytes);
    EXPECT_GT(debugLogs().size(), logs.size()) << "a debug log of its own for the new session";
}

} // namespace
