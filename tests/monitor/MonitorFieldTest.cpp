// The field monitor of the real program on a simulated field in private
// network namespaces (loopback there is the test's own). In process: the main
// window on the fake clock, its state beside what /api/state says, the live
// feed through a match, and no secret in anything the monitor sends. As a
// program: tervofcs started with --monitor, and headless Chromium loading the
// pages and finding the four positions live.
#include "tests/monitor/MonitorClient.h"

#include "fcs/app/MainStatusBar.h"
#include "fcs/monitor/MonitorServer.h"
#include "fcs/schedule/MatchArray.h"
#include "tests/support/FieldWindow.h"
#include "tests/support/ProgramOnField.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace monitor_client;

const QString kLoopback = QStringLiteral("127.0.0.1");
constexpr quint16 kMonitorPort = 8088;
// Secrets the monitor must never show, each unmistakable.
const QString kFieldPassword = QStringLiteral("pw-Quokka-7731");
const QString kUserName = QStringLiteral("user-Wombat-5519");
const QString kScoringPassword = QStringLiteral("ftp-Numbat-2208");
constexpr int kScoringKey = 86420135;

// Gives the simulated brick's name for position i: i = 0 gives NXT1001 and i = 3 gives NXT1004,
// the same numbers as the teams 1001 + i in the match lists.
QString robotName(int i) { return QStringLiteral("NXT%1").arg(1001 + i); }

// Builds the command line for one simulated robot, with values that differ by position so each can
// be traced. The brick battery is 8100 + 50·i mV, so i = 2 gives 8200. The running program is
// "Auto" followed by i + 1, so position 3 runs Auto4. The module battery text is "12." followed by
// 100 + 50·i, so i = 1 gives "12.150".
QStringList robotArguments(int i, const QString& password)
{
    return {"--name", robotName(i), "--password", password, "--teleop-program", QStringLiteral("Drive%1").arg(i + 1),
            "--running", QStringLiteral("Auto%1").arg(i + 1), "--battery", QString::number(8100 + 50 * i),
            "--module-battery", QStringLiteral("12.%1").arg(100 + 50 * i)};
}

// Runs the main window in process on the fake clock, with the monitor started from the
// command-line arguments and its state compared against the window's own controls.
class MonitorOnField : public FieldWindow {
protected:
    void SetUp() override
    {
        Field shape;
        // The robots use the field's password so that they link to the field.
        shape.robotArguments = [](int i) { return robotArguments(i, kFieldPassword); };
        Options options = FieldOptions();
        // Q1 and Q2 put the same four teams in reverse order. Q1 is the current match at start,
        // which makes /api/state report match Q1 with teams 1001 to 1004 in positions 0 to 3.
        options.matches = "Match,Red Team 1,Red Team 2,Blue Team 1,Blue Team 2\r\n"
                          "Q1,1001,1002,1003,1004\r\nQ2,1004,1003,1002,1001\r\n";
        options.arguments = QStringList{"--monitor", QStringLiteral("%1:%2").arg(kLoopback).arg(kMonitorPort)};
        options.password = kFieldPassword;
        // Two-second periods with no pause between them, so a whole match fits inside the
        // live-feed test's bounded wait.
        options.matchSettings = [](MatchSettings& settings) {
            settings.autonomousSeconds = 2;
            settings.teleopSeconds = 2;
            settings.pauseBetweenPeriods = false;
        };
        // These are stored before OpenFieldWindow, so the program has them when it starts; they
        // are the secrets searched for later.
        store.writeString("Preferences", "Username", kUserName);
        store.writeInt("Preferences", "SS Key 1", kScoringKey);
        store.writeString("Preferences", "Scoring Password", kScoringPassword);
        // Carries a fatal failure from OpenFieldWindow out of SetUp. If OpenFieldWindow skipped
        // the test, nothing else is set up.
        ASSERT_NO_FATAL_FAILURE(OpenFieldWindow(shape, options));
        if (IsSkipped())
            return;
        // A non-null monitor means the server started on the address given by --monitor.
        ASSERT_NE(app->monitor(), nullptr) << "the monitor listens";
    }
    void TearDown() override
    {
        // The window is released before the application shuts down, and the simulated field is
        // released only after the base class's teardown.
        window.reset();
        if (app)
            app->Shutdown();
        FieldWindow::TearDown();
        field.reset();
    }

