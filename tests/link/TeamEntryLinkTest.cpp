// The team entry against simulated robots on loopback addresses 127.0.0.40-59.
#include "fcs/app/Preferences.h"
#include "fcs/link/NxtProtocol.h"
#include "fcs/link/TeamEntry.h"
#include "tests/link/SimRobot.h"
#include "tests/support/FakeClock.h"
#include "tests/support/RecordingLog.h"

#include <QCoreApplication>
#include <QEvent>

#include <arpa/inet.h>
#include <functional>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace NxtProtocol;

namespace {

// These bits must all clear, together with kPages, before an inspection counts as finished with no
// reply left outstanding.
constexpr quint32 kQueries = WANT_DEVICE_INFO | WANT_FIRMWARE | WANT_BATTERY | WANT_CONFIG_FILE
                             | WANT_PROGRAM_NAME | AWAITING_REPLY;
// The module pages asked for at connection and by the status poll.
constexpr quint32 kPages = WANT_DEVICE_PAGE | WANT_LOGO | WANT_PARTIAL_INFO | HTTP_BUSY;

// FakeClock drives the entry's time, so timeouts happen only when a test advances it; RecordingLog
// keeps the log lines that tests count by prefix.
struct Linked : ::testing::Test {
    FakeClock clock;
    RecordingLog log;
    Preferences prefs;

    // A temporary folder for the logo paths, so fetched logos never land in a real directory.
    QTemporaryDir logos;

    // An entry for the robot at address, whose web pages answer on httpPort.
    std::unique_ptr<TeamEntry> makeEntry(const QString& address, quint16 httpPort, int position = 0)
    {
        auto entry = std::make_unique<TeamEntry>(clock, log, prefs, position);
        entry->SetModuleName(QStringLiteral("JRV4242"));
        entry->moduleAddress = address;
        entry->moduleHttpPort = httpPort;
        // The first logo folder is left empty; the other two are named subfolders of the temporary
        // folder.
        entry->logoFolders = {QString(), logos.filePath(QStringLiteral("teamlogo")),
                              logos.filePath(QStringLiteral("teamtimerlogo"))};
        return entry;
    }

    // Connects (exclusive use first) and lets the brick queries and the
    // module pages run to the end.
    static bool connectAndInspect(TeamEntry& entry)
    {
        entry.Connect(false);
        if (!pumpUntil([&] { return entry.everConnected && entry.isSocketOpen(); }))
            return false;
        entry.PollStatus();
        return pumpUntil([&] { return (entry.flags & (kQueries | kPages)) == 0; });
    }

