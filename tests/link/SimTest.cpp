// The simulated module: its brick model, command line and executable.
#include "tests/link/SimRobot.h"
#include "tools/tervana-sim/NxtBrick.h"
#include "tools/tervana-sim/SimOptions.h"

#include <QProcess>
#include <QRegularExpression>
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

#include <utility>
#include <vector>

namespace {

// Lets the tables below be written as hex text; QByteArray::fromHex skips characters that are not
// hex digits.
QByteArray hex(const char* text)
{
    return QByteArray::fromHex(text);
}

// One command and the exact reply expected, both as hex; an empty reply means nothing comes back.
struct BrickCase {
    const char* what;
    const char* command;
    const char* reply;
};

// The cases run in order against one brick, so later ones depend on earlier ones: the reads follow
// the open, the second close finds the handle gone, the second stop finds nothing running, and the
// held program starts last.
TEST(NxtBrick, RepliesTable)
{
    BrickConfig config = brickNamed("JRV4242", "Tele", "Auto");
    config.batteryMv = 0x1f40;
    config.btSignal = 5;
    NxtBrick brick(config);
    const BrickCase cases[] = {
        {"battery", "000b", "020b00401f"},
        {"program name", "0011", "021100" "4175746f00000000000000000000000000000000"},
        {"firmware", "0188", "028800" "7c011d01"},
        {"device info", "019b",
         "029b00" "4a5256343234320000000000000000" "0016530a0b0c00" "05000000" "20cb0000"},
        {"open read", "0180" "4a5256436f6e6669672e747874" "00000000000000", "028000" "00" "04000000"},
        {"read 3", "0182000300", "028200" "00" "0300" "54656c"},
        {"read past the end", "0182000500", "028285" "00" "0100" "65"},
        {"close", "018400", "02840000"},
        {"close again", "018400", "02848000"},
        {"open missing", "0180" "6e6f6e65" "00000000000000000000000000000000", "028087" "00" "00000000"},
        {"stop", "0001", "020100"},
        {"stop with nothing running", "0001", "0201ec"},
        {"name with nothing running", "0011", "0211ec" "0000000000000000000000000000000000000000"},
        {"start unknown", "0000" "4e6f7065" "00000000000000000000000000000000", "0200bd"},
        {"start held", "0000" "54656c65" "00000000000000000000000000000000", "020000"},
        {"message write with reply", "0009" "0003" "414200", "020900"},
        {"message write without reply", "8009" "0003" "414200", ""},
        {"unknown direct command", "001f0000", "021fbe"},
    };
    // Each command must frame as exactly its own length before it is executed; replies are
    // compared as hex text.
    for (const BrickCase& c : cases) {
        const QByteArray command = hex(c.command);
        EXPECT_EQ(NxtBrick::CommandLength(command), command.size()) << c.what;
        EXPECT_EQ(brick.Execute(command).toHex(), QByteArray(c.reply)) << c.what;
    }
    EXPECT_EQ(brick.currentProgram(), QByteArray("Tele"));
    // Both message writes count, including the one sent without a reply.
    EXPECT_EQ(brick.mailboxWrites(), 2);
}

// These cases expect -1 while the bytes are only a prefix of a command, and the length of the
// first command once it is complete even with more bytes after it (four bytes give 2 here); the
// last two inputs give 0.
TEST(NxtBrick, FramesTheStream)
{
    EXPECT_EQ(NxtBrick::CommandLength(hex("00")), -1);
    EXPECT_EQ(NxtBrick::CommandLength(hex("0180")), -1);
    EXPECT_EQ(NxtBrick::CommandLength(hex("800900")), -1);
    EXPECT_EQ(NxtBrick::CommandLength(hex("80090012")), -1);
    // The same four bytes followed by 18 more make one 22-byte command.
    EXPECT_EQ(NxtBrick::CommandLength(QByteArray::fromHex("80090012") + QByteArray(18, 0)), 22);
    EXPECT_EQ(NxtBrick::CommandLength(hex("000b0011")), 2);
    EXPECT_EQ(NxtBrick::CommandLength(hex("ff00")), 0);
    EXPECT_EQ(NxtBrick::CommandLength(hex("0177")), 0);
}

// Every option in one Parse call; a repeated --fault adds to the faults instead of replacing them,
// so all five kinds end up set.
TEST(SimOptions, ParsesTheCommandLine)
{
    SimOptions options;
    QString error;
    ASSERT_TRUE(options.Parse({"--address", "127.0.0.61", "--port", "3000", "--name", "JRV7", "--teleop-program",
                               "T.rxe", "--running", "A.rxe", "--battery", "7100", "--wire-log", "w.log",
                               "--fault", "split", "--fault", "delay:50", "--fault", "close-after:3",
                               "--fault", "silent", "--fault", "double"},
                              error))
        << error.toStdString();
    EXPECT_EQ(options.address, QStringLiteral("127.0.0.61"));
    EXPECT_EQ(options.port, 3000);
    EXPECT_EQ(options.brick.name, QByteArray("JRV7"));
    EXPECT_EQ(options.brick.files.at("JRVConfig.txt"), QByteArray("T.rxe"));
    EXPECT_EQ(options.brick.programs.size(), 2u);
    EXPECT_EQ(options.brick.running, QByteArray("A.rxe"));
    EXPECT_EQ(options.brick.batteryMv, 7100);
    EXPECT_EQ(options.wireLog, QStringLiteral("w.log"));
    EXPECT_TRUE(options.faults.split && options.faults.silent && options.faults.doubled);
    EXPECT_EQ(options.faults.delayMs, 50);
    EXPECT_EQ(options.faults.closeAfter, 3);

    // Each bad list goes to a fresh SimOptions and must fail with a message: port 70000, an
    // unknown fault, --battery without a value, an unknown option, and a delay that is not a
    // number.
    const QStringList bad[] = {{"--port", "70000"}, {"--fault", "sometimes"}, {"--battery"},
                               {"--colour", "red"}, {"--fault", "delay:x"}};
    for (const QStringList& arguments : bad) {
        SimOptions rejected;
        EXPECT_FALSE(rejected.Parse(arguments, error)) << arguments.join(' ').toStdString();
        EXPECT_FALSE(error.isEmpty());
    }
    SimOptions defaults;
    ASSERT_TRUE(defaults.Parse({"--help"}, error));
    EXPECT_TRUE(defaults.help);
    EXPECT_EQ(defaults.address, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(defaults.port, 2901);
    EXPECT_TRUE(defaults.brick.files.empty()) << "without a teleop program there is no file";
    EXPECT_TRUE(SimOptions::Usage().contains(QLatin1String("--wire-log")));
}

TEST(SimOptions, FaultKindsAndTheControlFile)
{
    SimOptions options;
    QString error;
    ASSERT_TRUE(options.Parse({"--fault", "start-error:0x87", "--fault", "read-error:138", "--fault", "battery:65535",
                               "--control", "faults.txt"},
                              error))
        << error.toStdString();
    // start-error was given in hex and read-error in decimal (138 equals 0x8A), so both forms are
    // accepted.
    EXPECT_EQ(options.brickFaults.startStatus, 0x87);
    EXPECT_EQ(options.brickFaults.readStatus, 0x8A);
    EXPECT_EQ(options.brickFaults.batteryMv, 65535);
    EXPECT_EQ(options.controlFile, QStringLiteral("faults.txt"));
    // Each is rejected: a zero status, 0x100 (more than one byte), a non-number, and a zero
    // battery.
    for (const char* bad : {"start-error:0", "start-error:0x100", "read-error:x", "battery:0"}) {
        SimOptions rejected;
        EXPECT_FALSE(rejected.Parse({"--fault", bad}, error)) << bad;
    }

    // A control file replaces every fault with those it lists.
    ControlPortFaults port{true, 0, false, 0, false};
    BrickFaults brick{0x87, 0, 0};
    // Newlines and runs of spaces both separate entries; silent and startStatus were set
    // beforehand but are not listed, so they go back to off and zero.
    ASSERT_TRUE(SimOptions::ParseFaultList(QStringLiteral("delay:600\nread-error:0x85  double\n"), port, brick, error));
    EXPECT_FALSE(port.silent);
    EXPECT_EQ(port.delayMs, 600);
    EXPECT_TRUE(port.doubled);
    EXPECT_EQ(brick.startStatus, 0);
    EXPECT_EQ(brick.readStatus, 0x85);
    // An empty list clears every fault.
    ASSERT_TRUE(SimOptions::ParseFaultList(QString(), port, brick, error));
    EXPECT_EQ(port.delayMs, 0);
    EXPECT_EQ(brick.readStatus, 0);
    // One bad entry fails the whole list, and none of it is applied, not even the valid delay:5.
    EXPECT_FALSE(SimOptions::ParseFaultList(QStringLiteral("delay:5 bogus"), port, brick, error));
    EXPECT_EQ(port.delayMs, 0) << "a bad list changes nothing";
}

TEST(NxtBrick, FaultsRefuseStartsFailReadsAndKeepHandlesOpen)
{
    NxtBrick brick(brickNamed("JRV4242", "Tele", "Auto"));
    // The three values are start status, read status and battery, in that order, as the replies
    // below show.
    brick.SetFaults({0x87, 0x8A, 0x2345});
    EXPECT_EQ(brick.Execute(hex("0000" "54656c65" "00000000000000000000000000000000")).toHex(), QByteArray("020087"));
    EXPECT_EQ(brick.currentProgram(), QByteArray("Auto")) << "nothing started";
    // The refused start still counts in startCommands.
    EXPECT_EQ(brick.startCommands(), 1);
    EXPECT_EQ(brick.Execute(hex("000b")).toHex(), QByteArray("020b004523"));
    EXPECT_EQ(brick.Execute(hex("0180" "4a5256436f6e6669672e747874" "00000000000000")).toHex(),
              QByteArray("028000" "00" "04000000"));
    EXPECT_EQ(brick.openHandles(), 1);
    EXPECT_EQ(brick.Execute(hex("0182000400")).toHex(), QByteArray("02828a" "00" "0000"));
    EXPECT_EQ(brick.openHandles(), 1) << "a failed read leaves its handle open";
    // With the faults cleared, the same handle reads its four bytes and then closes.
    brick.SetFaults({});
    EXPECT_EQ(brick.Execute(hex("0182000400")).toHex(), QByteArray("028200" "00" "0400" "54656c65"));
    EXPECT_EQ(brick.Execute(hex("018400")).toHex(), QByteArray("02840000"));
    EXPECT_EQ(brick.openHandles(), 0);
}

// The team starts the power-on program again between matches, by hand, once
// the field has stopped the program and let go of the robot; never while the
// field still sends (a robot halted in a match stays stopped).
struct RestartCase {
    const char* what;
    // 0 asks for no restart at all, as the case "no restart asked for" shows.
    int restartAfterMs;
    const char* running; // the power-on program
    std::vector<std::pair<long long, const char*>> steps; // clock ms, command (hex)
    const char* programAfter;                           // reply to "get current program name"
    int restarts;
};

// Each case drives a fresh brick on a fake clock: each step sets the clock and then runs its
// command, and one more name query 1 ms after the last step decides the result.
TEST(NxtBrick, ProgramStartedAgainByHandOnceTheFieldLetsGo)
{
    const char* stop = "0001";
    const char* name = "0011";
    const char* control = "8009" "0012" "0000010000000000000000ff000000000000ff00"; // mailbox 0, stop flag
    const char* startTele = "0000" "54656c65" "00000000000000000000000000000000";
    // Per these cases, the restart comes restartAfterMs after the later of the stop and the
    // field's last command. In the second case, the stop at 100 means 3050 is too early and 3100
    // restarts. In the fourth, the last command at 2000 makes 5000 the deadline. In the third,
    // sending until 5000 keeps 7000 short of it.
    const RestartCase cases[] = {
        {"stopped at the end of a match", 3000, "Auto", {{0, stop}, {2999, name}, {3000, name}}, "Auto", 1},
        {"the stop burst before the stop counts from the stop", 3000, "Auto",
         {{0, control}, {100, stop}, {3050, name}, {3100, name}}, "Auto", 1},
        {"a halted robot in a match: the field keeps sending", 3000, "Auto",
         {{0, stop}, {1000, control}, {2000, control}, {3000, control}, {4000, control}, {5000, control}, {7000, name}},
         "", 0},
        {"once the field stops sending", 3000, "Auto",
         {{0, stop}, {1000, control}, {2000, control}, {5000, name}}, "Auto", 1},
        {"the field starts the tele-op program in the pause", 3000, "Auto",
         {{0, stop}, {500, startTele}, {9000, name}}, "Tele", 0},
        {"tele-op stopped at the end, then the autonomous program again", 3000, "Auto",
         {{0, stop}, {500, startTele}, {1000, control}, {60000, control}, {60100, stop}, {63100, name}}, "Auto", 1},
        {"and again after the next match", 3000, "Auto",
         {{0, stop}, {3000, name}, {3500, startTele}, {4000, stop}, {7000, name}}, "Auto", 2},
        {"no restart asked for", 0, "Auto", {{0, stop}, {1000000, name}}, "", 0},
        {"nothing ran at power-on", 3000, "", {{0, startTele}, {100, stop}, {100000, name}}, "", 0},
        {"never stopped by the field", 3000, "", {{100000, name}}, "", 0},
    };
    for (const RestartCase& c : cases) {
        BrickConfig config = brickNamed("JRV4242", "Tele", c.running);
        config.restartAfterMs = c.restartAfterMs;
        NxtBrick brick(config);
        long long now = 0;
        brick.SetClock([&now] { return now; });
        for (const auto& [ms, command] : c.steps) {
            now = ms;
            brick.Execute(hex(command));
        }
        now += 1;
        // The expected name is padded with zeros to 20 bytes; an empty programAfter selects the
        // reply with status ec and an all-zero name.
        QByteArray expected = QByteArray(c.programAfter);
        expected.resize(20, '\0');
        EXPECT_EQ(brick.Execute(hex(name)).toHex(),
                  QByteArray(*c.programAfter ? "021100" : "0211ec") + expected.toHex())
            << c.what;
        EXPECT_EQ(brick.restarts(), c.restarts) << c.what;
    }
}

// On a failed connect the socket is closed and -1 is returned; otherwise reads on the socket give
// up after 2 seconds, so a missing reply ends a test instead of hanging it.
int connectTo(const char* host, quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    inet_pton(AF_INET, host, &address.sin_addr);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    timeval limit{2, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    return fd;
}

// Loops because TCP may deliver a reply in pieces. It stops early on close, error or the receive
// time-out, so callers see a missing reply as a short result. Each recv asks only for what is
// still missing, which leaves later bytes for the next call.
QByteArray readExactly(int fd, int count)
{
    QByteArray out;
    char buffer[256];
    while (out.size() < count) {
        const ssize_t n = ::recv(fd, buffer, static_cast<size_t>(count - out.size()), 0);
        if (n <= 0)
            break;
        out.append(buffer, n);
    }
    return out;
}

TEST(ControlPort, ImpairedLinkDelaysHoldsAndEndsAsTcpWould)
{
    SimRobot robot(QStringLiteral("127.0.0.63"), brickNamed("JRV1"), {}, 0);
    ASSERT_TRUE(robot.started);
    ControlPortFaults slow;
    slow.linkDelayMs = 150;
    robot.controlPort.SetFaults(slow);
    // Delayed both ways: stamped when the brick got it, answered as late again.
    int fd = connectTo("127.0.0.63", robot.controlPort.port());
    ASSERT_GE(fd, 0);
    const long long sentAt = WireLog::NowMs();
    ::send(fd, "\x00\x0b", 2, 0);
    EXPECT_EQ(readExactly(fd, 5).size(), 5);
    // A round trip through a 150 ms delay each way takes at least 300 ms, less 5 ms of slack.
    EXPECT_GE(WireLog::NowMs() - sentAt, 2 * 150 - 5);
    auto timed = robot.timedCommands();
    ASSERT_EQ(timed.size(), 1u);
    // The stamp comes at least 150 ms after the send, because the command reaches the brick only
    // after the inbound delay.
    EXPECT_GE(timed[0].first - sentAt, 150 - 5);

    // Held by an outage: an orderly close still delivers what was on its way
    // (late), a reset takes it along; no new connection gets through meanwhile.
    struct Case {
        const char* what;
        bool reset;
        int delivered;
    } cases[] = {{"orderly close", false, 3}, {"reset", true, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Counts only the log lines this case adds.
        const size_t before = robot.timedCommands().size();
        ControlPortFaults out;
        out.outageMs = 400;
        robot.controlPort.SetFaults(out);
        ::send(fd, "\x80\x0b\x80\x0b\x80\x0b", 6, 0);
        QThread::msleep(50);
        const int during = connectTo("127.0.0.63", robot.controlPort.port());
        if (during >= 0) { // the kernel completes the handshake; the module cuts it at once
            char byte = 0;
            EXPECT_LE(::recv(during, &byte, 1, 0), 0);
            ::close(during);
        }
        if (c.reset) {
            const linger abortive{1, 0};
            // SO_LINGER on with a zero time makes close send a reset instead of an orderly end.
            setsockopt(fd, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
        }
        ::close(fd);
        // 600 ms outlasts the 400 ms outage, so by now the held commands have been either
        // delivered or dropped.
        QThread::msleep(600);
        EXPECT_EQ(robot.timedCommands().size() - before, static_cast<size_t>(c.delivered));
        // The faults are cleared and a fresh connection is opened for the next case; the last one
        // is closed after the loop.
        robot.controlPort.SetFaults({});
        fd = connectTo("127.0.0.63", robot.controlPort.port());
        ASSERT_GE(fd, 0);
        QThread::msleep(50);
    }
    ::close(fd);
    EXPECT_FALSE(robot.notes().filter(QStringLiteral("connection cut by the outage")).isEmpty());
}

TEST(ControlPort, ServesCommandsAndLogsThem)
{
    SimRobot robot(QStringLiteral("127.0.0.62"), brickNamed("JRV1"), {}, 0);
    ASSERT_TRUE(robot.started);
    const int fd = connectTo("127.0.0.62", robot.controlPort.port());
    ASSERT_GE(fd, 0);
    // Two commands in one segment, the second split over two.
    const QByteArray first = hex("000b0188");
    ASSERT_EQ(::send(fd, first.constData(), 4, 0), 4);
    // The two replies arrive back to back, 5 + 7 bytes.
    EXPECT_EQ(readExactly(fd, 5 + 7).toHex(), QByteArray("020b00082002880" "07c011d01"));
    ::send(fd, "\x80\x09\x00\x03", 4, 0);
    // The 20 ms pause splits the second command between the two sends, and the 15 ms check on the
    // stamps below relies on it.
    QThread::msleep(20);
    ::send(fd, "AB\0", 3, 0);
    ::send(fd, "\x00\x0b", 2, 0);
    // The mailbox write gets no reply, so the next five bytes answer the last command.
    EXPECT_EQ(readExactly(fd, 5).toHex(), QByteArray("020b000820"));
    ::close(fd);
    // Waits until at least two notes are logged, so the close has been handled before the log is
    // read.
    ASSERT_TRUE(pumpUntil([&] { return robot.notes().size() >= 2; }));
    EXPECT_EQ(robot.commands(), QStringList({"00 0b", "01 88", "80 09 00 03 41 42 00", "00 0b"}));
    const auto timed = robot.timedCommands();
    ASSERT_EQ(timed.size(), 4u);
    EXPECT_LE(timed[0].first, timed[3].first);
    EXPECT_GE(timed[3].first - timed[1].first, 15) << "stamps in milliseconds";
}

TEST(ControlPort, FaultsTable)
{
    struct Case {
        const char* what;
        ControlPortFaults faults;
        int commands;
        bool answered;
        bool closed;
    } cases[] = {
        {"silent", {true, 0, false, 0, false}, 2, false, false},
        {"delay", {false, 120, false, 0, false}, 1, true, false},
        {"close after 2", {false, 0, false, 2, false}, 3, true, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Each case gets its own loopback address (.63, .64, .65) and a port the system chooses.
        const QString address = QStringLiteral("127.0.0.%1").arg(63 + n++);
        SimRobot robot(address, brickNamed("JRV1"), c.faults, 0);
        ASSERT_TRUE(robot.started) << c.what;
        const int fd = connectTo(address.toLatin1().constData(), robot.controlPort.port());
        ASSERT_GE(fd, 0);
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < c.commands; ++i)
            ::send(fd, "\x00\x0b", 2, MSG_NOSIGNAL);
        // A 400 ms limit, instead of connectTo's 2 seconds, ends the silent case's wait sooner.
        timeval limit{0, 400000};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        const QByteArray reply = readExactly(fd, 5);
        EXPECT_EQ(reply.size() == 5, c.answered) << c.what;
        if (c.faults.delayMs > 0) {
            EXPECT_GE(timer.elapsed(), c.faults.delayMs - 5) << c.what;
        }
        if (c.closed) {
            EXPECT_EQ(readExactly(fd, 5).size(), 5) << "the second reply still comes";
            char byte;
            EXPECT_EQ(::recv(fd, &byte, 1, 0), 0) << c.what;
        }
        ::close(fd);
    }
}

// A robot on the field PC itself reads its connection on a timer; the wire log
// still stamps a command with its arrival, not with the later read, and a
// closed peer is still noticed.
TEST(ControlPort, ReadOnATimerStampsTheArrival)
{
    QTemporaryDir dir;
    WireLog wireLog;
    const QString logPath = dir.filePath(QStringLiteral("wire.log"));
    ASSERT_TRUE(wireLog.Open(logPath));
    NxtBrick brick(brickNamed("JRV3"));
    ControlPort port(brick, wireLog, {});
    // With reads only every 300 ms, a stamp within 20 ms of the send shows that it was taken on
    // arrival.
    port.SetReadInterval(300);
    QString error;
    ASSERT_TRUE(port.Start(QStringLiteral("127.0.0.66"), 0, &error)) << error.toStdString();
    const int fd = connectTo("127.0.0.66", port.port());
    ASSERT_GE(fd, 0);
    const long long sentAt = WireLog::NowMs();
    ::send(fd, "\x00\x0b", 2, MSG_NOSIGNAL);
    EXPECT_EQ(readExactly(fd, 5).size(), 5);
    const long long answeredAt = WireLog::NowMs();
    ::close(fd);

    QElapsedTimer waited;
    waited.start();
    QStringList lines;
    // Polls the log for up to 3 seconds, until the peer-closed note appears.
    while (waited.elapsed() < 3000) {
        QFile file(logPath);
        if (file.open(QIODevice::ReadOnly))
            lines = QString::fromLatin1(file.readAll()).remove(u'\r').split(u'\n', Qt::SkipEmptyParts);
        if (!lines.filter(QStringLiteral("peer closed")).isEmpty())
            break;
        QThread::msleep(20);
    }
    EXPECT_EQ(lines.filter(QStringLiteral("peer closed")).size(), 1) << lines.join(u'|').toStdString();
    // Command lines only: a stamp, then the command's hex.
    const QStringList commands = lines.filter(QRegularExpression(QStringLiteral("^\\d+ 00 0b$")));
    ASSERT_EQ(commands.size(), 1) << lines.join(u'|').toStdString();
    const long long stamp = commands[0].section(u' ', 0, 0).toLongLong();
    EXPECT_LE(stamp - sentAt, 20) << "read " << answeredAt - sentAt << " ms after the send";
    port.Stop();
}

// A second robot started where one runs already refuses before it opens (and
// empties) its wire log: the first one's log stays as it was.
TEST(TervanaSimProgram, ASecondOnATakenPortLeavesTheFirstsLogAlone)
{
    // Runs the built executable from TERVANA_BIN_DIR; the test is skipped when it is not there.
    const QString program = qEnvironmentVariable("TERVANA_BIN_DIR") + QStringLiteral("/tervana-sim");
    if (!QFile::exists(program))
        GTEST_SKIP() << "tervana-sim not built";
    QTemporaryDir dir;
    const QString wireLog = dir.filePath(QStringLiteral("wire.log"));
    QProcess first;
    first.start(program, {"--address", "127.0.0.69", "--http-port", "18080", "--no-announce", "--wire-log", wireLog});
    ASSERT_TRUE(first.waitForStarted(3000));
    QByteArray said;
    // Up to 30 waits of 100 ms for the listening line.
    for (int i = 0; i < 30 && !said.contains("listening on"); ++i) {
        first.waitForReadyRead(100);
        said += first.readAllStandardOutput();
    }
    ASSERT_TRUE(said.contains("listening on")) << said.toStdString();
    // No --port was given, so the first robot is on the default 2901.
    const int fd = connectTo("127.0.0.69", 2901);
    ASSERT_GE(fd, 0);
    ::send(fd, "\x00\x0b", 2, 0);
    ASSERT_EQ(readExactly(fd, 5).size(), 5);
    ::close(fd);
    QFile log(wireLog);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray before = log.readAll();
    log.close();
    ASSERT_TRUE(before.contains(" 00 0b\r\n"));

    const struct {
        const char* what;
        QStringList arguments;
        const char* message;
    } cases[] = {
        {"the control port", {"--address", "127.0.0.69", "--http-port", "18081"}, "cannot take the control port 127.0.0.69:2901"},
        {"the web port", {"--address", "127.0.0.69", "--port", "2902", "--http-port", "18080"},
         "cannot take the web port 127.0.0.69:18080"},
    };
    // Each second copy clashes on one port only, the control port or the web port. It must exit
    // with 1, name that port, and leave the first robot's log untouched.
    for (const auto& c : cases) {
        QProcess second;
        second.start(program, c.arguments + QStringList{"--no-announce", "--wire-log", wireLog});
        ASSERT_TRUE(second.waitForFinished(5000)) << c.what;
        EXPECT_EQ(second.exitCode(), 1) << c.what;
        const QByteArray error = second.readAllStandardError();
        EXPECT_TRUE(error.contains(c.message)) << c.what << ": " << error.toStdString();
        EXPECT_TRUE(error.contains("is a robot already running there?")) << c.what << ": " << error.toStdString();
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        // The first robot may have noted more since (the connection's end).
        EXPECT_TRUE(log.readAll().startsWith(before)) << c.what;
        log.close();
    }
    first.terminate();
    ASSERT_TRUE(first.waitForFinished(3000));
}

TEST(TervanaSimProgram, RunsFromTheCommandLine)
{
    const QString program = qEnvironmentVariable("TERVANA_BIN_DIR") + QStringLiteral("/tervana-sim");
    if (!QFile::exists(program))
        GTEST_SKIP() << "tervana-sim not built";
    QTemporaryDir dir;
    const QString wireLog = dir.filePath(QStringLiteral("wire.log"));
    QProcess sim;
    sim.start(program, {"--address", "127.0.0.68", "--port", "2901", "--name", "JRV9", "--teleop-program",
                        "T.rxe", "--battery", "7321", "--wire-log", wireLog});
    ASSERT_TRUE(sim.waitForStarted(3000));
    ASSERT_TRUE(sim.waitForReadyRead(3000));
    EXPECT_TRUE(sim.readAllStandardOutput().contains("listening on 127.0.0.68:2901"));
    const int fd = connectTo("127.0.0.68", 2901);
    ASSERT_GE(fd, 0);
    ::send(fd, "\x00\x0b", 2, 0);
    // The battery reply for --battery 7321.
    EXPECT_EQ(readExactly(fd, 5).toHex(), QByteArray("020b00991c"));
    ::close(fd);
    sim.terminate();
    ASSERT_TRUE(sim.waitForFinished(3000));
    EXPECT_EQ(sim.exitCode(), 0);
    QFile file(wireLog);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains(" 00 0b\r\n"));

    // Faults switched while it runs: the control file, then SIGUSR1.
    const QString control = dir.filePath(QStringLiteral("faults.txt"));
    QFile faults(control);
    ASSERT_TRUE(faults.open(QIODevice::WriteOnly));
    faults.write("battery:6000\n");
    faults.close();
    QProcess switched;
    // The control file lists battery:6000, but it is applied only on SIGUSR1, so the first reply
    // still reflects 7321.
    switched.start(program, {"--address", "127.0.0.68", "--port", "2901", "--battery", "7321", "--control", control});
    ASSERT_TRUE(switched.waitForStarted(3000));
    ASSERT_TRUE(switched.waitForReadyRead(3000));
    const int before = connectTo("127.0.0.68", 2901);
    ASSERT_GE(before, 0);
    ::send(before, "\x00\x0b", 2, 0);
    EXPECT_EQ(readExactly(before, 5).toHex(), QByteArray("020b00991c")) << "healthy until switched";
    ::kill(static_cast<pid_t>(switched.processId()), SIGUSR1);
    QByteArray said;
    for (int i = 0; i < 30 && !said.contains("faults switched"); ++i) {
        switched.waitForReadyRead(100);
        said += switched.readAllStandardOutput();
    }
    EXPECT_TRUE(said.contains("faults switched")) << said.toStdString();
    ::send(before, "\x00\x0b", 2, 0);
    // After the switch, the same open connection gets the reply for the battery value from the
    // file.
    EXPECT_EQ(readExactly(before, 5).toHex(), QByteArray("020b007017")) << "the same connection, now faulty";
    ::close(before);
    switched.terminate();
    ASSERT_TRUE(switched.waitForFinished(3000));

    QProcess help;
    // --help exits with 0 and prints the usage, which names --fault.
    help.start(program, {"--help"});
    ASSERT_TRUE(help.waitForFinished(3000));
    EXPECT_EQ(help.exitCode(), 0);
    EXPECT_TRUE(help.readAllStandardOutput().contains("--fault"));
}
}