    // True only when all four positions report cached level 3 on the match clock. Every test in
    // this fixture waits for this before it compares anything.
    bool allGood()
    {
        for (int t = 0; t < 4; ++t)
            if (window->matchClock().cachedLevel(t) != 3)
                return false;
        return true;
    }
    // A label's or a box's text, else what the control tells the accessibility bus.
    QString text(int id) const
    {
        // Labels and line edits are read through the fake platform window. Any other control is
        // compared by its accessible name instead.
        QWidget* w = window->control(id);
        if (qobject_cast<QLabel*>(w) || qobject_cast<QLineEdit*>(w))
            return FakePlatformWindow::text(id);
        return w->accessibleName();
    }
    // Sends a GET to the in-process monitor at the fixed address.
    HttpReply get(const QByteArray& path) { return monitor_client::get(kLoopback, kMonitorPort, path); }
};

TEST_F(MonitorOnField, TheStateIsWhatTheMainWindowShows)
{
    ASSERT_TRUE(tickUntil([this] { return allGood(); })) << "the four robots linked and inspected";
    // The main window's status bar says where the monitor listens.
    const auto* bar = window->findChild<MainStatusBar*>();
    ASSERT_NE(bar, nullptr);
    // The status bar starts with the address the monitor listens on, followed by its counters,
    // which include the dropped count.
    EXPECT_TRUE(bar->monitorText().startsWith(QStringLiteral("Field monitor 127.0.0.1:8088: ")))
        << bar->monitorText().toStdString();
    EXPECT_TRUE(bar->monitorText().contains(QStringLiteral("dropped"))) << bar->monitorText().toStdString();
    // Between two ticks the window and the monitor show the same moment.
    const QJsonObject state = get("/api/state").json();
    ASSERT_EQ(state["version"].toInt(), 1);
    EXPECT_EQ(state["modeText"].toString(), text(161)) << "Current Mode";
    EXPECT_EQ(state["clock"].toString(), text(162)) << "the small clock";
    // No match has been started, so the phase is idle and the match is the first in the list.
    EXPECT_EQ(state["phase"].toString(), "idle");
    EXPECT_EQ(state["match"].toString(), "Q1");
    const QJsonArray positions = state["positions"].toArray();
    ASSERT_EQ(positions.size(), 4);
    for (int t = 0; t < 4; ++t) {
        const QJsonObject p = positions[t].toObject();
        const TeamEntry& entry = window->teamEntry(t);
        // Ids 168 + t and 177 + t are the team box and the status text of position t, as the
        // failure messages name them.
        EXPECT_EQ(p["team"].toString(), text(168 + t)) << t << ": the team box";
        EXPECT_EQ(p["statusText"].toString(), text(177 + t)) << t << ": the status text";
        EXPECT_EQ(p["statusLevel"].toString(), "good") << t;
        EXPECT_EQ(p["link"].toString(), "linked") << t;
        // The value must match the robot's own command line: 8100 + 50·t, so t = 3 gives 8250.
        EXPECT_EQ(p["brickBatteryMv"].toInt(), 8100 + 50 * t) << t;
        EXPECT_EQ(p["brickBatteryMv"].toInt(), entry.nxtBatteryMv) << t;
        EXPECT_EQ(p["moduleBatteryMv"].toInt(), entry.moduleBatteryMv) << t;
        EXPECT_EQ(p["program"].toString(), QStringLiteral("Auto%1").arg(t + 1)) << t;
        EXPECT_TRUE(p["programRunning"].toBool()) << t;
        // A default of -1 makes a missing key fail this check instead of reading as 0.
        EXPECT_GE(p["roundTripMs"].toInt(-1), 0) << t << ": the brick has answered";
        EXPECT_EQ(p["roundTripMs"].toInt(), entry.roundTripMs) << t;
        EXPECT_FALSE(p["eStop"].toBool()) << t;
        EXPECT_TRUE(p["stopFlag"].toBool()) << t << ": no period runs";
    }
    // The match list from /api/matches has as many rows as the application's list. Row 1 is Q2 and
    // row 0, Q1, is the current match.
    const QJsonArray matches = get("/api/matches").json()["matches"].toArray();
    ASSERT_EQ(matches.size(), app->matchList().GetCount());
    EXPECT_EQ(matches[1].toObject()["number"].toString(), app->matchList().GetMatch(1)->m_strNumber);
    EXPECT_TRUE(matches[0].toObject()["current"].toBool());

    // Remove All Teams on the window: the monitor follows at the next tick.
    window->RemoveAllTeams();
    // One tick is enough for the monitor to follow the window.
    tick();
    const QJsonObject emptied = get("/api/state").json();
    for (int t = 0; t < 4; ++t) {
        // Each team is now empty, while the status text still equals what the window shows.
        EXPECT_EQ(emptied["positions"][t]["team"].toString(), QString()) << t;
        EXPECT_EQ(emptied["positions"][t]["statusText"].toString(), text(177 + t)) << t;
    }
}