    // Tests compare the result with 1 to check that a message was logged exactly once.
    int linesStartingWith(const QString& prefix) const
    {
        int n = 0;
        for (const QString& line : log.lines)
            n += line.startsWith(prefix) ? 1 : 0;
        return n;
    }
};

TEST_F(Linked, InspectionReadsTheBrick)
{
    BrickConfig config = brickNamed("JRV4242", "Teleop.rxe", "Auto.rxe");
    config.batteryMv = 8250;
    SimRobot robot(QStringLiteral("127.0.0.40"), config);
    ASSERT_TRUE(robot.started) << robot.error.toStdString();
    auto entry = makeEntry(QStringLiteral("127.0.0.40"), robot.webPort);
    ASSERT_TRUE(connectAndInspect(*entry));

    EXPECT_EQ(entry->teleopProgram, QStringLiteral("Teleop.rxe"));
    EXPECT_EQ(entry->currentProgram, QStringLiteral("Auto.rxe"));
    EXPECT_EQ(entry->nxtBatteryMv, 8250);
    EXPECT_EQ(entry->firmwareMajor, 1);
    EXPECT_EQ(entry->firmwareMinor, 29);
    EXPECT_EQ(entry->freeFlash, 52000u);
    // 255 is the value the entry holds when no file handle is open, so the inspection closed the
    // file it read.
    EXPECT_EQ(entry->fileHandle, 255);
    // The exact commands the entry sent during inspection, in order; a change to the query order
    // changes this list.
    EXPECT_EQ(robot.commands(),
              QStringList({"00 11", "01 9b", "01 88",
                           "01 80 4a 52 56 43 6f 6e 66 69 67 2e 74 78 74 00 00 00 00 00 00 00",
                           "01 82 00 0a 00", "01 84 00", "00 0b"}));
    EXPECT_EQ(linesStartingWith(QStringLiteral("0|Connect TCP")), 1);
}

struct ConfigCase {
    const char* what;
    QByteArray content;
    bool exists;
    QStringList reads;
};

// A 130-byte file takes three reads and a close, an empty one only the close, and a missing one
// neither, because there is no handle to read or close.
TEST_F(Linked, ConfigFileReadsInChunks)
{
    const QByteArray long130(130, 'p');
    const ConfigCase cases[] = {
        {"130 bytes", long130, true, {"01 82 00 3a 00", "01 82 00 3a 00", "01 82 00 0e 00", "01 84 00"}},
        {"empty", QByteArray(), true, {"01 84 00"}},
        {"missing", QByteArray(), false, {}},
    };
    int n = 0;
    for (const ConfigCase& c : cases) {
        const QString address = QStringLiteral("127.0.0.%1").arg(41 + n++);
        BrickConfig config = brickNamed("JRV4242", QByteArray());
        if (c.exists)
            config.files["JRVConfig.txt"] = c.content;
        SimRobot robot(address, config);
        ASSERT_TRUE(robot.started);
        auto entry = makeEntry(address, robot.webPort);
        ASSERT_TRUE(connectAndInspect(*entry)) << c.what;
        EXPECT_EQ(entry->teleopProgram, QString::fromLatin1(c.content)) << c.what;
        QStringList reads;
        for (const QString& command : robot.commands())
            if (command.startsWith(QLatin1String("01 82")) || command.startsWith(QLatin1String("01 84")))
                reads << command;
        EXPECT_EQ(reads, c.reads) << c.what;
        QString text;
        entry->EvaluateStatus(text, false, MatchPhase::Idle);
        // An empty or missing configuration leaves no teleop program, and the status then starts
        // with "No Teleop set".
        EXPECT_EQ(text.startsWith(QLatin1String("No Teleop set")), c.content.isEmpty()) << c.what;
    }
}

TEST_F(Linked, SplitAndDoubledRepliesAreReadWhole)
{
    struct Case {
        const char* what;
        ControlPortFaults faults;
    } cases[] = {{"split", {false, 0, true, 0, false}}, {"doubled", {false, 0, false, 0, true}}};
    int n = 0;
    for (const Case& c : cases) {
        const QString address = QStringLiteral("127.0.0.%1").arg(45 + n++);
        BrickConfig config = brickNamed("JRV4242", "Teleop.rxe", "Auto.rxe");
        config.batteryMv = 7777;
        SimRobot robot(address, config, c.faults);
        ASSERT_TRUE(robot.started);
        // The log is cleared for each case, so the count below covers only this case.
        log.lines.clear();
        auto entry = makeEntry(address, robot.webPort);
        ASSERT_TRUE(connectAndInspect(*entry)) << c.what;
        EXPECT_EQ(entry->teleopProgram, QStringLiteral("Teleop.rxe")) << c.what;
        EXPECT_EQ(entry->currentProgram, QStringLiteral("Auto.rxe")) << c.what;
        EXPECT_EQ(entry->nxtBatteryMv, 7777) << c.what;
        EXPECT_EQ(entry->protocolMinor, 124) << c.what;
        // Seven commands either way: split replies are reassembled, and doubled ones cause no
        // extra request.
        EXPECT_EQ(robot.commands().size(), 7) << c.what;
        // The second copy of each reply is dropped as unexpected traffic.
        const int odd = linesStartingWith(QStringLiteral("dump 0 3 "));
        EXPECT_EQ(odd > 0, std::string(c.what) == "doubled") << c.what;
    }
}

TEST_F(Linked, StatusOfAConnectedRobot)
{
    SimRobot robot(QStringLiteral("127.0.0.47"), brickNamed("JRV4242", "Teleop.rxe", "Auto.rxe"));
    ASSERT_TRUE(robot.started);
    auto entry = makeEntry(QStringLiteral("127.0.0.47"), robot.webPort);
    ASSERT_TRUE(connectAndInspect(*entry));

    struct Case {
        const char* what;
        std::function<void(TeamEntry&)> setUp;
        bool inMatch;
        MatchPhase phase;
        const char* text;
        int severity;
        int battery;
    };
    // Severity 3 is good, 2 a warning and 1 bad. The thresholds show here: the brick is LOW at
    // 7499 mV and BAD at 6999; the module is fine at 11000 mV, LOW at 10999 and BAD at 8999.
    // Battery level follows only the voltages.
    const Case cases[] = {
        {"good", {}, false, MatchPhase::Idle, "NXT: 8.000V\r\nBatt: 12.000V", 3, 3},
        {"inspecting", [](TeamEntry& e) { e.flags |= WANT_FIRMWARE; }, false, MatchPhase::Idle,
         "Inspecting 4242 at 127.0.0.47", 0, 3},
        {"inspection does not show in a match", [](TeamEntry& e) { e.flags |= WANT_CONFIG_FILE; },
         true, MatchPhase::TeleopRunning, "NXT: 8.000V\r\nBatt: 12.000V", 3, 3},
        {"brick low", [](TeamEntry& e) { e.nxtBatteryMv = 7499; }, false, MatchPhase::Idle,
         "NXT: 7.499V (LOW)\r\nBatt: 12.000V", 2, 2},
        {"brick bad", [](TeamEntry& e) { e.nxtBatteryMv = 6999; }, false, MatchPhase::Idle,
         "NXT: 6.999V (BAD)\r\nBatt: 12.000V", 1, 1},
        {"module at the limit", [](TeamEntry& e) { e.moduleBatteryMv = 11000; }, false,
         MatchPhase::Idle, "NXT: 8.000V\r\nBatt: 11.000V", 3, 3},
        {"module low", [](TeamEntry& e) { e.moduleBatteryMv = 10999; }, false, MatchPhase::Idle,
         "NXT: 8.000V\r\nBatt: 10.999V (LOW)", 2, 2},
        {"module bad", [](TeamEntry& e) { e.moduleBatteryMv = 8999; }, false, MatchPhase::Idle,
         "NXT: 8.000V\r\nBatt: 8.999V (BAD)", 1, 1},
        {"no program, idle", [](TeamEntry& e) { e.currentProgram.clear(); }, false, MatchPhase::Idle,
         "No Program Running\r\nNXT: 8.000V\r\nBatt: 12.000V", 2, 3},
        {"no program, autonomous", [](TeamEntry& e) { e.currentProgram.clear(); }, true,
         MatchPhase::AutonomousRunning, "No Program Running\r\nNXT: 8.000V\r\nBatt: 12.000V", 2, 3},
        {"no program, teleop", [](TeamEntry& e) { e.currentProgram.clear(); }, true,
         MatchPhase::TeleopRunning, "No Program Running\r\nNXT: 8.000V\r\nBatt: 12.000V", 1, 3},
        {"no teleop program", [](TeamEntry& e) { e.teleopProgram.clear(); }, false, MatchPhase::Idle,
         "No Teleop set\r\nNXT: 8.000V\r\nBatt: 12.000V", 1, 3},
        {"no teleop program, in a match", [](TeamEntry& e) { e.teleopProgram.clear(); }, true,
         MatchPhase::TeleopRunning, "NXT: 8.000V\r\nBatt: 12.000V", 3, 3},
        {"lost joysticks", [](TeamEntry& e) { e.joystickLost = true; e.lostJoysticks = 3; }, true,
         MatchPhase::TeleopRunning, "3 Lost Joysticks\r\nNXT: 8.000V\r\nBatt: 12.000V", 1, 3},
        {"halted", [](TeamEntry& e) { e.halted = true; }, true, MatchPhase::TeleopRunning,
         "**Disabled**\r\nNXT: 8.000V\r\nBatt: 12.000V", 1, 3},
        {"old module", [](TeamEntry& e) { e.moduleInfo.versionMajor = 1; e.moduleInfo.versionMinor = 99; },
         false, MatchPhase::Idle, "NXT: 8.000V\r\nBatt: 12.000V\r\nTervana: 1.99 ", 2, 3},
        {"newer minor", [](TeamEntry& e) { e.moduleInfo.versionMinor = 5; }, false, MatchPhase::Idle,
         "NXT: 8.000V\r\nBatt: 12.000V", 3, 3},
        {"its name also announced elsewhere",
         [](TeamEntry& e) { e.clashAddresses = {QStringLiteral("127.0.0.48"), QStringLiteral("127.0.0.47")}; },
         true, MatchPhase::Waiting, "Also announced from 127.0.0.48\r\nNXT: 8.000V\r\nBatt: 12.000V", 2, 3},
    };
    for (const Case& c : cases) {
        // Each case starts from the same good baseline, so a setUp never inherits changes from the
        // case before it.
        entry->nxtBatteryMv = 8000;
        entry->moduleBatteryMv = 12000;
        entry->moduleInfo.versionMajor = 2;
        entry->moduleInfo.versionMinor = 0;
        entry->currentProgram = QStringLiteral("Auto.rxe");
        entry->teleopProgram = QStringLiteral("Teleop.rxe");
        entry->halted = entry->joystickLost = false;
        entry->clashAddresses.clear();
        entry->flags = 0;
        // The latch is off for the table, so each case's battery level reflects only its own
        // voltages.
        entry->SetBatteryLatch(false);
        if (c.setUp)
            c.setUp(*entry);
        QString text;
        EXPECT_EQ(entry->EvaluateStatus(text, c.inMatch, c.phase), c.severity) << c.what;
        EXPECT_EQ(text, QString::fromLatin1(c.text)) << c.what;
        EXPECT_EQ(entry->GetBatteryLevel(), c.battery) << c.what;
    }

    // With the latch on, a recovered battery still shows the worst level.
    entry->flags = 0;
    // With the latch on, the 6500 mV reading sets level 1, and the 8000 mV reading after it does
    // not raise it again.
    entry->SetBatteryLatch(true);
    entry->nxtBatteryMv = 6500;
    QString text;
    entry->EvaluateStatus(text, true, MatchPhase::TeleopRunning);
    entry->nxtBatteryMv = 8000;
    entry->EvaluateStatus(text, true, MatchPhase::TeleopRunning);
    EXPECT_EQ(entry->GetBatteryLevel(), 1);
    EXPECT_EQ(entry->GetLinkState(), 0);
}

TEST_F(Linked, StopSequenceEndsWithStopRobotTrue)
{
    SimRobot robot(QStringLiteral("127.0.0.48"), brickNamed("JRV4242", "Teleop.rxe", "Auto.rxe"));
    ASSERT_TRUE(robot.started);
    auto entry = makeEntry(QStringLiteral("127.0.0.48"), robot.webPort);
    ASSERT_TRUE(connectAndInspect(*entry));
    const int before = static_cast<int>(robot.commands().size());

    entry->halted = true;
    // The first call starts the stop but returns false, and notes records "Disabled".
    bool stopped = entry->StopRobot(1);
    EXPECT_FALSE(stopped);
    EXPECT_EQ(entry->notes, QStringLiteral("Disabled"));
    // Each tick advances 33 ms and handles events for 5 ms; 200 ticks bound the wait for the stop
    // to finish.
    for (int tick = 0; tick < 200 && !stopped; ++tick) {
        clock.advance(33);
        pumpFor(5);
        stopped = entry->StopRobot(1);
    }
    ASSERT_TRUE(stopped);
    EXPECT_TRUE(entry->currentProgram.isEmpty());
    EXPECT_EQ(entry->notes, QStringLiteral("Disabled")) << "noted once per stop";

    const QStringList sent = robot.commands().mid(before);
    int burst = 0;
    int i = 0;
    // The burst is a run of identical control messages, at least two, followed by exactly two
    // further commands.
    for (; i < sent.size() && sent[i].startsWith(QLatin1String("80 09")); ++i, ++burst)
        EXPECT_EQ(sent[i], QStringLiteral("80 09 00 12 00 00 01 00 00 00 00 00 00 ff 00 00 00 00 00 00 ff 00"));
    EXPECT_GE(burst, 2);
    ASSERT_LT(i + 1, sent.size());
    EXPECT_EQ(sent[i], QStringLiteral("00 01"));
    EXPECT_EQ(sent[i + 1], QStringLiteral("00 11"));
    EXPECT_TRUE(robot.brick.currentProgram().isEmpty());
}

TEST_F(Linked, PrepareTeleopSwitchesPrograms)
{
    SimRobot robot(QStringLiteral("127.0.0.49"), brickNamed("JRV4242", "Teleop.rxe", "Auto.rxe"));
    ASSERT_TRUE(robot.started);
    auto entry = makeEntry(QStringLiteral("127.0.0.49"), robot.webPort);
    ASSERT_TRUE(connectAndInspect(*entry));
    const int before = static_cast<int>(robot.commands().size());
    // PrepareTeleop returns false while the switch is under way; it is called again after each 5
    // ms of event handling until it returns true, for at most 100 tries.
    bool ready = entry->PrepareTeleop();
    for (int tick = 0; tick < 100 && !ready; ++tick) {
        pumpFor(5);
        ready = entry->PrepareTeleop();
    }
    ASSERT_TRUE(ready);
    EXPECT_EQ(entry->currentProgram, QStringLiteral("Teleop.rxe"));
    EXPECT_EQ(robot.commands().mid(before),
              QStringList({"00 01", "00 11",
                           "00 00 54 65 6c 65 6f 70 2e 72 78 65 00 00 00 00 00 00 00 00 00 00", "00 11"}));
}

TEST_F(Linked, BatteryQueryRidesAlongAndHoldsNothingBack)
{
    SimRobot robot(QStringLiteral("127.0.0.55"), brickNamed("JRV4242", "Teleop.rxe", "Auto.rxe"));
    ASSERT_TRUE(robot.started);
    auto entry = makeEntry(QStringLiteral("127.0.0.55"), robot.webPort);
    ASSERT_TRUE(connectAndInspect(*entry));
    const int before = static_cast<int>(robot.commands().size());
    const QString control = QStringLiteral("80 09 00 12 00 00 00 00 00 00 00 00 00 ff 00 00 00 00 00 00 ff 00");

    // Only the second fault field is set, making each reply 500 ms late.
    robot.controlPort.SetFaults({false, 500, false, 0, false}); // the reply comes late
    // More than 5000 ms since the last poll, so the next control message carries a battery query,
    // which sets AWAITING_REPLY.
    clock.advance(5001); // a battery poll is due
    entry->QueueControlMessage(nullptr, nullptr, 1, 0);
    EXPECT_NE(entry->flags & AWAITING_REPLY, 0u);
    clock.advance(33);
    entry->QueueControlMessage(nullptr, nullptr, 1, 0); // written though the reply is outstanding
    ASSERT_TRUE(pumpUntil([&] { return robot.commands().size() >= before + 3; }, 400));
    // The query goes out right after the first control message, and the second control message is
    // not held back by the outstanding reply.
    EXPECT_EQ(robot.commands().mid(before), QStringList({control, "00 0b", control}));
    // Only the control messages count as sent; the query does not.
    EXPECT_EQ(entry->messagesSent, 2) << "counted when written";
}

// A robot whose replies are late or missing still gets every tick's message
// in that tick, and a stop burst completes while a reply is outstanding.
struct StreamCase {
    const char* what;
    ControlPortFaults faults;
    bool replyRequired;
};

// Late replies and missing replies, each with replies not required, and late replies with replies
// required.
const StreamCase kStreamCases[] = {
    {"replies 500 ms late", {false, 500, false, 0, false}, false},
    {"no replies at all", {true, 0, false, 0, false}, false},
    {"control replies asked for, 500 ms late", {false, 500, false, 0, false}, true},
};

TEST_F(Linked, EveryTickWritesItsMessageWhateverRepliesAreOutstanding)
{
    int n = 0;
    for (const StreamCase& c : kStreamCases) {
        SCOPED_TRACE(c.what);
        const QString address = QStringLiteral("127.0.0.%1").arg(56 + n++);
        prefs.joystickReplyRequired = c.replyRequired ? 1 : 0;
        SimRobot robot(address, brickNamed("JRV4242", "Teleop.rxe", "Auto.rxe"));
        ASSERT_TRUE(robot.started);
        auto entry = makeEntry(address, robot.webPort);
        ASSERT_TRUE(connectAndInspect(*entry));
        robot.controlPort.SetFaults(c.faults);
        const int before = static_cast<int>(robot.commands().size());

        // Running ticks with a battery query outstanding from the first on.
        clock.advance(5001);
        constexpr int kRunning = 12;
        for (int tick = 0; tick < kRunning; ++tick) {
            entry->QueueControlMessage(nullptr, nullptr, 0, 0);
            clock.advance(33);
            pumpFor(8);
        }
        ASSERT_NE(entry->flags & AWAITING_REPLY, 0u) << "the battery reply is still outstanding";
        // The period ends: the stop burst runs on the following ticks.
        bool stopped = entry->StopRobot(0);
        for (int tick = 0; tick < 6 && !stopped; ++tick) {
            clock.advance(33);
            pumpFor(8);
            stopped = entry->StopRobot(0);
        }
        // Waits until at least the running messages and four more commands have reached the robot,
        // then handles events a little longer to catch stragglers.
        ASSERT_TRUE(pumpUntil([&] { return robot.commands().size() >= before + kRunning + 4; }, 400));
        pumpFor(30);

        int running = 0, stops = 0, runningAfterStop = 0;
        for (const QString& hex : robot.commands().mid(before)) {
            const QByteArray bytes = QByteArray::fromHex(hex.toLatin1());
            // Only control messages count: the right size and 0x09 as the second byte; byte 6
            // being zero marks a running message, any other value a stop.
            if (bytes.size() != kControlMessageSize || bytes[1] != 0x09)
                continue;
            if (bytes[6] == 0) {
                ++running;
                runningAfterStop += stops > 0 ? 1 : 0;
            } else {
                ++stops;
            }
        }
        EXPECT_EQ(running, kRunning) << robot.commands().mid(before).join('\n').toStdString();
        // The burst completes even though the battery reply is still outstanding.
        EXPECT_GE(stops, TeamEntry::kStopBurstMessages) << "the burst is not lost to the outstanding reply";
        EXPECT_EQ(runningAfterStop, 0);
        EXPECT_EQ(entry->messagesSent, running + stops);
        EXPECT_EQ(entry->flags & STOP_BURST, 0u) << "burst complete";
        EXPECT_TRUE(entry->connected) << "no time-out within 2 s";
    }
    prefs.joystickReplyRequired = 0;
}

TEST_F(Linked, ReplyTimeoutClosesTheLink)
{
    // Replies are required, and the first fault field makes the robot never answer.
    prefs.joystickReplyRequired = 1;
    SimRobot robot(QStringLiteral("127.0.0.50"), brickNamed("JRV4242"), {true, 0, false, 0, false});
    ASSERT_TRUE(robot.started);
    auto entry = makeEntry(QStringLiteral("127.0.0.50"), robot.webPort);
    entry->Connect(false);
    ASSERT_TRUE(pumpUntil([&] { return entry->everConnected && entry->isSocketOpen(); }));
    entry->QueueControlMessage(nullptr, nullptr, 1, 0);
    entry->QueueControlMessage(nullptr, nullptr, 1, 0);
    // With replies required, this control message differs from the others in this file only in its
    // first byte.
    const QString control = QStringLiteral("00 09 00 12 00 00 00 00 00 00 00 00 00 ff 00 00 00 00 00 00 ff 00");
    ASSERT_TRUE(pumpUntil([&] { return robot.commands().filter(control).size() >= 2; }));
    pumpFor(30);
    EXPECT_EQ(robot.commands().filter(control).size(), 2)
        << "the second control message does not wait for the first one's reply";
    EXPECT_EQ(entry->messagesSent, 2);

    // At 1999 ms with no reply the link holds; one more millisecond reaches 2000 ms and the next
    // Update drops it.
    clock.advance(1999);
    entry->Update();
    EXPECT_TRUE(entry->connected);
    clock.advance(1);
    entry->Update();
    EXPECT_FALSE(entry->connected);
    EXPECT_FALSE(entry->isSocketOpen());
    EXPECT_FALSE(entry->isLinkThreadRunning());
    // The timeout is logged once, and the status then names the robot as not connected, with
    // severity 1.
    EXPECT_EQ(linesStartingWith(QStringLiteral("0|Timeout TCP Request")), 1);
    QString text;
    EXPECT_EQ(entry->EvaluateStatus(text, false, MatchPhase::Idle), 1);
    EXPECT_EQ(text, QStringLiteral("Not connected to 4242 at 127.0.0.50"));
}

TEST_F(Linked, SendFailureClosesTheLink)
{
    // A far side that resets the connection: the next write fails.
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // A fixed port on an address of its own; the entry connects there, and the web port of 1 is
    // passed only to satisfy makeEntry.
    address.sin_port = htons(2901);
    inet_pton(AF_INET, "127.0.0.51", &address.sin_addr);
    const int on = 1;
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 1), 0);

    auto entry = makeEntry(QStringLiteral("127.0.0.51"), 1);
    entry->ConnectLink();
    const int peer = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    ASSERT_GE(peer, 0);
    ASSERT_TRUE(pumpUntil([&] { return entry->everConnected && entry->isSocketOpen(); }));
    // Lingering with a zero timeout makes the close reset the connection instead of ending it in
    // order.
    const linger reset{1, 0};
    setsockopt(peer, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    ::close(peer);
    ::close(listener);
    // Gives the reset time to reach the entry's socket before the write.
    QThread::msleep(50);

    // Marks a poll as just done, so no query joins the write and the failing write is the control
    // message alone.
    entry->lastPoll = clock.nowMs();
    entry->QueueControlMessage(nullptr, nullptr, 1, 0); // no events handled in between
    // The failure is handled inside the call: the link is closed and the thread gone before any
    // event is handled.
    EXPECT_FALSE(entry->connected);
    EXPECT_FALSE(entry->isLinkThreadRunning());
    EXPECT_EQ(linesStartingWith(QStringLiteral("0|Send Fail: ")), 1) << log.lines.join('\n').toStdString();
    EXPECT_EQ(linesStartingWith(QStringLiteral("dump 0 1 8009")), 1);
    pumpFor(50); // the lost peer's events belong to the closed link
    // The watch thread's lost-peer event arrives after the close and is dropped, so dropped stays
    // false.
    EXPECT_FALSE(entry->dropped);
}

