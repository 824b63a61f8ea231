// Two modules announcing one brick name on a simulated field in private
// network namespaces, with the real main window (offscreen): the field
// password reaches neither until only one remains or the operator picks one
// with Choose. Robot 4 is the twin: Red 1's name, another hardware address.
#include "fcs/app/SelectTeam.h"
#include "fcs/controls/ListBoxST.h"
#include "fcs/link/TeamList.h"
#include "tests/support/FieldWindow.h"
#include "tests/support/WhenModal.h"

#include <gtest/gtest.h>

namespace {

constexpr int kRed1 = 0;
constexpr int kTwin = 4;
const QString kPassword = FieldWindow::kPassword;

QStringList robotArguments(int i)
{
    const int team = 1001 + (i == kTwin ? kRed1 : i);
    QStringList arguments{"--name", QStringLiteral("NXT%1").arg(team), "--password", kPassword,
                          "--teleop-program", "Drive", "--program", "Auto", "--running", "Auto"};
    if (i == kTwin)
        arguments << "--mac" << "00:16:53:AA:BB:05";
    return arguments;
}

using FieldWire::ReadFile;

class NameClashField : public FieldWindow {
protected:
    // Robot 4, the twin, is started by the cases that want it.
    void SetUp() override
    {
        Field shape;
        shape.robots = 5;
        shape.started = 4;
        shape.robotArguments = robotArguments;
        ASSERT_NO_FATAL_FAILURE(OpenFieldWindow(shape));
    }

    // Fake time in long steps, with real time between them for the modules to
    // answer discovery's requests: a module that went quiet ages out.
    bool slowTickUntil(const std::function<bool()>& done, int limitMs = 30000)
    {
        QElapsedTimer t;
        t.start();
        while (!done() && t.elapsed() < limitMs) {
            tickBy(500);
            waitFor([] { return false; }, 20);
        }
        return done();
    }
    // Whether discovery has heard both modules that carry Red 1's name.
    bool bothHeard()
    {
        QStringList addresses;
        for (int i = 0; i < app->nxtDiscovery()->GetEntryCount(); ++i)
            if (app->nxtDiscovery()->GetEntryName(i) == QLatin1String("NXT1001"))
                addresses << app->nxtDiscovery()->GetEntryAddress(i);
        addresses.removeDuplicates();
        return addresses.size() == 2;
    }
    // Exclusive-use requests, the only way the field password leaves the PC.
    int passwordsTo(int robot) { return static_cast<int>(ReadFile(field->wireLogPath(robot)).count("exclusive use asked by")); }
    QString status(int t) { return window->matchClock().cachedText(t); }
    TeamEntry& red1() { return window->teamEntry(kRed1); }
    QString debugLog()
    {
        app->debugLog().Flush();
        return QString::fromLatin1(ReadFile(app->debugLog().filePath()));
    }
    QString clashText() const
    {
        return QStringLiteral("1001 is announced from %1 and %2.  Use Choose button.")
            .arg(NetnsField::robotAddress(kRed1), NetnsField::robotAddress(kTwin));
    }
    bool othersLinked()
    {
        for (int t = 1; t < 4; ++t)
            if (!window->teamEntry(t).connected || !window->teamEntry(t).isSocketOpen())
                return false;
        return true;
    }
    void chooseTwin()
    {
        int twinIndex = -1;
        for (int i = 0; i < app->nxtDiscovery()->GetEntryCount(); ++i)
            if (app->nxtDiscovery()->GetEntryAddress(i) == NetnsField::robotAddress(kTwin))
                twinIndex = i;
        ASSERT_GE(twinIndex, 0);
        whenModal<CSelectTeam>([twinIndex](CSelectTeam& dialog) {
            CListBoxST* list = dialog.list();
            for (int row = 0; row < list->count(); ++row)
                if ((list->item(row)->data(Qt::UserRole).toInt() & TeamList::kIndexMask) == twinIndex)
                    list->setCurrentRow(row);
            dialog.accept();
        });
        window->ChooseModule(kRed1);
    }

};

TEST_F(NameClashField, TwoModulesOneNameGetNoPasswordUntilOneRemains)
{
    ASSERT_TRUE(field->StartRobot(kTwin, robotArguments(kTwin))) << field->error().toStdString();
    ASSERT_TRUE(waitFor([this] { return bothHeard(); }, 5000)) << "discovery heard both modules named NXT1001";

    ASSERT_TRUE(tickUntil([this] { return status(kRed1) == clashText() && othersLinked(); }))
        << "Red 1: " << status(kRed1).toStdString();
    for (int i = 0; i < 150; ++i)
        tick();
    EXPECT_FALSE(red1().connected);
    EXPECT_EQ(status(kRed1), clashText());
    EXPECT_EQ(passwordsTo(kRed1), 0);
    EXPECT_EQ(passwordsTo(kTwin), 0);
    const QString log = debugLog();
    const QStringList named = log.split(QLatin1Char('\n')).filter(QStringLiteral("Name NXT1001 announced from"));
    ASSERT_FALSE(named.isEmpty()) << "both addresses in the debug log";
    EXPECT_TRUE(named[0].contains(NetnsField::robotAddress(kRed1)) && named[0].contains(NetnsField::robotAddress(kTwin)))
        << named[0].toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("1001 is announced from %1 and %2: no password is sent")
                                 .arg(NetnsField::robotAddress(kRed1), NetnsField::robotAddress(kTwin))));

    // The twin is switched off: once it has missed discovery's requests, Red 1 is the only one.
    field->KillRobot(kTwin);
    ASSERT_TRUE(slowTickUntil([this] { return red1().connected && red1().isSocketOpen(); }))
        << "Red 1: " << status(kRed1).toStdString();
    EXPECT_EQ(red1().moduleAddress, NetnsField::robotAddress(kRed1));
    EXPECT_GE(passwordsTo(kRed1), 1);
    EXPECT_EQ(passwordsTo(kTwin), 0);
    EXPECT_TRUE(debugLog().contains(
        QStringLiteral("1001 is announced from %1 alone again").arg(NetnsField::robotAddress(kRed1))));
}

