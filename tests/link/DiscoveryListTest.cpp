/*
 * Tests the module list of CNXTDiscovery without sockets: entries are handed to MergeEntry the way
 * the parser would make them. The tests cover when a heard entry adds a row, replaces one or is
 * dropped, and how each Broadcast ages every row while a fresh announcement resets its age. They
 * check what FindByName and CandidateAddresses return for names, team numbers, duplicate names and
 * quiet or offline modules. They also check that DiscoveryFinder gives the same answers, reporting
 * an ambiguous name through its multiple flag.
 */
#include "fcs/app/DiscoveryFinder.h"
#include "fcs/link/NxtDiscovery.h"
#include "tests/link/SimRobot.h"
#include "tests/support/RecordingLog.h"

#include <gtest/gtest.h>

namespace {

// Builds an entry as the parser would, team number included. The default state 1 is a free module,
// 0 is offline and 6 is not responding.
std::unique_ptr<CNXTEntry> heard(const char* name, const char* mac, const char* address,
                                 const char* localAddress, int state = 1)
{
    auto entry = std::make_unique<CNXTEntry>();
    entry->name = QString::fromLatin1(name);
    entry->mac = QString::fromLatin1(mac);
    entry->address = QString::fromLatin1(address);
    entry->localAddress = QString::fromLatin1(localAddress);
    entry->teamNumber = AnnouncementParser::TeamNumberOf(entry->name);
    entry->state = state;
    return entry;
}

// Each test gets a fresh list with no listeners, so only MergeEntry fills it.
struct DiscoveryList : ::testing::Test {
    RecordingLog log;
    DiscoveryOptions noListeners()
    {
        DiscoveryOptions options;
        options.openListeners = false;
        return options;
    }
    // Declared after log because members are constructed in declaration order and the list keeps
    // writing to the log it is given.
    CNXTDiscovery discovery{log, noListeners()};
};

TEST_F(DiscoveryList, MergeAddsReplacesAndLogs)
{
    std::vector<std::pair<bool, int>> changes;
    // The receiver gets true and the new index for an added row, false and the index for a
    // replaced one.
    discovery.Register([&](bool added, int index) { changes.emplace_back(added, index); });

    discovery.MergeEntry(heard("NXT0042", "00:04:A3:12:34:56", "10.0.0.7", "10.0.0.2"));
    discovery.MergeEntry(heard("NXT0043", "00:04:A3:12:34:57", "10.0.0.8", "10.0.0.2", 6));
    auto frozen = heard("NXT0043", "00:04:A3:12:34:57", "10.0.0.8", "10.0.0.2", 6);
    frozen->nullInterface = true;
    // Same hardware address as index 1, so it replaces that row and reports (false, 1). The log
    // marks it "(NULL Iface)", and state 6 adds [FROZEN].
    discovery.MergeEntry(std::move(frozen));
    // A null entry is only logged as an error; the list and the receiver are untouched.
    discovery.MergeEntry(nullptr);
    ASSERT_EQ(discovery.GetEntryCount(), 2);
    EXPECT_TRUE(changes.empty()) << "list changes arrive as queued calls";
    // Notifications are queued, so they only arrive once the event loop runs.
    ASSERT_TRUE(pumpUntil([&] { return changes.size() == 3; }, 2000));
    EXPECT_EQ(changes, (std::vector<std::pair<bool, int>>{{true, 0}, {true, 1}, {false, 1}}));

    const QStringList expected = {
        "-1|Found NXT0042 (00:04:A3:12:34:56) at 10.0.0.7 10.0.0.2",
        "-1|Found NXT0043 (00:04:A3:12:34:57) at 10.0.0.8 10.0.0.2 [FROZEN]",
        "-1|Found NXT0043 (00:04:A3:12:34:57) at 10.0.0.8 10.0.0.2 (NULL Iface) [FROZEN]",
        "-1|****ERROR: Null Entry passed",
    };
    // Each log line starts with "-1|", and a replacement is logged as "Found" just like an
    // addition.
    EXPECT_EQ(log.lines, expected);

    // Passing null removes the receiver; later merges notify nobody.
    discovery.Register(nullptr);
    discovery.MergeEntry(heard("NXT0044", "m44", "10.0.0.9", "10.0.0.2"));
    pumpFor(50);
    EXPECT_EQ(changes.size(), 3u) << "no receiver after Register(none)";
}

TEST_F(DiscoveryList, SameModuleByMacOrByName)
{
    discovery.MergeEntry(heard("NXT1", "mac-1", "10.0.0.7", "10.0.0.2"));
    discovery.MergeEntry(heard("NXT2", "mac-2", "10.0.0.8", "10.0.0.2"));
    // Renamed brick, same module.
    discovery.MergeEntry(heard("NXT1b", "mac-1", "10.0.0.7", "10.0.0.2"));
    ASSERT_EQ(discovery.GetEntryCount(), 2);
    EXPECT_EQ(discovery.GetEntryName(0), QStringLiteral("NXT1b"));
    // Without a hardware address only the name tells modules apart.
    discovery.MergeEntry(heard("NXT3", "", "10.0.0.10", "10.0.0.2"));
    discovery.MergeEntry(heard("NXT4", "", "10.0.0.11", "10.0.0.2"));
    // With both addresses empty the name decides, so this replaces row 3 and its address becomes
    // 10.0.0.12.
    discovery.MergeEntry(heard("NXT4", "", "10.0.0.12", "10.0.0.2"));
    EXPECT_EQ(discovery.GetEntryCount(), 4);
    EXPECT_EQ(discovery.GetEntryAddress(3), QStringLiteral("10.0.0.12"));
}

TEST_F(DiscoveryList, TwoModulesWithOneBrickNameAreNeitherChosen)
{
    discovery.MergeEntry(heard("NXT2", "mac-2", "10.0.0.8", "10.0.0.2"));
    // The same name with a different hardware address is a second module: it gets its own row and
    // the clash is logged.
    discovery.MergeEntry(heard("NXT2", "mac-9", "10.0.0.9", "10.0.0.2"));
    ASSERT_EQ(discovery.GetEntryCount(), 2) << "the later announcement does not take the name over";
    EXPECT_EQ(discovery.GetEntryAddress(0), QStringLiteral("10.0.0.8"));
    EXPECT_EQ(discovery.GetEntryAddress(1), QStringLiteral("10.0.0.9"));
    EXPECT_TRUE(log.lines.contains(
        QStringLiteral("-1|Name NXT2 announced from 10.0.0.8 (mac-2) and 10.0.0.9 (mac-9)")));
    DiscoveryFinder finder(discovery);
    bool multiple = false;
    // FindByName reports the clash as -2, and the finder turns that into -1 with multiple set.
    EXPECT_EQ(finder.FindByName(QStringLiteral("NXT2"), multiple), -1);
    EXPECT_TRUE(multiple) << "the position says so; the password goes to neither";
    // Both keep announcing: still neither.
    for (int i = 0; i < 5; ++i) {
        discovery.Broadcast();
        discovery.MergeEntry(heard("NXT2", "mac-2", "10.0.0.8", "10.0.0.2"));
        discovery.MergeEntry(heard("NXT2", "mac-9", "10.0.0.9", "10.0.0.2"));
    }
    EXPECT_EQ(discovery.FindByName(QStringLiteral("NXT2")), -2);
    // One goes quiet (a replaced module): once it missed a few requests, the other is the robot.
    for (int i = 0; i <= CNXTDiscovery::kGoneAfterRequests; ++i) {
        EXPECT_EQ(discovery.FindByName(QStringLiteral("NXT2")), -2) << i;
        discovery.Broadcast();
        discovery.MergeEntry(heard("NXT2", "mac-9", "10.0.0.9", "10.0.0.2"));
    }
    EXPECT_EQ(discovery.FindByName(QStringLiteral("NXT2")), 1);
    EXPECT_EQ(finder.FindByName(QStringLiteral("NXT2"), multiple), 1);
    EXPECT_FALSE(multiple);
}

// The addresses a name is announced from, as a position shows them: each once,
// in address order, the quiet ones only when no other is heard.
TEST_F(DiscoveryList, CandidateAddressesOfAName)
{
    // A separate list of its own, independent of the fixture's.
    CNXTDiscovery discovery(log, noListeners());
    DiscoveryFinder finder(discovery);
    discovery.MergeEntry(heard("NXT7", "mac-a", "10.0.0.100", "10.0.0.2"));
    discovery.MergeEntry(heard("NXT7", "mac-b", "10.0.0.9", "10.0.0.2"));
    discovery.MergeEntry(heard("JRV7", "mac-c", "10.0.0.20", "10.0.0.2"));
    discovery.MergeEntry(heard("NXT8", "mac-d", "10.0.0.30", "10.0.0.2"));
    discovery.MergeEntry(heard("NXT9", "mac-e", "10.0.0.40", "10.0.0.2", 0));
    struct Case {
        const char* name;
        QStringList addresses;
    };
    const Case cases[] = {
        {"NXT7", {"10.0.0.9", "10.0.0.20", "10.0.0.100"}}, // the number too, numerically ordered
        {"7", {"10.0.0.9", "10.0.0.20", "10.0.0.100"}},
        {"8", {"10.0.0.30"}},
        {"9", {}}, // offline
        {"", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(discovery.CandidateAddresses(QString::fromLatin1(c.name)), c.addresses) << c.name;
        EXPECT_EQ(finder.AddressesFor(QString::fromLatin1(c.name)), c.addresses) << c.name;
    }
    // Two go quiet: the one still heard alone; all quiet, all of them again.
    for (int i = 0; i <= CNXTDiscovery::kGoneAfterRequests; ++i) {
        discovery.Broadcast();
        discovery.MergeEntry(heard("NXT7", "mac-b", "10.0.0.9", "10.0.0.2"));
    }
    EXPECT_EQ(discovery.CandidateAddresses(QStringLiteral("7")), QStringList{QStringLiteral("10.0.0.9")});
    // Once every candidate is quiet, all of them are returned again in the same order.
    for (int i = 0; i <= CNXTDiscovery::kGoneAfterRequests; ++i)
        discovery.Broadcast();
    EXPECT_EQ(discovery.CandidateAddresses(QStringLiteral("7")),
              (QStringList{QStringLiteral("10.0.0.9"), QStringLiteral("10.0.0.20"), QStringLiteral("10.0.0.100")}));
}

TEST_F(DiscoveryList, ModuleHeardOnTwoInterfacesStaysOnTheCloserOne)
{
    struct Case {
        const char* what;
        const char* first;
        const char* second;
    };
    // Each order is tried so the result cannot depend on which interface heard the module first.
    const Case cases[] = {{"closer first", "10.0.0.2", "192.168.1.2"},
                          {"closer second", "192.168.1.2", "10.0.0.2"}};
    for (const Case& c : cases) {
        CNXTDiscovery list(log, noListeners());
        // The log is shared across cases, so it is cleared before each one.
        log.lines.clear();
        list.MergeEntry(heard("NXT7", "mac-7", "10.0.0.7", c.first));
        list.MergeEntry(heard("NXT7", "mac-7", "10.0.0.7", c.second));
        ASSERT_EQ(list.GetEntryCount(), 1) << c.what;
        EXPECT_EQ(list.GetEntryLocalAddress(0), QStringLiteral("10.0.0.2")) << c.what;
        EXPECT_EQ(log.lines.contains(QStringLiteral("-1|Ignoring New Entry")),
                  QByteArray(c.first) == "10.0.0.2")
            << c.what;
    }
}

TEST_F(DiscoveryList, BroadcastAgesEveryEntryAndAnAnnouncementResetsIt)
{
    discovery.MergeEntry(heard("NXT1", "mac-1", "10.0.0.7", "10.0.0.2"));
    discovery.MergeEntry(heard("NXT2", "mac-2", "10.0.0.8", "10.0.0.2"));
    for (int i = 0; i < 4; ++i)
        discovery.Broadcast();
    discovery.MergeEntry(heard("NXT2", "mac-2", "10.0.0.8", "10.0.0.2"));
    // Row 0 was aged by all four broadcasts; row 1's new announcement reset its age to 0.
    EXPECT_EQ(discovery.GetEntry(0)->age, 4);
    EXPECT_EQ(discovery.GetEntry(1)->age, 0);
}

TEST_F(DiscoveryList, FindByNameTable)
{
    discovery.MergeEntry(heard("NXT0042", "m1", "10.0.0.1", "10.0.0.2"));
    discovery.MergeEntry(heard("JRV42", "m2", "10.0.0.3", "10.0.0.2"));
    discovery.MergeEntry(heard("Robots", "m3", "10.0.0.4", "10.0.0.2"));
    discovery.MergeEntry(heard("nxtROBOTS", "m4", "10.0.0.5", "10.0.0.2"));
    discovery.MergeEntry(heard("MyRobots", "m5", "10.0.0.6", "10.0.0.2"));
    discovery.MergeEntry(heard("NXT77", "m6", "10.0.0.7", "10.0.0.2", 0));
    discovery.MergeEntry(heard("NXT88", "m7", "10.0.0.8", "10.0.0.2", 6));
    discovery.MergeEntry(heard("NXT", "m8", "10.0.0.9", "10.0.0.2"));
    discovery.MergeEntry(heard("Team5x", "m9", "10.0.0.10", "10.0.0.2"));
    struct Case {
        const char* name;
        int index;
    };
    // -2 means more than one module matches and -1 means none. Names match without regard to case
    // and with an NXT or JRV prefix ignored. Numbers match the team number, with leading zeros
    // allowed. A module with no team number is never found by an empty name.
    const Case cases[] = {
        {"42", -2},       // NXT0042 and JRV42 by number
        {"0042", -2},     // by number as well
        {"NXT0042", -2},  // by name, and by number JRV42 too
        {"jrv42", -2},
        {"Robots", -2},   // Robots and NXTRobots, never MyRobots
        {"MyRobots", 4},
        {"77", -1},       // offline modules are never found
        {"88", 6},        // not responding is still found
        {"5", 8},         // Team5x carries the number 5
        {"Team5x", 8},    // by name only: the name does not end in a digit
        {"Team6x", -1},
        {"", -1},         // no team number: not the module named "NXT"
        {"43", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(discovery.FindByName(QString::fromLatin1(c.name)), c.index) << c.name;
}

TEST_F(DiscoveryList, OutsideTheList)
{
    discovery.MergeEntry(heard("NXT1", "m1", "10.0.0.1", "10.0.0.2"));
    // Indexes below zero and at or past the count all give null, empty strings or false.
    for (int index : {-1, 1, 1000}) {
        EXPECT_EQ(discovery.GetEntry(index), nullptr);
        EXPECT_TRUE(discovery.GetEntryName(index).isEmpty());
        EXPECT_TRUE(discovery.GetEntryAddress(index).isEmpty());
        EXPECT_TRUE(discovery.GetEntryLocalAddress(index).isEmpty());
        QString name, address, detail;
        EXPECT_FALSE(discovery.Lookup(index, name, address, detail));
    }
    QString name, address, detail;
    ASSERT_TRUE(discovery.Lookup(0, name, address, detail));
    EXPECT_EQ(address, QStringLiteral("10.0.0.1"));
    // With openListeners false, no listener is opened.
    EXPECT_EQ(discovery.GetListenerCount(), 0);
}

TEST_F(DiscoveryList, FinderForTheMatchClock)
{
    discovery.MergeEntry(heard("NXT0042", "m1", "10.0.0.1", "10.0.0.2"));
    discovery.MergeEntry(heard("JRV42", "m2", "10.0.0.5", "10.0.0.6"));
    discovery.MergeEntry(heard("JRV43", "m3", "10.0.0.3", "10.0.0.4"));
    DiscoveryFinder finder(discovery);
    bool multiple = false;
    // Two modules carry 42, so the finder returns -1 and sets multiple.
    EXPECT_EQ(finder.FindByName(QStringLiteral("42"), multiple), -1);
    EXPECT_TRUE(multiple);
    EXPECT_EQ(finder.FindByName(QStringLiteral("43"), multiple), 2);
    EXPECT_FALSE(multiple);
    // A name that matches nothing also gives -1, but multiple is cleared, which tells it apart
    // from a clash.
    EXPECT_EQ(finder.FindByName(QStringLiteral("44"), multiple), -1);
    EXPECT_FALSE(multiple);
    QString module, local;
    // Gives the module's address and the local address it was heard on, and false for an index
    // past the end.
    ASSERT_TRUE(finder.GetAddresses(2, module, local));
    EXPECT_EQ(module, QStringLiteral("10.0.0.3"));
    EXPECT_EQ(local, QStringLiteral("10.0.0.4"));
    EXPECT_FALSE(finder.GetAddresses(3, module, local));
    finder.RequestRefresh();
    // RequestRefresh ages each row once, the way one Broadcast does.
    EXPECT_EQ(discovery.GetEntry(0)->age, 1);
}

}
