/*
 * Tests CMatchArray, the in-memory match schedule, and the label helpers beside it. The fixture
 * sets the status texts before every test and adds matches with fixed teams, so tests only vary
 * label and status. The tests cover how status text becomes a number and how the current and next
 * indexes move or refuse to move. They also cover how recording the teams that actually played
 * inserts or appends a substitute match, and how a mark finds its match after the schedule shifts.
 * The last tests check the text conversions for substitute labels, team numbers and match types.
 */
#include "fcs/schedule/MatchArray.h"
#include "fcs/schedule/MatchLabels.h"
#include "fcs/schedule/ScheduleCopies.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

class Schedule : public ::testing::Test {
protected:
    void SetUp() override { matches.SetStatusTexts(QStringLiteral("Played"), QStringLiteral("Halted")); }
    // Adds a type-1 match with red 0001/0002 and blue 0003/0004 and no third teams, and returns
    // the index AddMatch reports.
    int add(const QString& label, const QString& status = {})
    {
        return matches.AddMatch(label, 1, "0001", "0002", {}, "0003", "0004", {}, status);
    }
    CMatchArray matches;
};

TEST_F(Schedule, AddMatchStatusFromText)
{
    // Status text is compared without case against the texts set in SetUp: "Played" gives 1,
    // "Halted" gives 2, and anything else or nothing gives 0.
    EXPECT_EQ(add("1", "played"), 0);
    EXPECT_EQ(add("2", "HALTED"), 1);
    EXPECT_EQ(add("3", "Skipped"), 2);
    EXPECT_EQ(add("4"), 3);
    EXPECT_EQ(matches.GetMatch(0)->m_nStatus, 1);
    EXPECT_EQ(matches.GetMatch(1)->m_nStatus, 2);
    EXPECT_EQ(matches.GetMatch(2)->m_nStatus, 0);
    EXPECT_EQ(matches.GetMatch(3)->m_nStatus, 0);
    // GetMatch returns null for any index outside 0..count-1.
    EXPECT_EQ(matches.GetMatch(4), nullptr);
    EXPECT_EQ(matches.GetMatch(-1), nullptr);
}

TEST_F(Schedule, NextIndexAndCurrent)
{
    // With no current match, the next index is -1 while the schedule is empty and 0 once matches
    // exist; otherwise it is current plus one, which may equal the count.
    EXPECT_EQ(matches.GetNextIndex(), -1);
    EXPECT_EQ(matches.GetCurrentType(), 0);
    add("1");
    add("2");
    add("3");
    EXPECT_EQ(matches.GetCurrentIndex(), -1);
    EXPECT_EQ(matches.GetNextIndex(), 0);
    matches.SetCurrentIndex(1);
    EXPECT_EQ(matches.GetNextIndex(), 2);
    EXPECT_EQ(matches.GetCurrentType(), 1);
    matches.SetCurrentIndex(2);
    EXPECT_EQ(matches.GetNextIndex(), 3);
    EXPECT_EQ(matches.GetMatch(matches.GetNextIndex()), nullptr);
    // Load On Deck after the last match leaves the current match where it is.
    matches.SetCurrentIndex(matches.GetNextIndex());
    EXPECT_EQ(matches.GetCurrentIndex(), 2);
    // -1 is ignored as well; only RemoveAllMatches clears the current index.
    matches.SetCurrentIndex(-1);
    EXPECT_EQ(matches.GetCurrentIndex(), 2);
    matches.RemoveAllMatches();
    EXPECT_EQ(matches.GetCount(), 0);
    EXPECT_EQ(matches.GetCurrentIndex(), -1);
}

TEST_F(Schedule, RecordActualTeamsSameTeamsInOtherCaseChangesNothing)
{
    matches.AddMatch("12-SUB9x", 3, "ab", "cd", "ef", "gh", "ij", "kl", {});
    matches.SetCurrentIndex(0);
    // Teams are compared without case, so nothing is inserted and the return is the existing
    // match's index 0.
    EXPECT_EQ(matches.RecordActualTeams(0, 1, "AB", "Cd", "EF", "gH", "IJ", "kl"), 0);
    EXPECT_EQ(matches.GetCount(), 1);
    EXPECT_EQ(matches.GetCurrentIndex(), 0);
}

TEST_F(Schedule, RecordActualTeamsInsertsSubstituteAfterTheMatch)
{
    add("1");
    matches.AddMatch("12-SUB9x", 3, "0005", "0006", "0007", "0008", "0009", "0010", "Played");
    add("3");
    matches.SetCurrentIndex(1);
    // The recorded teams differ from the scheduled ones, so a substitute goes in right after index
    // 1. SubstituteLabel turns "12-SUB9x" into "12-SUB10x". The substitute takes the passed type 4
    // and status 0, becomes current, and pushes match "3" to index 3.
    EXPECT_EQ(matches.RecordActualTeams(1, 4, "0005", "0007", {}, "0008", "0009", {}), 2);
    ASSERT_EQ(matches.GetCount(), 4);
    EXPECT_EQ(matches.GetCurrentIndex(), 2);
    const CMatch& sub = *matches.GetMatch(2);
    EXPECT_EQ(sub.m_strNumber, "12-SUB10x");
    EXPECT_EQ(sub.m_nType, 4);
    EXPECT_EQ(sub.m_nStatus, 0);
    EXPECT_EQ(sub.m_strRed2, "0007");
    EXPECT_TRUE(sub.m_strRed3.isEmpty());
    EXPECT_EQ(matches.GetMatch(1)->m_strRed3, "0007"); // the scheduled match stays
    EXPECT_EQ(matches.GetMatch(1)->m_nStatus, 1);
    EXPECT_EQ(matches.GetMatch(3)->m_strNumber, "3");
}

