// A team entry against simulated modules with their web pages, over loopback
// addresses 127.0.0.106-115: exclusive use with the field password, the
// result, the control link, the device page, and partial information whose
// counters are what the module really received.
#include "fcs/app/Preferences.h"
#include "fcs/link/NxtProtocol.h"
#include "fcs/link/TeamEntry.h"
#include "tests/link/SimRobot.h"
#include "tests/support/FakeClock.h"
#include "tests/support/RecordingLog.h"

#include <QElapsedTimer>
#include <QProcess>
#include <gtest/gtest.h>

using namespace NxtProtocol;

namespace {

// The tests treat these bits as the entry's outstanding fetches and waits. Connect and PollStatus
// count as settled only once flags & kBusy is zero, and the tests check the module's figures only
// after that point.
constexpr quint32 kBusy = WANT_DEVICE_INFO | WANT_FIRMWARE | WANT_BATTERY | WANT_CONFIG_FILE | WANT_PROGRAM_NAME
                          | AWAITING_REPLY | WANT_DEVICE_PAGE | WANT_LOGO | WANT_PARTIAL_INFO | HTTP_BUSY
                          | CONTROL_PENDING;

// Each test gets a fresh fake clock, log, preferences and temporary folder. Time-driven behaviour
// moves only when a test calls clock.advance, and stored logos go into a folder that is removed
// with the fixture.
struct WebLinked : ::testing::Test {
    FakeClock clock;
    RecordingLog log;
    Preferences prefs;
    QTemporaryDir logos;

    // The password holds '&', space, '#', '+' and '%'. The simulated pages accept it only in
    // percent-encoded form, so a successful connect shows that the entry encoded it. Tests that
    // want a mismatch change prefs.password before calling entryFor.
    void SetUp() override { prefs.password = QStringLiteral("p&ss #1+%"); }

