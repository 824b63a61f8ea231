// The scoring server at work on a simulated field in private network
// namespaces: the operator switches integration on with Read Config and a
// scoring-server configuration file, loads the schedule from the server, and
// the real main window plays a whole match against four simulated robots. A
// real FTP server and a UDP receiver listen on the field PC's loopback. Then
// the server goes away in the middle of the event and the next match is played.
#include "fcs/app/Competition.h"
#include "fcs/app/Configuration.h"
#include "fcs/app/DataFolders.h"
#include "fcs/app/DebugLog.h"
#include "fcs/app/ScoringServerLink.h"
#include "fcs/app/TervoFCSApp.h"
#include "fcs/link/NxtDiscovery.h"
#include "fcs/link/TeamEntry.h"
#include "fcs/schedule/MatchArray.h"
#include "fcs/schedule/MatchListCtrl.h"
#include "fcs/schedule/SetupMatches.h"
#include "tests/support/FieldWindow.h"
#include "tests/support/FtpServerFixture.h"
#include "tests/support/WhenModal.h"

#include <QApplication>
#include <QBuffer>
#include <QColor>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>
#include <functional>
#include <set>

namespace {

const QString kUser = QStringLiteral("scorer");
const QStringList kTeams = {QStringLiteral("1001"), QStringLiteral("1002"), QStringLiteral("1003"),
                            QStringLiteral("1004")};

qint32 wordAt(const QByteArray& bytes, int offset)
{
    const auto b = [&](int i) { return quint32(static_cast<quint8>(bytes[offset + i])); };
    return static_cast<qint32>((b(0) << 24) | (b(1) << 16) | (b(2) << 8) | b(3));
}

// A small picture of one colour, as a module serves its team's logo.
QByteArray logoPng(const QColor& colour)
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

class ScoringField : public FieldWindow {
protected:
    void SetUp() override
    {
        // The field first: it brings up the loopback of the PC's namespace,
        // where the server and the receiver listen. The robots start once
        // their logos are there to serve.
        Field shape;
        shape.started = 0;
        ASSERT_NO_FATAL_FAILURE(OpenField(shape));
        if (IsSkipped())
            return;
        // The field password: the robots' and the scoring server's login alike.
        server = std::make_unique<FtpServerFixture>(kUser, kPassword);
        ASSERT_TRUE(server->running());
        capture = std::make_unique<UdpCapture>();
        ASSERT_NE(capture->port(), 0);

        // Every module serves a logo of its own. The first three teams had
        // theirs approved for the audience display at an earlier event; the
        // fourth one's is new to this field.
        const DataFolders folders(temp.folders());
        const QColor colours[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow};
        for (int i = 0; i < 4; ++i) {
            logos << logoPng(colours[i]);
            const QString served = temp.dir.filePath(QStringLiteral("served/%1.png").arg(kTeams[i]));
            ASSERT_TRUE(writeFile(served, logos[i]));
            if (i < 3) {
                ASSERT_TRUE(writeFile(QDir(folders.FolderPath(189)).filePath(kTeams[i] + ".png"), logos[i]));
                ASSERT_TRUE(writeFile(QDir(folders.FolderPath(278)).filePath(kTeams[i] + ".png"), logos[i]));
            }
            robots << RobotArguments(i) + QStringList{"--logo", served};
            ASSERT_TRUE(field->StartRobot(i, robots[i])) << field->error().toStdString();
        }

        // The scoring server's schedule: two qualification matches of the four teams.
        ASSERT_TRUE(server->write("Matches.txt",
                                  "1|Match Type|Number|RED 1|RED 2|RED 3|BLUE 1|BLUE 2|BLUE 3|Field|\r\n"
                                  "1|1|1|1001|1002|0|1003|1004|0|1|\r\n"
                                  "1|1|2|1001|1002|0|1003|1004|0|1|\r\n"));
        // The event's configuration file, short periods included.
        configFile = temp.dir.filePath("event.ssc");
        ASSERT_TRUE(writeFile(configFile, QStringLiteral("MajorVersion 1\r\nMinorVersion 0\r\n"
                                                         "AutonomousPeriod 2\r\nTeleopPeriod 3\r\n"
                                                         "EndOfMatchWarning 1\r\nPassword %1\r\n"
                                                         "IPAddr 127.0.0.1\r\nMessageKey 7, 8\r\n"
                                                         "FTPport %2\r\nMessagePort %3\r\nEndConfig\r\n")
                                              .arg(kPassword)
                                              .arg(server->port())
                                              .arg(capture->port())
                                              .toLatin1()));

        // The program as the operator starts it at a new event: integration
        // off, the scoring server's login in the preferences, no schedule.
        store.writeString("Preferences", "Username", kUser);
        store.writeString("Preferences", "Password", kPassword);
        Options options;
        options.discovery = Options::Discovery::Listening;
        ASSERT_NO_FATAL_FAILURE(Open(options));
        afterTick = [this] { afterEachTick(); };
    }
    void TearDown() override
    {
        window.reset();
        if (app)
            app->Shutdown();
        FieldWindow::TearDown();
    }