TEST_F(MonitorOnField, TheLiveFeedFollowsAMatch)
{
    ASSERT_TRUE(tickUntil([this] { return allGood(); })) << "the four robots linked and inspected";
    WebSocket viewer(kLoopback, kMonitorPort);
    ASSERT_TRUE(viewer.upgraded()) << viewer.handshakeReply().raw.toStdString();
    // The first message is the snapshot sent as soon as a viewer joins. It is read and ignored.
    ASSERT_TRUE(viewer.next());

    QStringList phases;
    QList<int> clocks;
    QList<int> sent;
    // Drains every message that arrives within 1 ms of the last. A phase is recorded only when it
    // differs from the previous one, so the list holds transitions. While a period runs, the time
    // left and position 2's sent-message count are also recorded.
    auto read = [&] {
        while (const auto message = viewer.next(1)) {
            const QJsonObject s = QJsonDocument::fromJson(*message).object();
            if (phases.isEmpty() || phases.back() != s["phase"].toString())
                phases << s["phase"].toString();
            if (s["phase"] == "autonomous" || s["phase"] == "teleop") {
                clocks << s["timeLeftMs"].toInt();
                sent << s["positions"][2]["messagesSent"].toInt();
            }
        }
    };
    // Clicks the push button with id 112. The wait below expects this to run the match through
    // teleop and back to idle.
    qobject_cast<QPushButton*>(window->control(112))->click();
    // A little real time per tick, so the feed (ten a second at most) has something to show.
    ASSERT_TRUE(tickUntil([&] {
        read();
        // Each tick also lets a little real time pass, because the feed sends at most ten times a
        // second on real time rather than on the fake clock.
        QThread::msleep(8);
        return window->matchClock().phase() == MatchPhase::Idle && phases.contains("teleop");
    }, 800, 30000));
    // Twenty more ticks after the match, so that the idle state after teleop has been pushed and
    // read before phases.back() is checked.
    for (int i = 0; i < 20; ++i) {
        tick();
        QThread::msleep(10);
        read();
    }
    EXPECT_TRUE(phases.contains("autonomous")) << phases.join(',').toStdString();
    EXPECT_TRUE(phases.contains("teleop")) << phases.join(',').toStdString();
    EXPECT_EQ(phases.back(), "idle") << phases.join(',').toStdString();
    ASSERT_GE(clocks.size(), 4) << "pushes while the periods ran";
    // Compares the first and last samples of position 2's messagesSent taken while a period ran.
    EXPECT_GT(sent.back(), sent.front()) << "the messages sent grow during the match";
    // Counts the consecutive samples that fall. The check below asks only for half of them to
    // fall, not all.
    int falling = 0;
    for (int i = 1; i < clocks.size(); ++i)
        falling += clocks[i] < clocks[i - 1] ? 1 : 0;
    EXPECT_GE(falling, clocks.size() / 2) << "the clock runs down";
}