    // Builds a simulated module named JRV4242 whose pages use the same password as the
    // preferences. A non-empty heldBy makes the pages start as already held by that station, and
    // faults defaults to no altered web behaviour.
    std::unique_ptr<SimRobot> robot(const QString& address, WebFaults faults = {}, const QString& heldBy = {})
    {
        const BrickConfig brick = brickNamed("JRV4242", "Teleop.rxe", "Auto.rxe");
        WebPagesConfig web = webPagesOf(brick, address);
        web.password = "p&ss #1+%";
        web.heldBy = heldBy;
        return std::make_unique<SimRobot>(address, brick, web, faults);
    }
    // Points a new entry at the simulated module's address and its web port. The logo folders lie
    // inside the fixture's temporary directory, so a logo the entry stores does not outlive the
    // test.
    std::unique_ptr<TeamEntry> entryFor(const SimRobot& sim, const QString& address, int position = 0)
    {
        auto entry = std::make_unique<TeamEntry>(clock, log, prefs, position);
        entry->SetModuleName(QStringLiteral("JRV4242"));
        entry->moduleAddress = address;
        entry->moduleHttpPort = sim.webPort;
        entry->logoFolders = {QString(), logos.filePath(QStringLiteral("teamlogo")),
                              logos.filePath(QStringLiteral("teamtimerlogo"))};
        return entry;
    }
    // Updates now and then, as the main window's ticks would, until done.
    static bool run(TeamEntry& entry, const std::function<bool()>& done, int limitMs = 5000)
    {
        QElapsedTimer timer;
        timer.start();
        while (!done()) {
            if (timer.elapsed() > limitMs)
                return false;
            entry.Update();
            // A few milliseconds of event processing let socket and HTTP replies arrive between
            // Updates.
            pumpFor(5);
        }
        return true;
    }
};

TEST_F(WebLinked, ConnectExclusiveUseLinkDevicePageAndRealCounts)
{
    const QString address = QStringLiteral("127.0.0.106");
    auto sim = robot(address);
    ASSERT_TRUE(sim->started) << sim->error.toStdString();
    auto entry = entryFor(*sim, address);

    entry->Connect(false);
    // Connect(false) does not force exclusive use. The entry must have linked, kept its socket
    // open and finished every fetch in kBusy.
    ASSERT_TRUE(run(*entry, [&] { return entry->everConnected && entry->isSocketOpen() && (entry->flags & kBusy) == 0; }))
        << "flags " << std::hex << entry->flags;
    // No local address is set, so the module sees the loopback default source and records it as
    // the holder.
    EXPECT_EQ(sim->pages.holder(), QStringLiteral("127.0.0.1")) << "the encoded password was accepted";
    EXPECT_EQ(entry->moduleInfo.hostname, QStringLiteral("JRV4242"));
    EXPECT_EQ(entry->moduleInfo.versionMajor, 2);
    // These are the simulated pages' default figures, the same 12100 and 5020 that the pages test
    // reads.
    EXPECT_EQ(entry->moduleBatteryMv, 12100);
    EXPECT_EQ(entry->usbMv, 5020);
    EXPECT_FALSE(entry->logo.isNull()) << "the module's logo was stored";
    // Exclusive use came before the control link.
    const int acquired = static_cast<int>(log.lines.indexOf(QStringLiteral("msg 0 6 Exclusive use successfully acquired")));
    // indexOf returns -1 for a line that is absent. The ASSERT makes sure the exclusive-use line
    // exists, and a missing link line (-1) would fail the EXPECT_GT.
    const int linked = static_cast<int>(log.lines.indexOf(QStringLiteral("0|Connect TCP")));
    ASSERT_GE(acquired, 0);
    EXPECT_GT(linked, acquired);

    QString text;
    // 12100 mV is shown as volts with three decimals, "12.100V".
    entry->EvaluateStatus(text, false, MatchPhase::Idle);
    EXPECT_TRUE(text.contains(QLatin1String("Batt: 12.100V"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QLatin1String("(BAD)"))) << text.toStdString();

    // Control messages, then the 5-second poll reads them back from the module.
    entry->BeginMatchStats();
    // With a third argument of 1 the module counts the messages as autonomous. Only the first
    // message has a last argument of 1 and is counted as waiting, so the expected figures are 11
    // and 1.
    for (int i = 0; i < 12; ++i) {
        entry->QueueControlMessage(nullptr, nullptr, 1, i == 0 ? 1 : 0);
        pumpFor(2);
    }
    // The test waits until the simulated module has counted all twelve, so that the poll cannot
    // read a partial figure.
    ASSERT_TRUE(pumpUntil([&] { return sim->counters.controlMessages() == 12; }));
    // The fake clock moves one millisecond past the five seconds, because run's wall-time loop
    // never advances it.
    clock.advance(5001);
    entry->PollStatus();
    ASSERT_TRUE(run(*entry, [&] { return (entry->flags & kBusy) == 0 && entry->moduleInfo.messageTotal() == 12; }));
    EXPECT_EQ(entry->moduleInfo.nAutonomous, 11);
    EXPECT_EQ(entry->moduleInfo.nAutonomousWait, 1);
    // The entry's own count of sent messages matches what the module reports having received.
    EXPECT_EQ(entry->messagesSent, 12);

    // Match end: the final reading comes from the module.
    int reported = 0;
    // FinishMatchStats reports through this callback once the module's final reading has arrived.
    // Counting the calls lets run wait for exactly one report.
    entry->matchLog = [&reported](TeamEntry&) { ++reported; };
    entry->FinishMatchStats();
    ASSERT_TRUE(run(*entry, [&] { return reported == 1; }));
    // The module reported receiving all 12 messages that were sent, so none count as lost.
    EXPECT_EQ(entry->receivedDuringMatch, 12);
    EXPECT_EQ(entry->lostDuringMatch, 0);
}

TEST_F(WebLinked, PagesLeaveFromTheFieldInterface)
{
    // The field interface is 127.0.0.114; routing alone would send from 127.0.0.1.
    const QString address = QStringLiteral("127.0.0.113");
    auto sim = robot(address);
    ASSERT_TRUE(sim->started) << sim->error.toStdString();
    auto entry = entryFor(*sim, address);
    entry->localAddress = QStringLiteral("127.0.0.114");
    entry->Connect(false);
    ASSERT_TRUE(run(*entry, [&] { return entry->everConnected && entry->isSocketOpen() && (entry->flags & kBusy) == 0; }))
        << "flags " << std::hex << entry->flags;
    EXPECT_EQ(sim->pages.holder(), QStringLiteral("127.0.0.114")) << "exclusive use taken from the field interface";
    EXPECT_EQ(entry->moduleInfo.clientIp, QStringLiteral("127.0.0.114")) << "the device page asked from it too";
}

TEST_F(WebLinked, HeldElsewhereThenForced)
{
    const QString address = QStringLiteral("127.0.0.107");
    auto sim = robot(address, {}, QStringLiteral("10.0.0.9"));
    ASSERT_TRUE(sim->started);
    auto entry = entryFor(*sim, address);

    entry->Connect(false);
    // The test waits for the pages' "already held" reply to be handled: heldByOther is set and no
    // HTTP request is in flight.
    ASSERT_TRUE(run(*entry, [&] { return entry->heldByOther && !(entry->flags & HTTP_BUSY); }));
    EXPECT_EQ(entry->moduleInfo.clientIp, QStringLiteral("10.0.0.9"));
    // Without exclusive use the control link is never opened.
    EXPECT_FALSE(entry->connected);
    QString text;
    // The status text is the page's reply as it stands, and the return value is 1 in this state.
    EXPECT_EQ(entry->EvaluateStatus(text, false, MatchPhase::Idle), 1);
    EXPECT_EQ(text, QStringLiteral("Exclusive use already held by 10.0.0.9"));

    // A forced connect takes exclusive use away from the other station, as the pages' "&force" row
    // shows.
    entry->Connect(true);
    ASSERT_TRUE(run(*entry, [&] { return entry->everConnected && entry->isSocketOpen(); }));
    EXPECT_FALSE(entry->heldByOther);
    EXPECT_EQ(sim->pages.holder(), QStringLiteral("127.0.0.1"));
}

TEST_F(WebLinked, WrongPasswordShowsAndNeverLinks)
{
    const QString address = QStringLiteral("127.0.0.108");
    auto sim = robot(address);
    ASSERT_TRUE(sim->started);
    // The space replaces the '+', so the encoded forms differ and the pages answer "Invalid
    // Password".
    prefs.password = QStringLiteral("p&ss #1 %"); // one character off
    auto entry = entryFor(*sim, address);
    entry->Connect(false);
    // An exclusive-use reply has been stored and no request is outstanding.
    ASSERT_TRUE(run(*entry, [&] { return !entry->moduleInfo.exclusiveReply.isEmpty() && !(entry->flags & HTTP_BUSY); }));
    QString text;
    entry->EvaluateStatus(text, false, MatchPhase::Idle);
    EXPECT_EQ(text, QStringLiteral("Invalid Password"));
    // The pause gives a control link time to appear if one were going to. The simulated brick must
    // still have received no command.
    pumpFor(50);
    EXPECT_FALSE(entry->connected);
    EXPECT_TRUE(sim->commands().isEmpty());
}

TEST_F(WebLinked, SlowModuleHoldsOnlyItsOwnEntry)
{
    const QString slowAddress = QStringLiteral("127.0.0.109");
    const QString quickAddress = QStringLiteral("127.0.0.110");
    // The second WebFaults field delays every page reply by 700 ms; the other fields are off.
    auto slowSim = robot(slowAddress, {false, 700, false, false});
    auto quickSim = robot(quickAddress);
    ASSERT_TRUE(slowSim->started && quickSim->started);
    auto slow = entryFor(*slowSim, slowAddress, 0);
    auto quick = entryFor(*quickSim, quickAddress, 1);

    slow->Connect(false);
    quick->Connect(false);
    QElapsedTimer timer;
    timer.start();
    // Both entries are updated in one loop, so a blocking request in either one would hold up the
    // other.
    ASSERT_TRUE(pumpUntil([&] {
        slow->Update();
        quick->Update();
        return quick->everConnected && quick->isSocketOpen();
    }, 5000));
    EXPECT_TRUE(slow->flags & HTTP_BUSY) << "still waiting for its own module";
    EXPECT_FALSE(slow->connected);
    // The quick entry linked before the slow module's 700 ms delay had passed. The slow entry's
    // pending request therefore does not stall Update for other entries.
    EXPECT_LT(timer.elapsed(), 700) << "the quick robot did not wait for the slow one";
    // The slow entry gets a longer limit because each of its page replies takes 700 ms.
    ASSERT_TRUE(run(*slow, [&] { return slow->everConnected && slow->isSocketOpen(); }, 8000));
}

TEST_F(WebLinked, ModuleWithoutWebPagesIsNotLinked)
{
    const QString address = QStringLiteral("127.0.0.111");
    auto sim = robot(address);
    ASSERT_TRUE(sim->started);
    auto entry = entryFor(*sim, address);
    // A module without web pages: nothing listens on its page port.
    entry->moduleHttpPort = 1;
    entry->Connect(false);
    // The entry has stopped asking for exclusive use and has no request left in flight.
    ASSERT_TRUE(run(*entry, [&] { return !(entry->flags & (WANT_EXCLUSIVE | HTTP_BUSY)); }));
    EXPECT_TRUE(log.lines.contains(
        QStringLiteral("msg 0 7 Error 12029: the module's web server cannot be reached")));
    EXPECT_FALSE(entry->connected) << "no exclusive use, no control link";
}

// The same path against the tervana-sim program itself.
TEST_F(WebLinked, AgainstTheSimulatorProgram)
{
    // The test runs only when TERVANA_BIN_DIR points at a build that contains the simulator
    // program.
    const QString program = qEnvironmentVariable("TERVANA_BIN_DIR") + QStringLiteral("/tervana-sim");
    if (!QFile::exists(program))
        GTEST_SKIP() << "tervana-sim not built";
    const QString address = QStringLiteral("127.0.0.112");
    QProcess sim;
    // A fixed HTTP port is passed so that the entry can be pointed at it directly. The module
    // battery is given as 11.5 V.
    sim.start(program, {"--address", address, "--http-port", "28112", "--name", "JRV4242", "--teleop-program",
                        "Teleop.rxe", "--running", "Auto.rxe", "--password", "p&ss #1+%", "--module-battery",
                        "11.5", "--no-announce"});
    ASSERT_TRUE(sim.waitForStarted(3000));
    // The test waits until the program prints that it is listening, so that Connect does not race
    // the program's start-up.
    ASSERT_TRUE(pumpUntil([&] {
        sim.waitForReadyRead(10);
        return sim.readAllStandardOutput().contains("listening on");
    }, 3000));

    TeamEntry entry(clock, log, prefs, 0);
    entry.SetModuleName(QStringLiteral("JRV4242"));
    entry.moduleAddress = address;
    entry.moduleHttpPort = 28112;
    entry.logoFolders = {QString(), logos.filePath(QStringLiteral("teamlogo")), logos.filePath(QStringLiteral("teamtimerlogo"))};
    entry.Connect(false);
    EXPECT_TRUE(run(entry, [&] { return entry.everConnected && entry.isSocketOpen() && (entry.flags & kBusy) == 0; }));
    // The 11.5 V given on the command line reads back as 11500 mV.
    EXPECT_EQ(entry.moduleBatteryMv, 11500);
    for (int i = 0; i < 5; ++i) {
        // With a third argument of 0 the module counts the messages as tele-op, which is the
        // nTeleOp of 5 checked below.
        entry.QueueControlMessage(nullptr, nullptr, 0, 0);
        pumpFor(2);
    }
    // The program's counters cannot be read from this process, so the test gives the five messages
    // time to arrive before polling.
    pumpFor(50);
    clock.advance(5001);
    entry.PollStatus();
    EXPECT_TRUE(run(entry, [&] { return (entry.flags & kBusy) == 0 && entry.moduleInfo.nTeleOp == 5; }));
    EXPECT_EQ(entry.moduleInfo.messageTotal(), 5);
    // The poll reports the program that was passed with --running.
    EXPECT_EQ(entry.currentProgram, QStringLiteral("Auto.rxe")) << "the poll asked the brick too";

    // terminate sends a termination request. The program must end within three seconds with exit
    // code 0.
    sim.terminate();
    ASSERT_TRUE(sim.waitForFinished(3000));
    EXPECT_EQ(sim.exitCode(), 0);
}
}