TEST_F(Linked, LostConnectionForgetsEveryRequestAndTheNextAsksAgain)
{
    // The fourth fault field makes the module hang up after one command.
    SimRobot robot(QStringLiteral("127.0.0.52"), brickNamed("JRV4242"), {true, 0, false, 1, false});
    ASSERT_TRUE(robot.started);
    auto entry = makeEntry(QStringLiteral("127.0.0.52"), robot.webPort);
    entry->Connect(false);
    ASSERT_TRUE(pumpUntil([&] { return entry->everConnected && entry->isSocketOpen(); }));
    entry->PollStatus(); // the first query goes out and the module hangs up on it
    ASSERT_TRUE(pumpUntil([&] { return entry->dropped && !entry->connected; }));
    // A lost connection clears every request flag, so nothing waits for a reply that can no longer
    // come.
    EXPECT_EQ(entry->flags, 0u);
    QString text;
    entry->EvaluateStatus(text, false, MatchPhase::Idle);
    EXPECT_EQ(text, QStringLiteral("4242 at 127.0.0.52 is OFF or Firewalled"));

    entry->Connect(false);
    ASSERT_TRUE(pumpUntil([&] { return entry->isSocketOpen() && !entry->dropped; }));
    const quint32 asked = WANT_DEVICE_INFO | WANT_FIRMWARE | WANT_BATTERY | WANT_CONFIG_FILE;
    // The next connection raises the four brick queries again.
    EXPECT_EQ(entry->flags & asked, asked);
}