TEST_F(MonitorOnField, NoSecretOrPathIsEverShown)
{
    ASSERT_TRUE(tickUntil([this] { return allGood(); })) << "the four robots linked and inspected";
    WebSocket viewer(kLoopback, kMonitorPort);
    ASSERT_TRUE(viewer.upgraded());
    // Collects the first push, every page, the API replies, a 404 page, /ws fetched without an
    // upgrade, and a refused POST into one buffer, which is then searched once.
    QByteArray everything = viewer.next().value_or(QByteArray());
    for (const char* path : {"/", "/audience", "/audience?overlay=1", "/monitor.js", "/monitor.css", "/api/state",
                             "/api/matches", "/no/such/page", "/ws"})
        everything += get(path).raw;
    everything += request(kLoopback, kMonitorPort, "POST", "/api/state", "{}").raw;
    // Shows that real field data reached the buffer, so the absence checks below mean something.
    ASSERT_TRUE(everything.contains("\"1003\"")) << "the field is there";
    // Besides the preference values, the list includes the test's temporary directory, the home
    // and system temporary paths, "/usr/" and one fixed name.
    const QStringList secrets = {kFieldPassword, kUserName, kScoringPassword, QString::number(kScoringKey), temp.dir.path(),
                                 QDir::homePath(), QStandardPaths::writableLocation(QStandardPaths::TempLocation),
                                 QStringLiteral("/usr/"), QStringLiteral("JRVScoring")};
    for (const QString& secret : secrets)
        EXPECT_FALSE(everything.contains(secret.toUtf8())) << secret.toStdString();
}

// The real program, started with the monitor on the command line.
class MonitorOfProgram : public ProgramOnField {
protected:
    // The robots use the password "demo", which the ini file below sets as the program's password.
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(OpenField([](int i) { return robotArguments(i, "demo"); }));
        if (IsSkipped())
            return;
        ASSERT_NO_FATAL_FAILURE(writeHomeFile(".config/VANTO/tervofcs.ini", "[Preferences]\nPassword=demo\n"));
        // The single match is numbered 7; the first test checks that /api/state reports that
        // number.
        ASSERT_NO_FATAL_FAILURE(writeHomeFile(
            "matches.csv", "Match,Red Team 1,Red Team 2,Blue Team 1,Blue Team 2\r\n7,1001,1002,1003,1004\r\n"));
        // Starts the program with the match file and the monitor on the fixed address. SetUp then
        // waits up to 40 s for fieldLinked, and prints the program's output if that wait fails.
        ASSERT_NO_FATAL_FAILURE(startProgram({"--matches", home.filePath("matches.csv"), "--monitor",
                                              QStringLiteral("%1:%2").arg(kLoopback).arg(kMonitorPort)}));
        // Until the monitor shows the four robots linked.
        ASSERT_TRUE(waitWhileRunning([this] { return fieldLinked(); }, 40000))
            << QString::fromLocal8Bit(fcs->readAll()).toStdString();
    }
    // Polls /api/state. It stays false until there are four positions, each linked, with team 1001
    // + t. A reply with no positions also gives false.
    bool fieldLinked()
    {
        const QJsonObject state = monitor_client::get(kLoopback, kMonitorPort, "/api/state").json();
        const QJsonArray positions = state["positions"].toArray();
        if (positions.size() != 4)
            return false;
        for (int t = 0; t < 4; ++t)
            if (positions[t]["link"] != "linked" || positions[t]["team"] != QString::number(1001 + t))
                return false;
        return true;
    }
    // Ends the program as the operator's signal does: it must end cleanly, its monitor thread joined.
    void terminate()
    {
        // QProcess::terminate sends SIGTERM on Unix. The program must then exit normally with code
        // 0 within 15 s.
        fcs->terminate();
        ASSERT_TRUE(fcs->waitForFinished(15000));
        EXPECT_EQ(fcs->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(fcs->exitCode(), 0) << QString::fromLocal8Bit(fcs->readAll()).toStdString();
    }

};

TEST_F(MonitorOfProgram, ServesTheFieldReadOnlyAndEndsWithTheProgram)
{
    EXPECT_EQ(get(kLoopback, kMonitorPort, "/").status, 200);
    // A POST whose body names a phase is refused with 405, as is a DELETE; neither changes the
    // served state.
    EXPECT_EQ(request(kLoopback, kMonitorPort, "POST", "/api/state", "{\"phase\":\"teleop\"}").status, 405);
    EXPECT_EQ(request(kLoopback, kMonitorPort, "DELETE", "/api/matches").status, 405);
    EXPECT_EQ(get(kLoopback, kMonitorPort, "/api/state").json()["match"].toString(), "7");
    terminate();
    // Once the program has exited, nothing listens on the port, so connecting fails.
    EXPECT_LT(connectTo(kLoopback, kMonitorPort), 0) << "the monitor ended with the program";
}

