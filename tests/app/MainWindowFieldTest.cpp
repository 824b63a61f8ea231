// The real main window (offscreen) on a simulated field in private network
// namespaces: four robots found by discovery and connected, a whole match
// with the pause, the tele-operated period and the end game, and the match
// log rows; then Stop Match and Load On Deck; a module with another password
// and one held by another station, taken by Force. The window's clock is a
// fake one the test moves tick by tick; the robots answer over the bridge.
#include "fcs/app/NxtInformation.h"
#include "fcs/display/PictureBox.h"
#include "fcs/joystick/JoystickMgr.h"
#include "tests/support/FieldWindow.h"
#include "tests/support/VirtualJoystickRig.h"
#include "tests/support/WhenModal.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>
#include <array>
#include <functional>
#include <map>
#include <memory>

namespace {

const QString kPassword = FieldWindow::kPassword;
// Each robot its own batteries, so that a value in the wrong row or column shows.
constexpr std::array<int, 4> kBrickMv = {8200, 8050, 7900, 8350};
const std::array<QString, 4> kModuleVolts = {QStringLiteral("12.150"), QStringLiteral("11.850"),
                                             QStringLiteral("12.450"), QStringLiteral("11.550")};
// A station that is not on the field: only its address is ever named.
const QString kOtherStation = QStringLiteral("10.77.0.200");

// The match log's columns, by their place in the header.
enum Column {
    kMatch = 0, kStatusColumn = 4, kTeam = 5, kPosition = 6, kJoystickSent = 7, kJoystickLost = 8,
    kNxtVoltStart = 11, kNxtVoltEnd = 12, kRobotVoltStart = 13, kRobotVoltEnd = 14, kTeleopName = 15,
    kInitialProgram = 16, kNxtVoltMin = 22, kNxtVoltMax = 23, kColumnCount = 24
};

QString teleopProgram(int i) { return QStringLiteral("Drive%1").arg(i + 1); }
QString autonomousProgram(int i) { return QStringLiteral("Auto%1").arg(i + 1); }
QString brickVolts(int i) { return QString::number(kBrickMv[static_cast<size_t>(i)] / 1000.0, 'f', 3) + 'V'; }
QString moduleVolts(int i) { return kModuleVolts[static_cast<size_t>(i)] + 'V'; }

// The cells of one CSV line: quoted cells with doubled quotes, or bare numbers.
QStringList csvCells(const QString& line)
{
    QStringList cells;
    QString cell;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (quoted) {
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                cell += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                cell += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            cells << cell;
            cell.clear();
        } else {
            cell += c;
        }
    }
    cells << cell;
    return cells;
}

// The cells of every row of the HTML log, unescaped.
QList<QStringList> htmlRows(const QString& html)
{
    static const QRegularExpression row(QStringLiteral("<tr>(.*?)</tr>"));
    static const QRegularExpression cell(QStringLiteral("<td>(.*?)</td>"));
    QList<QStringList> rows;
    for (auto r = row.globalMatch(html); r.hasNext();) {
        QStringList cells;
        const QString inner = r.next().captured(1);
        for (auto c = cell.globalMatch(inner); c.hasNext();) {
            QString value = c.next().captured(1);
            value.replace("&quot;", "\"").replace("&lt;", "<").replace("&gt;", ">").replace("&amp;", "&");
            cells << value;
        }
        rows << cells;
    }
    return rows;
}

// Whether the robot's simulator ever had a control connection or a command.
bool everReached(const QString& wireLog)
{
    const FieldWire::Wire wire = FieldWire::Read(wireLog);
    return wire.connections > 0 || !wire.commands.empty();
}

struct WireMessage {
    bool teleop;
    bool stop;
    QByteArray sticks;
};

// The control messages a robot received, from its simulator's wire log.
std::vector<WireMessage> controlMessages(const QString& wireLog)
{
    std::vector<WireMessage> out;
    for (const QByteArray& c : FieldWire::Read(wireLog).commands)
        if (FieldWire::IsControl(c))
            out.push_back({c[5] == 1, c[6] == 1, c.mid(7, 14)});
    return out;
}

