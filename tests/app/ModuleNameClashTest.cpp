// A brick name announced from several addresses: what a position keeps,
// ends or waits for, what its status says and what the debug log tells.
#include "fcs/app/MatchClockView.h"
#include "fcs/app/ModuleNameClash.h"
#include "fcs/link/TeamEntry.h"
#include "tests/support/FakeClock.h"
#include "tests/support/RecordingLog.h"

#include <gtest/gtest.h>

namespace {

using ModuleNameClash::Outcome;

// Discovery as the clash check sees it: the addresses announcing the name.
class AnnouncedAddresses : public ModuleFinder {
public:
    // Does nothing: each case sets the announced addresses directly, so there is no discovery to
    // refresh.
    void RequestRefresh() override {}
    // Reports multiple for two or more addresses and index 0 only for exactly one; for example,
    // {kA, kB} gives multiple true and -1, and {} gives multiple false and -1.
    int FindByName(const QString&, bool& multiple) override
    {
        multiple = addresses.size() > 1;
        return addresses.size() == 1 ? 0 : -1;
    }
    // Always fails, so no address can be read back through this fake.
    bool GetAddresses(int, QString&, QString&) override { return false; }
    // Records each name it is asked for, so a test can check that Check makes exactly one lookup
    // and uses which name; it returns the whole list whatever the name.
    QStringList AddressesFor(const QString& name) override
    {
        asked << name;
        return addresses;
    }
    QStringList addresses;
    QStringList asked;
};

// kA is where a bound position's own module sits; kB is the second module, or a stranger's address
// in the quiet cases.
const QString kA = QStringLiteral("10.77.0.11");
const QString kB = QStringLiteral("10.77.0.15");

// When bound is set, the loop gives the position discovery index 3 and address kA; any index of 0
// or more counts as bound.
struct Position {
    bool bound = false;     // found by its name or chosen
    bool connected = false; // its link is open
    bool chosen = false;    // picked with Choose
};

// A null status skips the status check. A null logged means no log line may contain "announced" at
// all.
struct Case {
    const char* what;
    QStringList announced;
    Position position;
    bool matchInProgress;
    Outcome outcome;
    bool stillBound;       // bound to the module at kA afterwards
    const char* status;    // the status text's first line, not connected
    const char* logged;    // a line the debug log has
};

TEST(ModuleNameClash, WhatAPositionDoesTable)
{
    const Case cases[] = {
        {"one module", {kA}, {true, true, false}, false, Outcome::None, true, nullptr, nullptr},
        {"none heard", {}, {false, false, false}, false, Outcome::None, false, nullptr, nullptr},
        {"two before binding", {kA, kB}, {false, false, false}, false, Outcome::Waiting, false,
         "1001 is announced from 10.77.0.11 and 10.77.0.15.  Use Choose button.",
         "1001 is announced from 10.77.0.11 and 10.77.0.15: no password is sent until only one remains or one "
         "is chosen"},
        {"second appears, linked by name, between matches", {kA, kB}, {true, true, false}, false,
         Outcome::Waiting, false, "1001 is announced from 10.77.0.11 and 10.77.0.15.  Use Choose button.",
         "Link to 10.77.0.11 ended: 1001 is also announced from 10.77.0.15"},
        {"second appears, bound by name, not linked", {kA, kB}, {true, false, false}, true, Outcome::Waiting,
         false, "1001 is announced from 10.77.0.11 and 10.77.0.15.  Use Choose button.",
         "Link to 10.77.0.11 ended: 1001 is also announced from 10.77.0.15"},
        {"second appears, linked by name, match in progress", {kA, kB}, {true, true, false}, true,
         Outcome::KeptForMatch, true, nullptr,
         "Keeping the link to 10.77.0.11 until the match is over; 1001 is also announced from 10.77.0.15"},
        {"its own module quiet, two others, match in progress", {kB, QStringLiteral("10.77.0.16")},
         {true, true, false}, true, Outcome::KeptForMatch, true, nullptr,
         "Keeping the link to 10.77.0.11 until the match is over; 1001 is also announced from 10.77.0.15, 10.77.0.16"},
        {"second appears, chosen", {kA, kB}, {true, true, true}, false, Outcome::KeptChosen, true, nullptr,
         "Keeping the chosen module at 10.77.0.11; 1001 is also announced from 10.77.0.15"},
        {"chosen, not linked", {kA, kB}, {true, false, true}, false, Outcome::KeptChosen, true, nullptr,
         "Keeping the chosen module at 10.77.0.11"},
        {"chosen module gone quiet, two others", {kB, QStringLiteral("10.77.0.16")}, {true, false, true}, false,
         Outcome::Waiting, false, "1001 is announced from 10.77.0.15 and 10.77.0.16.  Use Choose button.",
         "Link to 10.77.0.11 ended"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeClock clock;
        RecordingLog log;
        // The last argument is the position number, which prefixes its log lines, as "2|" in the
        // next test shows.
        TeamEntry position(clock, log, 0);
        // The name is set and asked for as "NXT1001", while the expected status and log texts name
        // the team as 1001.
        position.SetModuleName(QStringLiteral("NXT1001"));
        if (c.position.bound) {
            position.discoveryIndex = 3;
            position.moduleAddress = kA;
        }
        position.connected = c.position.connected;
        position.chosenByOperator = c.position.chosen;
        AnnouncedAddresses finder;
        finder.addresses = c.announced;

        EXPECT_EQ(ModuleNameClash::Check(position, finder, c.matchInProgress, log), c.outcome);
        EXPECT_EQ(finder.asked, QStringList{QStringLiteral("NXT1001")});
        // Bound afterwards only if both the index and the address still point at kA; a position
        // that was never bound always reads false here.
        EXPECT_EQ(position.discoveryIndex >= 0 && position.moduleAddress == kA, c.stillBound);
        // A waiting position must be unlinked and hold no address, so no password can go to either
        // module.
        if (c.outcome == Outcome::Waiting) {
            EXPECT_FALSE(position.connected) << "no link while it waits";
            EXPECT_TRUE(position.moduleAddress.isEmpty()) << "nothing can be sent to either module";
        }
        if (c.status) {
            QString text;
            // Idle phase and not connected: the status is expected to report 1, with a text that
            // is the first line alone.
            EXPECT_EQ(position.EvaluateStatus(text, false, MatchPhase::Idle), 1);
            EXPECT_EQ(text, QString::fromLatin1(c.status));
        }
        // Exactly one matching line proves the outcome was logged once and not again on a later
        // check.
        if (c.logged)
            EXPECT_EQ(log.lines.filter(QString::fromLatin1(c.logged)).size(), 1) << log.lines.join('\n').toStdString();
        else
            EXPECT_TRUE(log.lines.filter(QStringLiteral("announced")).isEmpty()) << log.lines.join('\n').toStdString();
    }
}

TEST(ModuleNameClash, ToldOnceAndClearedWhenOneRemains)
{
    FakeClock clock;
    RecordingLog log;
    TeamEntry position(clock, log, 2);
    position.SetModuleName(QStringLiteral("1003"));
    AnnouncedAddresses finder;
    finder.addresses = {kA, kB};
    // Five checks against the same pair all wait, yet only the first one may log the clash.
    for (int turn = 0; turn < 5; ++turn)
        EXPECT_EQ(ModuleNameClash::Check(position, finder, false, log), Outcome::Waiting);
    EXPECT_EQ(log.lines.filter(QStringLiteral("2|1003 is announced from")).size(), 1) << "told once";
    // The clash list keeps the announced addresses in their given order.
    EXPECT_EQ(position.clashAddresses, (QStringList{kA, kB}));

    // kB alone ends the clash even though the position was never bound to kA, so the log names kB
    // as the one remaining.
    finder.addresses = {kB};
    EXPECT_EQ(ModuleNameClash::Check(position, finder, false, log), Outcome::None);
    EXPECT_TRUE(position.clashAddresses.isEmpty());
    EXPECT_EQ(log.lines.filter(QStringLiteral("2|1003 is announced from 10.77.0.15 alone again")).size(), 1);

    // No team at the position: nothing is looked up.
    TeamEntry empty(clock, log, 3);
    // A position with no module name returns None before the finder is ever asked.
    empty.moduleName.clear();
    finder.asked.clear();
    EXPECT_EQ(ModuleNameClash::Check(empty, finder, false, log), Outcome::None);
    EXPECT_TRUE(finder.asked.isEmpty());
}

}