// What headless Chromium made of a page: the DOM after its scripts ran.
QString dumpDom(const QString& url, QString& failure)
{
    // dumpDom is only called after the test has checked that this executable exists.
    const QString chromium = QStandardPaths::findExecutable("chromium");
    // A fresh temporary profile, so no existing browser profile is read or written.
    QTemporaryDir profile;
    QProcess browser;
    browser.setProcessChannelMode(QProcess::SeparateChannels);
    // --virtual-time-budget lets the page's scripts run for 5 s of virtual time, enough to open
    // the feed and draw, before the DOM is dumped to standard output.
    browser.start(chromium, {"--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                             "--disable-background-networking", "--disable-component-update", "--disable-sync",
                             "--disable-extensions", "--user-data-dir=" + profile.path(),
                             "--virtual-time-budget=5000", "--dump-dom", url});
    // The browser is killed if it has not finished after 60 s, and the caller gets an empty DOM
    // with a reason.
    if (!browser.waitForFinished(60000)) {
        browser.kill();
        browser.waitForFinished(5000);
        failure = "chromium did not finish";
        return {};
    }
    const QString dom = QString::fromUtf8(browser.readAllStandardOutput());
    // An empty DOM is explained by the last 2000 characters of the browser's error output.
    if (dom.isEmpty())
        failure = QString::fromLocal8Bit(browser.readAllStandardError()).right(2000);
    return dom;
}

TEST_F(MonitorOfProgram, ChromiumFindsTheFourPositionsLive)
{
    if (QStandardPaths::findExecutable("chromium").isEmpty())
        GTEST_SKIP() << "chromium is not installed: the browser test is skipped (apt-get install chromium)";
    const QString base = QStringLiteral("http://%1:%2").arg(kLoopback).arg(kMonitorPort);
    // Both the operator page and the audience overlay must draw the live field.
    for (const char* path : {"/", "/audience?overlay=1"}) {
        QString failure;
        const QString dom = dumpDom(base + path, failure);
        ASSERT_FALSE(dom.isEmpty()) << path << ": " << failure.toStdString();
        // The page drew a snapshot of the field.
        static const QRegularExpression sequence(QStringLiteral("<body [^>]*data-sequence=\"(\\d+)\""));
        const auto drawn = sequence.match(dom);
        ASSERT_TRUE(drawn.hasMatch()) << path << "\n" << dom.left(3000).toStdString();
        EXPECT_GT(drawn.captured(1).toLongLong(), 0) << path;
        // Four positions, each with its team and its live link state.
        for (int t = 0; t < 4; ++t) {
            // Positions 0 and 1 must be red cards and 2 and 3 blue cards, each marked linked. The
            // lazy match then runs to that card's team field, which must read 1001 + t.
            const QRegularExpression card(
                QStringLiteral("<(section|div) class=\"position %1\" data-position=\"%2\"[^>]*data-link=\"linked\"[^>]*>"
                               "[\\s\\S]*?data-field=\"team\">%3<")
                    .arg(t < 2 ? "red" : "blue")
                    .arg(t)
                    .arg(1001 + t));
            EXPECT_TRUE(card.match(dom).hasMatch()) << path << " position " << t << "\n" << dom.toStdString();
        }
        if (QByteArray(path) == "/") {
            // Position 0's 8100 mV is shown as "8.10 V", and position 3's running program is
            // Auto4.
            EXPECT_TRUE(dom.contains("data-field=\"brickBattery\">8.10 V<")) << dom.toStdString();
            EXPECT_TRUE(dom.contains("data-field=\"program\">Auto4<")) << dom.toStdString();
        } else {
            EXPECT_TRUE(dom.contains("<body class=\"audience overlay\"")) << dom.left(2000).toStdString();
        }
    }
    // Ending the program here also checks that it exits cleanly after a browser has used it.
    terminate();
}

} // namespace