// The end of a wire log, for failure messages.
QString lastLines(const QString& wireLog, int count = 12)
{
    QFile file(wireLog);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QStringList lines = QString::fromLatin1(file.readAll()).split("\r\n", Qt::SkipEmptyParts);
    return lines.mid(std::max<qsizetype>(0, lines.size() - count)).join('\n');
}

class MainWindowField : public FieldWindow {
protected:
    void SetUp() override
    {
        Field shape;
        shape.robotArguments = &MainWindowField::robotArguments;
        Options options = FieldOptions();
        options.matches = kOneMatch + "2,1001,1002,1003,1004\r\n3,1004,1003,1002,1001\r\n";
        options.preferences = [](Preferences& prefs) {
            prefs.autonomousTimeLimit = 2;
            prefs.teleopTimeLimit = 3;
            prefs.warnEndOfMatchLimit = 1;
        };
        options.matchSettings = Periods(2, 3, 1);
        ASSERT_NO_FATAL_FAILURE(OpenFieldWindow(shape, options));
    }

    // Robot i of the match: team 1001 + i, the field password, its own programs and batteries.
    static QStringList robotArguments(int i)
    {
        return {"--name", QStringLiteral("NXT%1").arg(1001 + i), "--password", kPassword,
                "--teleop-program", teleopProgram(i), "--program", autonomousProgram(i),
                "--running", autonomousProgram(i), "--battery", QString::number(kBrickMv[static_cast<size_t>(i)]),
                "--module-battery", kModuleVolts[static_cast<size_t>(i)]};
    }

    bool allConnected() { return FieldTicks::AllConnected(*window); }
    // Every position good: found, linked, inspected, its programs and batteries read. (The
    // summary alone says good while a position is still being inspected, which counts as none.)
    bool allGood()
    {
        for (int t = 0; t < 4; ++t)
            if (window->matchClock().cachedLevel(t) != 3)
                return false;
        return window->matchClock().TeamStatusSummary() == 3;
    }
    QString statusText(int t) const { return qobject_cast<QLabel*>(window->control(177 + t))->text(); }
    QString connectCaption(int t) const { return qobject_cast<QPushButton*>(window->control(117 + t))->text(); }
    MatchPhase phase() { return window->matchClock().phase(); }
    int played(const QString& cue) const { return static_cast<int>(sound.played.filter(cue).size()); }
    QString htmlText() const
    {
        QFile file(temp.dir.filePath("documents/Tervana FCS/MatchLog/JRVMatch.html"));
        return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QString();
    }

    // Gone after the program, which the fixture's TearDown ends: the sticks
    // outlive the program's joystick manager.
    VirtualJoystickRig rig;
};