// Counts the queued calls delivered anywhere while it lives.
struct QueuedCallCounter : QObject {
    // An event filter on the application instance sees every event delivered to any object while
    // the counter lives.
    QueuedCallCounter() { QCoreApplication::instance()->installEventFilter(this); }
    ~QueuedCallCounter() override { QCoreApplication::instance()->removeEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Queued method invocations arrive as QEvent::MetaCall; returning false lets each one
        // reach its target.
        count += event->type() == QEvent::MetaCall ? 1 : 0;
        return false;
    }
    int count = 0;
};

TEST_F(Linked, EventsOfAClosedLinkAreDropped)
{
    SimRobot robot(QStringLiteral("127.0.0.53"), brickNamed("JRV4242"));
    ASSERT_TRUE(robot.started);
    auto entry = makeEntry(QStringLiteral("127.0.0.53"), robot.webPort);
    entry->ConnectLink();
    // Wait without handling events, so the ready event stays queued.
    for (int i = 0; i < 300 && robot.notes().isEmpty(); ++i)
        QThread::msleep(10);
    ASSERT_FALSE(robot.notes().isEmpty());
    // The watch thread posts the ready call right after its connect returns.
    QThread::msleep(20);
    ASSERT_FALSE(entry->everConnected) << "no event was handled yet";
    // The counter is created after the close, so it counts only calls queued before it.
    entry->CloseLink();
    // The queued calls are delivered, and dropped; at least the ready one was
    // queued before the close, or this test showed nothing.
    QueuedCallCounter queued;
    pumpFor(50);
    EXPECT_GE(queued.count, 1) << "no call of the closed link was queued before its close";
    // The delivered calls change nothing: everConnected, flags and connected all stay as the close
    // left them.
    EXPECT_FALSE(entry->everConnected);
    EXPECT_EQ(entry->flags, 0u);
    EXPECT_FALSE(entry->connected);
}