TEST_F(NameClashField, ATwinAppearingEndsALinkFoundByNameAndChooseDecides)
{
    ASSERT_TRUE(tickUntil([this] { return FieldTicks::AllConnected(*window) && red1().isSocketOpen(); }))
        << "Red 1: " << status(kRed1).toStdString();
    const int toRed1 = passwordsTo(kRed1);
    ASSERT_GE(toRed1, 1);

    ASSERT_TRUE(field->StartRobot(kTwin, robotArguments(kTwin))) << field->error().toStdString();
    ASSERT_TRUE(tickUntil([this] { return status(kRed1) == clashText(); }))
        << "Red 1: " << status(kRed1).toStdString();
    EXPECT_FALSE(red1().connected) << "between matches the link found by name ends";
    EXPECT_TRUE(debugLog().contains(QStringLiteral("Link to %1 ended: 1001 is also announced from %2")
                                        .arg(NetnsField::robotAddress(kRed1), NetnsField::robotAddress(kTwin))));
    for (int i = 0; i < 150; ++i)
        tick();
    EXPECT_EQ(passwordsTo(kRed1), toRed1) << "no password while both announce";
    EXPECT_EQ(passwordsTo(kTwin), 0);
    EXPECT_TRUE(othersLinked());

    // The operator picks the twin: it alone is linked, and keeps being, with the other shown.
    ASSERT_NO_FATAL_FAILURE(chooseTwin());
    ASSERT_TRUE(tickUntil([this] { return red1().connected && red1().isSocketOpen(); }))
        << "Red 1: " << status(kRed1).toStdString();
    EXPECT_EQ(red1().moduleAddress, NetnsField::robotAddress(kTwin));
    ASSERT_TRUE(tickUntil([this] {
        return status(kRed1).startsWith(QStringLiteral("Also announced from %1").arg(NetnsField::robotAddress(kRed1)));
    })) << "Red 1: " << status(kRed1).toStdString();
    for (int i = 0; i < 150; ++i)
        tick();
    EXPECT_TRUE(red1().connected);
    EXPECT_EQ(red1().moduleAddress, NetnsField::robotAddress(kTwin));
    EXPECT_GE(passwordsTo(kTwin), 1);
    EXPECT_EQ(passwordsTo(kRed1), toRed1);
}

// A twin that appears while the match waits between its periods: Red 1's
// robot is being played over its link, so the link stays to the match's end,
// the status says so, and the twin gets nothing; once the match is over the
// position waits for the operator.
TEST_F(NameClashField, ATwinAppearingMidMatchLeavesTheLinkUntilTheMatchIsOver)
{
    app->prefs().autonomousTimeLimit = 1;
    app->prefs().teleopTimeLimit = 3;
    MatchSettings settings = window->matchClock().settings();
    settings.autonomousSeconds = 1;
    settings.teleopSeconds = 3;
    settings.warningSeconds = 1;
    settings.pauseBetweenPeriods = true;
    window->matchClock().setSettings(settings);
    ASSERT_TRUE(tickUntil([this] { return FieldTicks::AllConnected(*window) && window->matchClock().TeamStatusSummary() == 3; }))
        << "Red 1: " << status(kRed1).toStdString();
    const int toRed1 = passwordsTo(kRed1);
    press(112);
    ASSERT_TRUE(tickUntil([this] { return window->matchClock().phase() == MatchPhase::Waiting; }, 400));

    ASSERT_TRUE(field->StartRobot(kTwin, robotArguments(kTwin))) << field->error().toStdString();
    const QString also = QStringLiteral("Also announced from %1").arg(NetnsField::robotAddress(kTwin));
    ASSERT_TRUE(tickUntil([&] { return status(kRed1).startsWith(also); }))
        << "Red 1: " << status(kRed1).toStdString();
    EXPECT_TRUE(red1().connected);
    EXPECT_EQ(red1().moduleAddress, NetnsField::robotAddress(kRed1));
    EXPECT_TRUE(debugLog().contains(QStringLiteral("Keeping the link to %1 until the match is over")
                                        .arg(NetnsField::robotAddress(kRed1))));

    press(112);
    ASSERT_TRUE(tickUntil([this] { return window->matchClock().phase() == MatchPhase::TeleopRunning; }, 400));
    const qint32 sentBefore = red1().messagesSent;
    ASSERT_TRUE(tickUntil([this] {
        const MatchPhase phase = window->matchClock().phase();
        return phase == MatchPhase::MatchOver || phase == MatchPhase::Idle;
    }, 400)) << "phase " << static_cast<int>(window->matchClock().phase());
    EXPECT_GT(red1().messagesSent - sentBefore, 50) << "Red 1 driven through tele-op";
    // Over: the position waits, and nothing went to the twin.
    ASSERT_TRUE(tickUntil([this] { return status(kRed1) == clashText(); }, 600)) << "Red 1: " << status(kRed1).toStdString();
    EXPECT_FALSE(red1().connected);
    for (int i = 0; i < 60; ++i)
        tick();
    EXPECT_EQ(passwordsTo(kTwin), 0);
    EXPECT_EQ(passwordsTo(kRed1), toRed1);
}

} // namespace