TEST_F(MainWindowField, WholeMatchWithPauseAndEndGameWritesFourRows)
{
    // Eight drivers with a virtual stick each, in order.
    ASSERT_TRUE(rig.ok());
    for (int d = 0; d < 8; ++d)
        ASSERT_GE(rig.plug(), 0) << SDL_GetError();
    CJoystickMgr* joysticks = app->joystickManager();
    ASSERT_NE(joysticks, nullptr);
    joysticks->Enumerate();
    ASSERT_EQ(joysticks->GetCount(), 8);
    for (int d = 0; d < 8; ++d)
        joysticks->SetMappedJoystick(d, d);
    window->RefreshJoystickIcons();
    for (int d = 0; d < 8; ++d)
        EXPECT_FALSE(window->joystickIcon(d)->isHidden()) << d;

    ASSERT_TRUE(tickUntil([this] { return allConnected(); })) << "robots not all connected";
    ASSERT_TRUE(tickUntil([this] { return allGood(); }, 600))
        << "status summary " << window->matchClock().TeamStatusSummary();
    // Blue 2's first driver pushes the stick forward the whole match.
    rig.axisRaw(6, 0, (50 + 127) * 257);

    press(112);
    EXPECT_TRUE(prompt.asked.filter("No Teams").isEmpty()) << "every status was good: no question";
    ASSERT_TRUE(tickUntil([this] { return phase() == MatchPhase::Waiting; }, 400));
    // Every robot was stopped at the end of the period: the last message says stop.
    for (int i = 0; i < 4; ++i) {
        const auto messages = controlMessages(field->wireLogPath(i));
        ASSERT_FALSE(messages.empty()) << i;
        for (const WireMessage& m : messages) {
            EXPECT_FALSE(m.teleop) << "autonomous: mode byte 0";
            EXPECT_EQ(m.sticks, QByteArray::fromHex("000000000000ff000000000000ff")) << "neutral sticks";
        }
        EXPECT_TRUE(messages.back().stop) << i;
    }
    EXPECT_EQ(qobject_cast<QPushButton*>(window->control(112))->text(), "Continue");

    // The pause: the operator continues once every robot runs its tele-operated program.
    ASSERT_TRUE(tickUntil([this] { return allOnTeleopProgram(); }, 300)) << "robots not switched to their tele-operated program";
    EXPECT_EQ(phase(), MatchPhase::Waiting);
    const size_t autonomousMessages = controlMessages(field->wireLogPath(0)).size();
    press(112);
    ASSERT_TRUE(tickUntil([this] { return phase() == MatchPhase::TeleopRunning; }, 400));
    ASSERT_TRUE(tickUntil([this] { return phase() == MatchPhase::Idle; }, 600));
    EXPECT_EQ(played("WARNEOM"), 1) << sound.played.join('|').toStdString();
    for (int i = 0; i < 4; ++i) {
        const auto messages = controlMessages(field->wireLogPath(i));
        ASSERT_GT(messages.size(), autonomousMessages) << i;
        EXPECT_TRUE(messages.back().stop) << i << "\n" << lastLines(field->wireLogPath(i)).toStdString();
        int teleop = 0;
        for (const WireMessage& m : messages)
            teleop += m.teleop ? 1 : 0;
        EXPECT_GT(teleop, 30) << i << ": three seconds of tele-operated ticks";
        // Only tele-operated messages carry the sticks.
        bool pushed = false;
        for (const WireMessage& m : messages)
            if (m.teleop && !m.stop && quint8(m.sticks[0]) == (i == 3 ? 50 : 0))
                pushed = true;
        EXPECT_TRUE(pushed) << i;
    }

    // The rows come once the final module readings are in.
    ASSERT_TRUE(tickUntil([this] { return csvRows().size() == 4; }, 600)) << csvRows().join('\n').toStdString();
    const QStringList rows = csvRows();
    const QList<QStringList> html = htmlRows(htmlText());
    ASSERT_EQ(html.size(), 4) << "one row per position";
    for (int r = 0; r < 4; ++r)
        EXPECT_EQ(html[r], csvCells(rows[r])) << "the report page shows what the CSV holds, row " << r;
    const QStringList positions = {"Red Team 1", "Red Team 2", "Blue Team 1", "Blue Team 2"};
    for (int i = 0; i < 4; ++i) {
        const QString team = QString::number(1001 + i);
        SCOPED_TRACE(team.toStdString());
        QStringList row;
        for (const QString& line : rows)
            if (csvCells(line).value(kTeam) == team)
                row = csvCells(line);
        ASSERT_EQ(row.size(), kColumnCount) << rows.join('\n').toStdString();
        EXPECT_EQ(row[kMatch], "1");
        EXPECT_EQ(row[kStatusColumn], "Played");
        EXPECT_EQ(row[kPosition], positions[i]);
        // The brick's battery as its own robot reported it, at the start and at the end.
        EXPECT_EQ(row[kNxtVoltStart], brickVolts(i));
        EXPECT_EQ(row[kNxtVoltEnd], brickVolts(i));
        // The robot battery its module measured.
        EXPECT_EQ(row[kRobotVoltStart], moduleVolts(i));
        EXPECT_EQ(row[kRobotVoltEnd], moduleVolts(i));
        // The lowest and highest brick battery its module saw: the brick's one level.
        EXPECT_EQ(row[kNxtVoltMin], brickVolts(i));
        EXPECT_EQ(row[kNxtVoltMax], brickVolts(i));
        EXPECT_EQ(row[kTeleopName], teleopProgram(i));
        EXPECT_EQ(row[kInitialProgram], autonomousProgram(i));
        // The messages sent are the messages the robot received, and its module counted every one.
        const QString received = QString::number(controlMessages(field->wireLogPath(i)).size());
        EXPECT_EQ(row[kJoystickSent], received);
        EXPECT_EQ(row[kJoystickLost], "0");
    }
}