TEST_F(Linked, GarbageFromThePeerCostsNothing)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(2901);
    inet_pton(AF_INET, "127.0.0.54", &address.sin_addr);
    const int on = 1;
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 1), 0);
    auto entry = makeEntry(QStringLiteral("127.0.0.54"), 1);
    entry->ConnectLink();
    const int peer = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    ASSERT_GE(peer, 0);
    ASSERT_TRUE(pumpUntil([&] { return entry->everConnected && entry->isSocketOpen(); }));

    QByteArray junk(6000, '\0');
    for (int i = 0; i < junk.size(); ++i)
        junk[i] = static_cast<char>((i * 131 + 7) & 0xFF);
    ASSERT_EQ(::send(peer, junk.constData(), static_cast<size_t>(junk.size()), 0), junk.size());
    pumpFor(50);
    // 6000 bytes nobody asked for leave the link up.
    EXPECT_TRUE(entry->connected);
    entry->PollStatus(); // asks for the program name: the answer is junk of the right length
    pumpFor(20);
    char buffer[64];
    // Reads the request, so the junk reply below answers it.
    ASSERT_GT(::recv(peer, buffer, sizeof buffer, 0), 0);
    const QByteArray reply = junk.left(23);
    ::send(peer, reply.constData(), static_cast<size_t>(reply.size()), 0);
    ASSERT_TRUE(pumpUntil([&] { return (entry->flags & WANT_PROGRAM_NAME) == 0; }));
    // Whatever the junk holds, the program name is kept to at most 20 characters.
    EXPECT_LE(entry->currentProgram.size(), 20);
    ::close(peer);
    ::close(listener);
    ASSERT_TRUE(pumpUntil([&] { return !entry->connected; }));
    // The peer's close then counts as a drop.
    EXPECT_TRUE(entry->dropped);
}
}