TEST_F(Schedule, RecordActualTeamsWithoutCurrentMatchAppends)
{
    add("1");
    add("2");
    // With no current match, or with an index past the end such as 17, the substitute is appended
    // instead and becomes current; here it is labelled "3", and the next one "4".
    EXPECT_EQ(matches.RecordActualTeams(-1, 0, "9", "8", {}, "7", "6", {}), 2);
    EXPECT_EQ(matches.GetMatch(2)->m_strNumber, "3");
    EXPECT_EQ(matches.GetCurrentIndex(), 2);
    EXPECT_EQ(matches.RecordActualTeams(17, 0, "9", "8", {}, "7", "6", {}), 3);
    EXPECT_EQ(matches.GetMatch(3)->m_strNumber, "4");
}

// The field's mark names the match as it was when it started; the schedule
// may have moved under it since.
TEST_F(Schedule, AMarkLandsOnTheMatchItNames)
{
    struct Case {
        const char* what;
        std::function<void(CMatchArray&)> since;
        int markedIndex; // -1: none is marked
    };
    const Case cases[] = {
        {"unchanged", [](CMatchArray&) {}, 1},
        {"a substitute recorded before it",
         [](CMatchArray& m) { m.RecordActualTeams(0, 1, "0009", "0002", {}, "0003", "0004", {}); }, 2},
        {"its number changed", [](CMatchArray& m) { m.GetMatch(1)->m_strNumber = "2A"; }, -1},
        {"its type changed", [](CMatchArray& m) { m.GetMatch(1)->m_nType = 2; }, -1},
        {"the schedule emptied", [](CMatchArray& m) { m.RemoveAllMatches(); }, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        matches.RemoveAllMatches();
        add("1");
        add("2");
        add("3");
        matches.SetCurrentIndex(1);
        // The snapshot holds index 1, type 1 and label "2". MarkMatch follows the match when a
        // substitute shifts it to index 2, but marks nothing once its label or type no longer
        // agree.
        const CurrentMatch started = CurrentMatchOf(matches);
        ASSERT_EQ(started, (CurrentMatch{1, 1, "2"}));
        c.since(matches);
        // MarkMatch returns whether it marked a match; Halted is stored as status 2.
        EXPECT_EQ(MarkMatch(matches, {started, MatchMark::Halted}), c.markedIndex >= 0);
        for (int i = 0; i < matches.GetCount(); ++i)
            EXPECT_EQ(matches.GetMatch(i)->m_nStatus, i == c.markedIndex ? 2 : 0) << i;
    }
}

TEST(MatchLabels, SubstituteLabels)
{
    // SubstituteLabel appends "-SUB" when the label has no case-exact "-SUB", and turns a bare
    // first "-SUB" into "-SUB2". Otherwise it increments the digits after the first "-SUB" and
    // keeps what follows. The count has no fixed width, so twenty nines carry to a 1 and twenty
    // zeros.
    const std::pair<const char*, const char*> cases[] = {
        {"12", "12-SUB"},          {"12-SUB", "12-SUB2"},   {"12-SUB2", "12-SUB3"},
        {"12-SUB9x", "12-SUB10x"}, {"12-sub", "12-sub-SUB"}, {"", "-SUB"},
        {"1-SUB-SUB", "1-SUB2-SUB"}, {"7-SUB099", "7-SUB100"},
        {"5-SUB99999999999999999999", "5-SUB100000000000000000000"},
    };
    for (const auto& [label, expected] : cases)
        EXPECT_EQ(SubstituteLabel(QString::fromLatin1(label)), QString::fromLatin1(expected)) << label;
}

TEST(MatchLabels, TeamNumbersAndTypes)
{
    // Team numbers are left-padded with '0' to four characters whatever they contain; longer or
    // empty text is kept as it is.
    EXPECT_EQ(NormalizeTeamNumber("7"), "0007");
    EXPECT_EQ(NormalizeTeamNumber("123"), "0123");
    EXPECT_EQ(NormalizeTeamNumber(""), "");
    EXPECT_EQ(NormalizeTeamNumber("1234"), "1234");
    EXPECT_EQ(NormalizeTeamNumber("12345"), "12345");
    EXPECT_EQ(NormalizeTeamNumber("ab"), "00ab");
    EXPECT_EQ(MatchTypeText(3), "SemiFinal");
    EXPECT_EQ(MatchTypeText(5), "");
    EXPECT_EQ(MatchTypeText(-1), "");
    // Type names must match whole, without case; an unknown name such as "Finals" gives 0.
    EXPECT_EQ(MatchTypeFromText("final"), 4);
    EXPECT_EQ(MatchTypeFromText("NOT USED"), 2);
    EXPECT_EQ(MatchTypeFromText("Finals"), 0);
    // LeadingInteger reads digits at the start only, gives 0 when there are none, and clamps
    // overflow to INT_MAX.
    EXPECT_EQ(LeadingInteger(u"12abc"), 12);
    EXPECT_EQ(LeadingInteger(u"x12"), 0);
    EXPECT_EQ(LeadingInteger(u"99999999999"), INT_MAX);
}

}