TEST_F(MainWindowField, FindsAllFourAndShowsTheirBatteriesAndPrograms)
{
    ASSERT_TRUE(tickUntil([this] { return allConnected(); })) << "robots not all connected";
    ASSERT_TRUE(tickUntil([this] { return allGood(); }, 600))
        << "status summary " << window->matchClock().TeamStatusSummary();
    for (int t = 0; t < 4; ++t) {
        SCOPED_TRACE(t);
        EXPECT_EQ(window->teamEntry(t).moduleAddress, NetnsField::robotAddress(t)) << "found by team number";
        // The position's status: the brick's and the robot's battery.
        EXPECT_TRUE(statusText(t).contains("NXT: " + brickVolts(t))) << statusText(t).toStdString();
        EXPECT_TRUE(statusText(t).contains("Batt: " + moduleVolts(t))) << statusText(t).toStdString();
        EXPECT_EQ(connectCaption(t), "Disconnect");

        // Details: the batteries and the programs.
        ASSERT_TRUE(window->control(129 + t)->isEnabled());
        // It opens beside the window, which stays usable.
        std::map<int, QString> shown;
        press(129 + t);
        auto* details = window->findChild<CNXTInformation*>();
        ASSERT_NE(details, nullptr);
        for (int id : {211, 218, 202, 219, 220, 221})
            shown[id] = details->text(id);
        details->reject();
        delete details;
        EXPECT_EQ(shown[211], QString::number(1001 + t)) << "NXT Name";
        EXPECT_EQ(shown[218], NetnsField::robotAddress(t)) << "IP Address";
        EXPECT_EQ(shown[202], moduleVolts(t)) << "Robot Battery Voltage";
        EXPECT_EQ(shown[219], brickVolts(t)) << "NXT Battery Voltage";
        EXPECT_EQ(shown[220], teleopProgram(t)) << "Teleop Program Name";
        EXPECT_EQ(shown[221], autonomousProgram(t)) << "Current Running Program";
    }
}

