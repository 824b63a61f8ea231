#include "fcs/link/NxtDiscovery.h"
#include "tests/link/SimRobot.h"
#include "tests/support/NetnsField.h"
#include "tests/support/RecordingLog.h"

#include <QFile>
#include <gtest/gtest.h>

// Discovery on a simulated field: the test process is the field PC in a
// network namespace of its own, four simulated robots in theirs, all joined
// by a bridge on 10.77.0.0/24. Broadcasts never leave it.
namespace {

struct FieldRobot {
    const char* name;
    const char* status;
    int state;
    const char* detail;
};

const FieldRobot kRobots[] = {
    {"NXT1001", "A", 1, ""},
    {"JRV1002", "E:10.77.0.99", 2, "10.77.0.99"},
    {"NXT1003", "U:10.77.0.1", 4, "10.77.0.1"}, // held by this PC's own address
    {"NXT1004", "OL", 6, "L"},
};

class DiscoveryField : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString why;
        if (!NetnsField::Available(why))
            GTEST_SKIP() << why.toStdString();
        field = std::make_unique<NetnsField>(4);
        ASSERT_TRUE(field->ok()) << field->error().toStdString();
    }

    std::unique_ptr<NetnsField> field;
    RecordingLog log;
};

TEST_F(DiscoveryField, FourAnnouncingRobotsAreListed)
{
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(field->StartRobot(i, {"--name", kRobots[i].name, "--status", kRobots[i].status}))
            << field->error().toStdString();
    // Default options: the PC's interfaces (the bridge only) and the broadcast.
    CNXTDiscovery discovery(log);
    ASSERT_EQ(discovery.GetListenerCount(), 1);
    EXPECT_EQ(discovery.GetListenerAddress(0), NetnsField::pcAddress());
    ASSERT_TRUE(pumpUntil([&] { return discovery.GetListenerPort(0) != 0; }, 2000));
    EXPECT_EQ(discovery.GetListenerPort(0), 30303);

    // Unprompted announcements come every second.
    ASSERT_TRUE(pumpUntil([&] { return discovery.GetEntryCount() == 4; }, 5000))
        << discovery.GetEntryCount() << " modules heard";
    for (int i = 0; i < 4; ++i) {
        const int index = discovery.FindByName(QString::number(1001 + i));
        ASSERT_GE(index, 0) << kRobots[i].name;
        const CNXTEntry* entry = discovery.GetEntry(index);
        EXPECT_EQ(entry->name, QString::fromLatin1(kRobots[i].name));
        EXPECT_EQ(entry->address, NetnsField::robotAddress(i)) << kRobots[i].name;
        EXPECT_EQ(entry->localAddress, NetnsField::pcAddress()) << kRobots[i].name;
        EXPECT_EQ(entry->state, kRobots[i].state) << kRobots[i].name;
        EXPECT_EQ(entry->detail, QString::fromLatin1(kRobots[i].detail)) << kRobots[i].name;
        EXPECT_EQ(entry->teamNumber, 1001 + i);
    }
    EXPECT_EQ(discovery.FindByName(QStringLiteral("NXT1001")), discovery.FindByName(QStringLiteral("1001")));
    EXPECT_EQ(discovery.FindByName(QStringLiteral("1005")), -1);
    EXPECT_TRUE(log.lines.filter(QStringLiteral("[FROZEN]")).size() >= 1);
}

TEST_F(DiscoveryField, BroadcastRequestIsAnswered)
{
    // Unprompted announcements go to an address nobody has: what is heard
    // answers the request.
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(field->StartRobot(i, {"--name", kRobots[i].name, "--announce-to", "10.77.0.250"}))
            << field->error().toStdString();
    CNXTDiscovery discovery(log);
    ASSERT_TRUE(pumpUntil([&] { return discovery.GetListenerPort(0) != 0; }, 2000));
    pumpFor(300);
    EXPECT_EQ(discovery.GetEntryCount(), 0);
    discovery.Broadcast();
    ASSERT_TRUE(pumpUntil([&] { return discovery.GetEntryCount() == 2; }, 3000));
    for (int i = 0; i < 2; ++i) {
        QFile wireLog(field->wireLogPath(i));
        ASSERT_TRUE(wireLog.open(QIODevice::ReadOnly));
        EXPECT_TRUE(wireLog.readAll().contains("discovery request from 10.77.0.1:30303")) << i;
    }
    // The PC's own request was heard by its listener too, and not listed.
    EXPECT_EQ(discovery.GetEntryCount(), 2);
}

TEST_F(DiscoveryField, RobotBehindADownLinkIsNotHeard)
{
    ASSERT_TRUE(field->StartRobot(0, {"--name", "NXT2001", "--announce-interval", "200"}));
    ASSERT_TRUE(field->SetLinkUp(0, false)) << field->ipError().toStdString();
    CNXTDiscovery discovery(log);
    pumpFor(600);
    EXPECT_EQ(discovery.GetEntryCount(), 0);
    ASSERT_TRUE(field->SetLinkUp(0, true)) << field->ipError().toStdString();
    EXPECT_TRUE(pumpUntil([&] { return discovery.GetEntryCount() == 1; }, 3000));
    field->KillRobot(0);
    EXPECT_FALSE(field->IsRunning(0));
}

}