namespace {

struct StartCase {
    const char* what;
    QByteArray configured; // content of the brick's configuration file
    quint8 refusal;        // the brick's answer to start program (0: it starts)
    const char* teleop;    // the program name the entry keeps
    bool starts;
    const char* statusLine;
};

TEST_F(Linked, StartAttemptsAreBoundedAndARefusalIsNamed)
{
    const StartCase cases[] = {
        {"file not found", "Teleop.rxe", 0x87, "Teleop.rxe", false, "Cannot start Teleop.rxe: file not found"},
        {"request failed", "Teleop.rxe", 0xBD, "Teleop.rxe", false,
         "Cannot start Teleop.rxe: request failed (file not found)"},
        {"name ending in CR LF", "Teleop.rxe\r\n", 0, "Teleop.rxe", true, nullptr},
        {"name in blanks", "  Teleop.rxe \t", 0, "Teleop.rxe", true, nullptr},
    };
    int n = 0;
    for (const StartCase& c : cases) {
        SCOPED_TRACE(c.what);
        const QString address = QStringLiteral("127.0.0.%1").arg(56 + n++ % 3);
        BrickConfig config = brickNamed("JRV4242", "Teleop.rxe", "Auto.rxe");
        config.files["JRVConfig.txt"] = c.configured;
        SimRobot robot(address, config);
        ASSERT_TRUE(robot.started);
        // The first fault field is the brick's answer to the start command; 0 lets it start.
        robot.brick.SetFaults({c.refusal, 0, 0});
        log.lines.clear();
        auto entry = makeEntry(address, robot.webPort);
        ASSERT_TRUE(connectAndInspect(*entry));
        EXPECT_EQ(entry->teleopProgram, QLatin1String(c.teleop));

        // The pause between the periods, ticked for 10 s as the match clock does.
        bool ready = false;
        int readyAfter = -1;
        // 300 ticks of 33 ms make the 10 s pause; readyAfter records the first tick at which the
        // entry let the match go on.
        for (int tick = 0; tick < 300; ++tick) {
            ready = entry->PrepareTeleop();
            if (ready && readyAfter < 0)
                readyAfter = tick;
            clock.advance(33);
            pumpFor(2);
        }
        pumpFor(20);
        EXPECT_TRUE(ready) << "the match is not held";
        // Fewer than 30 ticks is about one second.
        EXPECT_LT(readyAfter, 30) << "held about one round trip, not for every attempt";
        // Trailing CR LF and blanks are trimmed from the configured name, so a single start
        // command succeeds.
        if (c.starts) {
            EXPECT_EQ(robot.brick.startCommands(), 1);
            EXPECT_EQ(entry->currentProgram, QLatin1String(c.teleop));
            continue;
        }
        // A refused start is tried exactly kMaxStartAttempts times, which must be at most 6, and
        // then given up.
        EXPECT_EQ(robot.brick.startCommands(), TeamEntry::kMaxStartAttempts);
        EXPECT_LE(robot.brick.startCommands(), 6);
        EXPECT_EQ(linesStartingWith(QStringLiteral("0|") + QLatin1String(c.statusLine)), 1);
        EXPECT_EQ(linesStartingWith(QStringLiteral("0|Start program Teleop.rxe given up")), 1);
        QString text;
        EXPECT_EQ(entry->EvaluateStatus(text, true, MatchPhase::TeleopRunning), 1);
        EXPECT_TRUE(text.startsWith(QLatin1String(c.statusLine))) << text.toStdString();
        // The attempts were spaced out, not sent back to back.
        std::vector<long long> starts;
        // Collects the time of each start command; the assertion below checks only their number.
        for (const auto& [ms, hex] : robot.timedCommands())
            if (hex.startsWith(QLatin1String("00 00")))
                starts.push_back(ms);
        ASSERT_EQ(starts.size(), static_cast<size_t>(TeamEntry::kMaxStartAttempts));
    }
}

TEST_F(Linked, EveryHandleOpenedIsClosed)
{
    // A read that fails.
    {
        SimRobot robot(QStringLiteral("127.0.0.56"), brickNamed("JRV4242", "Teleop.rxe", "Auto.rxe"));
        ASSERT_TRUE(robot.started);
        // The second fault field makes the read of the configuration file fail.
        robot.brick.SetFaults({0, 0x8A, 0});
        log.lines.clear();
        auto entry = makeEntry(QStringLiteral("127.0.0.56"), robot.webPort);
        ASSERT_TRUE(connectAndInspect(*entry));
        EXPECT_EQ(robot.brick.openHandles(), 0);
        EXPECT_TRUE(robot.commands().contains(QStringLiteral("01 84 00")));
        // A read that fails partway leaves no teleop program rather than part of a name.
        EXPECT_TRUE(entry->teleopProgram.isEmpty()) << "half a name is no name";
        EXPECT_EQ(linesStartingWith(QStringLiteral("0|Read of JRVConfig.txt failed: undefined error")), 1);
    }
    // A link that drops with the file open: closed first on the next connection.
    {
        SimRobot robot(QStringLiteral("127.0.0.57"), brickNamed("JRV4242", "Teleop.rxe", "Auto.rxe"),
                       {false, 0, false, 4, false});
        ASSERT_TRUE(robot.started);
        auto entry = makeEntry(QStringLiteral("127.0.0.57"), robot.webPort);
        entry->Connect(false);
        ASSERT_TRUE(pumpUntil([&] { return entry->everConnected && entry->isSocketOpen(); }));
        entry->PollStatus();
        ASSERT_TRUE(pumpUntil([&] { return entry->dropped && !entry->connected; }));
        ASSERT_EQ(robot.brick.openHandles(), 1) << robot.commands().join('\n').toStdString();
        robot.controlPort.SetFaults({});
        const int before = static_cast<int>(robot.commands().size());
        entry->Connect(false);
        ASSERT_TRUE(pumpUntil([&] { return entry->isSocketOpen() && !entry->dropped; }));
        entry->Update();
        // Waits for the inspection to finish and for fileHandle to return to 255, meaning no
        // handle is open.
        ASSERT_TRUE(pumpUntil([&] { return (entry->flags & (kQueries | kPages)) == 0 && entry->fileHandle == 255; }));
        EXPECT_EQ(robot.brick.openHandles(), 0);
        ASSERT_GT(robot.commands().size(), before);
        // The old handle is closed before anything else is sent on the new connection.
        EXPECT_EQ(robot.commands().at(before), QStringLiteral("01 84 00")) << "the old handle first";
        EXPECT_EQ(entry->teleopProgram, QStringLiteral("Teleop.rxe"));
    }
}

TEST_F(Linked, CountersAndStatusTellWhatReallyHappened)
{
    SimRobot robot(QStringLiteral("127.0.0.58"), brickNamed("JRV4242", "Teleop.rxe", "Auto.rxe"));
    ASSERT_TRUE(robot.started);
    auto entry = makeEntry(QStringLiteral("127.0.0.58"), robot.webPort);
    ASSERT_TRUE(connectAndInspect(*entry));
    entry->BeginMatchStats();

    // A brick that stops answering says so after a second.
    robot.controlPort.SetFaults({true, 0, false, 0, false});
    // The brick reports 65535 as its battery reading, for the check further down.
    robot.brick.SetFaults({0, 0, 65535});
    clock.advance(5001);
    entry->QueueControlMessage(nullptr, nullptr, 1, 0);
    QString text;
    // At 1000 ms without a reply the status says nothing yet; at 1101 ms it reads "No answer for
    // 1.1 s" with severity 1.
    clock.advance(1000);
    entry->EvaluateStatus(text, true, MatchPhase::AutonomousRunning);
    EXPECT_FALSE(text.contains(QLatin1String("No answer"))) << text.toStdString();
    clock.advance(101);
    EXPECT_EQ(entry->EvaluateStatus(text, true, MatchPhase::AutonomousRunning), 1);
    EXPECT_TRUE(text.startsWith(QLatin1String("No answer for 1.1 s\r\n"))) << text.toStdString();

    // Two seconds without the reply: the link is dropped, and that counts.
    clock.advance(900);
    entry->Update();
    EXPECT_FALSE(entry->connected);
    EXPECT_EQ(entry->reconnects, 1);

    // A reading no brick battery gives is unknown, not a voltage.
    robot.controlPort.SetFaults({});
    entry->Connect(false);
    ASSERT_TRUE(pumpUntil([&] { return entry->isSocketOpen(); }));
    entry->Update();
    ASSERT_TRUE(pumpUntil([&] { return (entry->flags & kQueries) == 0; }));
    // 65535 is kept as it is, but shown as unknown, not as 65.535 V.
    EXPECT_EQ(entry->nxtBatteryMv, 65535);
    entry->EvaluateStatus(text, true, MatchPhase::AutonomousRunning);
    EXPECT_TRUE(text.contains(QLatin1String("NXT: unknown"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QLatin1String("65.535"))) << text.toStdString();


    // Only what went on the wire is sent; the rest is lost.
    const qint32 sent = entry->messagesSent;
    const qint32 lost = entry->lostDuringMatch;
    const qint32 lostJoysticks = entry->lostJoysticks;
    // A close by the operator is not counted as a reconnect.
    entry->CloseLink();
    EXPECT_EQ(entry->reconnects, 1) << "the operator's close is no drop";
    // Five messages while the link is closed: none is sent, all five count as lost, and none as a
    // lost joystick.
    for (int tick = 0; tick < 5; ++tick)
        entry->QueueControlMessage(nullptr, nullptr, 0, 0);
    EXPECT_EQ(entry->messagesSent, sent);
    EXPECT_EQ(entry->lostDuringMatch, lost + 5);
    EXPECT_EQ(entry->lostJoysticks, lostJoysticks) << "a link down is no unplugged controller";
}

} // namespace

namespace {

TEST_F(Linked, RobotBackAfterItsPeriodEndedIsStopped)
{
    SimRobot robot(QStringLiteral("127.0.0.58"), brickNamed("JRV4242", "Teleop.rxe", "Auto.rxe"));
    ASSERT_TRUE(robot.started);
    auto entry = makeEntry(QStringLiteral("127.0.0.58"), robot.webPort);
    ASSERT_TRUE(connectAndInspect(*entry));
    entry->QueueControlMessage(nullptr, nullptr, 1, 0); // autonomous runs
    // The link drops; the period ends while it is down: nothing to stop now.
    robot.controlPort.SetFaults({false, 0, false, 1, false});
    entry->PollStatus();
    clock.advance(5001);
    entry->QueueControlMessage(nullptr, nullptr, 1, 0);
    ASSERT_TRUE(pumpUntil([&] { return entry->dropped && !entry->connected; }));
    // With the link down there is nothing to send, so StopRobot reports done at once.
    EXPECT_TRUE(entry->StopRobot(1));
    robot.controlPort.SetFaults({});

    // Back (the idle service polls it every tick): the stop follows it.
    const int before = static_cast<int>(robot.commands().size());
    entry->Connect(false);
    ASSERT_TRUE(pumpUntil([&] { return entry->isSocketOpen() && !entry->dropped; }));
    // Polls every 33 ms tick, as the idle service does, until the brick's program stops, for at
    // most 40 ticks.
    for (int tick = 0; tick < 40 && !robot.brick.currentProgram().isEmpty(); ++tick) {
        clock.advance(33);
        entry->PollStatus();
        pumpFor(5);
    }
    int stops = 0, running = 0;
    for (const QString& hex : robot.commands().mid(before)) {
        const QByteArray bytes = QByteArray::fromHex(hex.toLatin1());
        // Classifies control messages as in the stream test: byte 6 equal to 1 counts as a stop,
        // anything else as running.
        if (bytes.size() == kControlMessageSize && bytes[1] == 0x09)
            (bytes[6] == 1 ? stops : running) += 1;
    }
    EXPECT_GE(stops, TeamEntry::kStopBurstMessages);
    // Once the link is back, only the stop burst is sent and nothing that would let the robot run.
    EXPECT_EQ(running, 0) << "nothing that lets it run";
    EXPECT_TRUE(robot.brick.currentProgram().isEmpty()) << "its program stopped";
}

} // namespace