    // Every tick owes the receiver one datagram.
    void afterEachTick()
    {
        ++ticks;
        const QByteArray datagram = capture->next(500);
        if (wellFormed(datagram)) {
            ++datagrams;
            phaseCodes.insert(wordAt(datagram, 24));
        } else {
            ADD_FAILURE() << "tick " << ticks << ": datagram of " << datagram.size() << " bytes, match "
                          << (datagram.size() == 68 ? wordAt(datagram, 32) : -1);
        }
        // The operator acknowledges a failure box as soon as it shows.
        for (QMessageBox* box : failureBoxes())
            if (box->isVisible()) {
                failuresShown << box->text();
                box->close();
            }
    }
    bool wellFormed(const QByteArray& datagram) const
    {
        if (datagram.size() != 68 || wordAt(datagram, 0) != 1000 || wordAt(datagram, 4) != 7
            || wordAt(datagram, 8) != 8 || wordAt(datagram, 12) != 1 || wordAt(datagram, 16) != 1
            || wordAt(datagram, 32) != expectedMatch)
            return false;
        for (int t = 0; t < 4; ++t)
            if (wordAt(datagram, 36 + 8 * t) != kTeams[t].toInt() || wordAt(datagram, 40 + 8 * t) < 0
                || wordAt(datagram, 40 + 8 * t) > 3)
                return false;
        return true;
    }
    bool transfersDone()
    {
        QElapsedTimer t;
        t.start();
        const auto busy = [this] {
            return app->scoringLink()->transfersPending() != 0 || app->scoringLink()->uploading();
        };
        while (busy() && t.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::processEvents();
        return !busy();
    }
    bool allConnected() { return FieldTicks::AllConnected(*window); }
    QString statusTexts()
    {
        QString out;
        for (int t = 0; t < 4; ++t) {
            QString text;
            const int level = window->teamEntry(t).EvaluateStatus(text, false, phase());
            out += QStringLiteral("\n%1: %2 %3").arg(t).arg(level).arg(text);
        }
        return out;
    }
    MatchPhase phase() { return window->matchClock().phase(); }
    QList<QMessageBox*> failureBoxes() const
    {
        return window->findChildren<QMessageBox*>(QStringLiteral("scoringServerFailure"));
    }
    QByteArray debugLogText() const
    {
        app->debugLog().Flush();
        QFile file(app->debugLog().filePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // The loaded match, from connection to its rows: the pause, the
    // tele-operated period with its end game, the final readings.
    void playMatch(int rowsAfter)
    {
        ASSERT_TRUE(tickUntil([this] { return allConnected(); })) << "robots not all connected";
        ASSERT_TRUE(tickUntil([this] { return window->matchClock().TeamStatusSummary() == 3; }, 600))
            << "status summary " << window->matchClock().TeamStatusSummary() << statusTexts().toStdString();
        ASSERT_TRUE(tickUntil([this] {
            for (int t = 0; t < 4; ++t)
                if (window->teamEntry(t).logo.isNull())
                    return false;
            return true;
        }, 600)) << "the modules' logos are not all in";
        press(112);
        EXPECT_TRUE(prompt.asked.filter("No Teams").isEmpty()) << "every status was good: no question";
        ASSERT_TRUE(tickUntil([this] { return phase() == MatchPhase::Waiting; }, 400));
        ASSERT_TRUE(tickUntil([this] { return allOnTeleopProgram(); }, 300)) << "robots not switched to their tele-operated program";
        press(112); // Continue
        ASSERT_TRUE(tickUntil([this] { return phase() == MatchPhase::TeleopRunning; }, 400));
        ASSERT_TRUE(tickUntil([this] { return phase() == MatchPhase::Idle; }, 600));
        ASSERT_TRUE(tickUntil([this, rowsAfter] { return csvRows().size() == rowsAfter; }, 600))
            << csvRows().join('\n').toStdString();
        for (int i = 0; i < 5; ++i) // the rows settle, then an idle tick queues the upload
            tick();
    }

    std::unique_ptr<FtpServerFixture> server;
    std::unique_ptr<UdpCapture> capture;
    QString configFile;
    QList<QByteArray> logos;
    QList<QStringList> robots; // each simulator's arguments

    int expectedMatch = 1;
    int ticks = 0;
    int datagrams = 0;
    std::set<qint32> phaseCodes;
    QStringList failuresShown;
};

TEST_F(ScoringField, ReadConfigIntegratesAndAWholeMatchEndsOnTheServerThenLosingItCostsOnlyAMessage)
{
    ASSERT_FALSE(app->integrationActive());

    // Configuration, Read Config with the event's file, Yes, OK.
    prompt.answers = {Prompt::Answer::Yes};
    bool readConfig = false;
    whenModal<CConfiguration>([this, &readConfig](CConfiguration& dialog) {
        dialog.setFileChooser([this](QWidget*) { return configFile; });
        qobject_cast<QPushButton*>(dialog.control(241))->click();
        readConfig = true;
        dialog.accept();
    });
    press(197);
    window->StopTickTimer(); // OK restarted the window's own timer; the test ticks
    ASSERT_TRUE(readConfig);
    EXPECT_EQ(prompt.asked, QStringList{QStringLiteral("Would you like to integrate with the scoring server ?")});
    ASSERT_TRUE(app->integrationActive());
    EXPECT_EQ(app->prefs().ssIntegration, 1);
    EXPECT_EQ(window->matchClock().settings().autonomousSeconds, 2) << "the file's periods";
    EXPECT_EQ(window->matchClock().settings().teleopSeconds, 3);
    ASSERT_TRUE(transfersDone());

    // Setup Matches, Load From Server, Set Current on the first match, OK:
    // match 1 goes into the positions.
    whenModal<CSetupMatches>([](CSetupMatches& dialog) {
        dialog.setFieldChooser([] { return FieldAllocation{1, 0}; });
        EXPECT_TRUE(dialog.control(111)->isEnabled()) << "Load From Server while integration is active";
        qobject_cast<QPushButton*>(dialog.control(111))->click();
        EXPECT_EQ(dialog.table().rowCount(), 2);
        dialog.list().selectOnly(0); // the first match, Set Current
        dialog.UpdateCommandStates();
        qobject_cast<QPushButton*>(dialog.control(200))->click();
        dialog.accept();
    });
    press(187);
    const CMatch* current = app->matchList().GetCurrentMatch();
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->m_strNumber, QStringLiteral("1"));
    for (int t = 0; t < 4; ++t)
        EXPECT_EQ(window->teamEntry(t).GetTeamName(), kTeams[t]) << t;
    const QString identity = app->fcsIdentity();
    const QString match1Log = identity + QStringLiteral("_1_0.log");
    EXPECT_EQ(QFileInfo(app->debugLog().filePath()).fileName(), match1Log);
    ASSERT_TRUE(transfersDone());
    EXPECT_FALSE(QDir(server->path("icons")).exists() && !QDir(server->path("icons")).isEmpty())
        << "no logo went up before a module served one";
    EXPECT_TRUE(failureBoxes().isEmpty()) << "teams without a logo on the server are no failure";

    // The whole match, one datagram per tick from the first one on.
    EXPECT_TRUE(capture->next(50).isEmpty()) << "no tick yet, no datagram";
    playMatch(4);
    EXPECT_EQ(datagrams, ticks) << "one well-formed datagram per tick";
    EXPECT_TRUE(capture->next(50).isEmpty()) << "and no more";
    // Idle, autonomous, waiting, tele-operated, end game, and the tick the match ended.
    for (const qint32 code : {0, 1, 16, 17, 32, 64})
        EXPECT_TRUE(phaseCodes.count(code)) << "phase code " << code;
    app->debugLog().Flush(); // the match's finished log goes up once it is written
    ASSERT_TRUE(transfersDone());

    // What the match left on the server.
    const QByteArray matchLog = server->read("matchlog/" + identity + "_JRVMatch.csv");
    EXPECT_TRUE(matchLog.startsWith("\"Match#\",\"Time\"")) << matchLog.constData();
    EXPECT_EQ(matchLog.count("\"Played\""), 4) << matchLog.constData();
    for (const QString& team : kTeams)
        EXPECT_TRUE(matchLog.contains("\"" + team.toLatin1() + "\"")) << team.toStdString();
    const QByteArray debugLog = server->read("debugLog/" + match1Log);
    EXPECT_TRUE(debugLog.contains("Start Autonomous mode")) << debugLog.left(400).constData();
    EXPECT_TRUE(debugLog.contains("End match"));
    QFile localLog(QDir(app->folders().FolderPath(416)).filePath(match1Log));
    ASSERT_TRUE(localLog.open(QIODevice::ReadOnly));
    EXPECT_EQ(debugLog, localLog.readAll()) << "the closed log, whole";
    // The approved logos the modules served went up; the unapproved one did not.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(server->read("icons/" + kTeams[i] + ".png"), logos[i]) << kTeams[i].toStdString();
    EXPECT_FALSE(QFile::exists(server->path("icons/1004.png")));
    EXPECT_TRUE(failuresShown.isEmpty()) << failuresShown.join('|').toStdString();

    // The server goes away in the middle of the event. The next match loads
    // and is played to its rows; all it costs is one message.
    server.reset();
    // Between the matches the teams restart their robots' autonomous programs.
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(field->StartRobot(i, robots[i])) << field->error().toStdString();
    press(189); // Load On Deck
    expectedMatch = 2;
    ticks = datagrams = 0;
    EXPECT_EQ(QFileInfo(app->debugLog().filePath()).fileName(), identity + QStringLiteral("_2_1.log"));
    playMatch(8);
    ASSERT_TRUE(transfersDone());
    for (int i = 0; i < 30; ++i) // idle ticks with the match-log upload failing behind them
        tick();
    ASSERT_TRUE(transfersDone());
    EXPECT_EQ(datagrams, ticks);
    const QStringList rows = csvRows();
    ASSERT_EQ(rows.size(), 8);
    for (int i = 4; i < 8; ++i) {
        EXPECT_TRUE(rows[i].startsWith("\"2\",")) << rows[i].toStdString();
        EXPECT_TRUE(rows[i].contains("\"Played\"")) << rows[i].toStdString();
    }
    ASSERT_EQ(failuresShown.size(), 1) << failuresShown.join('|').toStdString();
    EXPECT_TRUE(failuresShown[0].startsWith(QStringLiteral("Failed to connect to FTP Server: 127.0.0.1 for user=scorer "
                                                           "pass=******")))
        << failuresShown[0].toStdString();
    EXPECT_TRUE(app->integrationActive()) << "integration is not re-examined while active";
    ScoringServerLink& link = *app->scoringLink();
    EXPECT_NE(link.uploadRetry(QStringLiteral("matchlog/") + identity + QStringLiteral("_JRVMatch.csv")), nullptr)
        << "the match log still waits for the server";
    EXPECT_TRUE(link.serverRetry().waiting()) << "tried again after a back-off";
    // The approved logos the modules served again wait in line behind it.
    for (int i = 0; i < 3; ++i)
        EXPECT_NE(link.uploadRetry("icons/" + kTeams[i] + ".png"), nullptr) << kTeams[i].toStdString();
    QFile failedLog(QDir(app->folders().FolderPath(416)).filePath(identity + QStringLiteral("_2_1.log")));
    ASSERT_TRUE(failedLog.open(QIODevice::ReadOnly));
    // Every failure is in the match's debug log: the logo fetches of the
    // match load, and the upload attempts (one per back-off, not one per file).
    const QByteArray failures = failedLog.readAll();
    for (const QString& team : kTeams)
        EXPECT_TRUE(failures.contains("Scoring server fetch of icons/" + team.toLatin1() + ".png failed"))
            << team.toStdString();
    EXPECT_TRUE(failures.contains("Scoring server upload of ")) << "no upload attempt logged";
}

} // namespace