TEST_F(MainWindowField, WrongPasswordNeverLinksAndAHeldModuleIsTakenByForce)
{
    // Two modules that refuse this station, restarted before the window looks for them.
    struct Refusal {
        const char* name;
        int position;
        QStringList arguments;
        QString status;
        QString caption;
    };
    const std::vector<Refusal> refusals = {
        {"another password", 1, {"--password", "field#2"}, "Invalid Password", "Connect"},
        {"held by another station", 2, {"--held-by", kOtherStation, "--status", "E:" + kOtherStation},
         "Exclusive use already held by " + kOtherStation, "Force"},
    };
    for (const Refusal& r : refusals)
        ASSERT_TRUE(field->StartRobot(r.position, robotArguments(r.position) + r.arguments))
            << r.name << ": " << field->error().toStdString();
    // The module with the other password is never linked, whatever happens later.
    auto wrongPasswordLinked = std::make_shared<bool>(false);
    afterTick = [this, wrongPasswordLinked] {
        const TeamEntry& red2 = window->teamEntry(1);
        *wrongPasswordLinked = *wrongPasswordLinked || red2.connected || red2.everConnected;
    };

    const auto refused = [&] {
        for (const Refusal& r : refusals)
            if (statusText(r.position) != r.status || connectCaption(r.position) != r.caption)
                return false;
        return window->teamEntry(0).connected && window->teamEntry(3).connected;
    };
    ASSERT_TRUE(tickUntil(refused, 600)) << statusText(1).toStdString() << " | " << statusText(2).toStdString()
                                         << " | " << connectCaption(2).toStdString();
    // Past the next automatic attempt (every five seconds): still refused, still alone.
    for (int i = 0; i < 200; ++i)
        tick();
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(statusText(r.position), r.status);
        EXPECT_EQ(connectCaption(r.position), r.caption);
        EXPECT_FALSE(window->teamEntry(r.position).everConnected);
        EXPECT_FALSE(everReached(field->wireLogPath(r.position)))
            << lastLines(field->wireLogPath(r.position)).toStdString();
    }
    EXPECT_TRUE(prompt.asked.isEmpty()) << "nothing asked before the operator presses Force";

    // Force, and OK to the question: the module is taken from the other station.
    prompt.answers.push_back(Prompt::Answer::Ok);
    press(117 + 2);
    ASSERT_EQ(prompt.asked.size(), 1);
    EXPECT_EQ(prompt.asked[0], "Disconnect 1003 from " + kOtherStation + " ?");
    ASSERT_TRUE(tickUntil([this] {
        const TeamEntry& blue1 = window->teamEntry(2);
        return blue1.everConnected && blue1.isSocketOpen() && statusText(2).contains("Batt: " + moduleVolts(2));
    }, 600)) << statusText(2).toStdString();
    EXPECT_EQ(connectCaption(2), "Disconnect");
    EXPECT_TRUE(everReached(field->wireLogPath(2)));

    // A match, started after Yes to starting without Red 2's robot: the
    // forced robot receives its control messages, the other one nothing.
    prompt.answers.push_back(Prompt::Answer::Yes);
    press(112);
    ASSERT_EQ(prompt.asked.size(), 2);
    EXPECT_TRUE(prompt.asked[1].contains("Red Team 2")) << prompt.asked[1].toStdString();
    ASSERT_TRUE(tickUntil([this] { return phase() == MatchPhase::Waiting; }, 400));
    const auto forced = controlMessages(field->wireLogPath(2));
    ASSERT_FALSE(forced.empty()) << lastLines(field->wireLogPath(2)).toStdString();
    for (const WireMessage& m : forced)
        EXPECT_FALSE(m.teleop);
    EXPECT_TRUE(forced.back().stop);
    press(160);
    // (The match's module readings replace the refusal text with the module's own
    // last error; the position stays unlinked all the same.)
    EXPECT_FALSE(window->teamEntry(1).connected);
    EXPECT_FALSE(*wrongPasswordLinked);
    EXPECT_FALSE(everReached(field->wireLogPath(1))) << lastLines(field->wireLogPath(1)).toStdString();
    EXPECT_EQ(prompt.asked.size(), 2) << prompt.asked.join('|').toStdString();
}

TEST_F(MainWindowField, StopMatchHaltsAndLoadOnDeckSkipsAnUnplayedMatch)
{
    ASSERT_TRUE(tickUntil([this] { return allConnected(); })) << "robots not all connected";
    ASSERT_TRUE(tickUntil([this] { return allGood(); }, 600));
    press(112);
    ASSERT_TRUE(tickUntil([this] { return phase() == MatchPhase::AutonomousRunning; }, 100));
    for (int i = 0; i < 10; ++i)
        tick();
    press(160);
    EXPECT_EQ(phase(), MatchPhase::Idle);
    ASSERT_TRUE(tickUntil([this] { return csvRows().size() == 4; }, 600));
    for (const QString& row : csvRows())
        EXPECT_TRUE(row.contains("\"Halted\"")) << row.toStdString();

    press(189); // match 1 was halted: no skipped rows
    EXPECT_EQ(csvRows().size(), 4);
    press(189); // match 2 was never played
    const QStringList rows = csvRows();
    ASSERT_EQ(rows.size(), 8);
    for (int i = 4; i < 8; ++i) {
        EXPECT_TRUE(rows[i].startsWith("\"2\",")) << rows[i].toStdString();
        EXPECT_TRUE(rows[i].contains("\"Match Skipped\"")) << rows[i].toStdString();
    }
}

} // namespace
