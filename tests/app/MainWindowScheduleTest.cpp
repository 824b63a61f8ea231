// The schedule is the window's, and the field never touches it: the field
// holds the current match the window hands over whenever it changes, and its
// marks of a match that is over come back to the window, which carries them
// out on the match they name. The web pages and the telemetry read the list
// the window publishes.

#include "tests/support/FakePlatformWindow.h"
#include "tests/support/WhenModal.h"

#include "fcs/app/Competition.h"
#include "fcs/app/TervoFCSApp.h"
#include "fcs/core/FieldSnapshotFeed.h"
#include "fcs/schedule/MatchArray.h"
#include "fcs/schedule/MatchLabels.h"
#include "fcs/schedule/MatchListCtrl.h"
#include "fcs/schedule/SetupMatches.h"

#include <QLineEdit>
#include <QPushButton>
#include <functional>
#include <gtest/gtest.h>

namespace {

constexpr int kStop = 160;
constexpr int kSetupMatches = 187;
constexpr int kTeamEdit = 168;
constexpr int kMatchCaption = 195;
constexpr int kSetCurrent = 200;

// Three matches of two types, two teams an alliance (no question on loading).
const QByteArray kSchedule = "1|Match Type|Number|RED 1|RED 2|RED 3|BLUE 1|BLUE 2|BLUE 3|Field|\r\n"
                             "1|1|1|0011|0022|0|0033|0044|0|1|\r\n"
                             "1|2|2|0055|0066|0|0077|0088|0|1|\r\n"
                             "1|2|3|0012|0013|0|0014|0015|0|1|\r\n";

struct MainWindowSchedule : FakePlatformWindow {
    void SetUp() override
    {
        Options options;
        options.matches = kSchedule;
        // Tele-op only, one second: a match is over in a few dozen ticks.
        options.matchSettings = [](MatchSettings& settings) {
            settings.autonomousEnabled = false;
            settings.teleopSeconds = 1;
            settings.warningSeconds = 0;
        };
        ASSERT_NO_FATAL_FAILURE(Open(options));
        ASSERT_EQ(schedule().GetCount(), 3);
    }

    CMatchArray& schedule() { return app->matchList(); }
    int status(int index) { return schedule().GetMatch(index)->m_nStatus; }
    std::shared_ptr<const FieldSnapshot> field() { return app->fieldFeed().latest(); }
    std::shared_ptr<const MatchListSnapshot> webList() { return app->fieldFeed().latestMatches(); }
    void playToTheEnd()
    {
        for (int i = 0; i < 200 && window->matchInProgress(); ++i)
            tick();
        ASSERT_FALSE(window->matchInProgress());
    }
    // The list the web pages read is the schedule as it stands.
    void expectWebListIsTheSchedule(const char* what)
    {
        const auto list = webList();
        EXPECT_EQ(list->currentIndex, schedule().GetCurrentIndex()) << what;
        ASSERT_EQ(list->matches.size(), static_cast<size_t>(schedule().GetCount())) << what;
        for (int i = 0; i < schedule().GetCount(); ++i) {
            const CMatch& scheduled = *schedule().GetMatch(i);
            const ScheduledMatch& shown = list->matches[static_cast<size_t>(i)];
            EXPECT_EQ(shown.number, scheduled.m_strNumber) << what << " " << i;
            EXPECT_EQ(shown.red[1], scheduled.m_strRed2) << what << " " << i;
            EXPECT_EQ(shown.type, scheduled.m_nType) << what << " " << i;
            EXPECT_EQ(shown.status, scheduled.m_nStatus) << what << " " << i;
        }
    }
};

// Every way the window changes the current match or its list reaches the
// field's snapshot and the web list at once: no tick runs in between.
TEST_F(MainWindowSchedule, TheFieldAndTheWebListFollowEveryChangeOfTheScheduleWithoutATick)
{
    struct Case {
        const char* what;
        std::function<void(MainWindowSchedule&)> change;
        const char* number; // the current match's, empty for none
        int type;
    };
    const Case cases[] = {
        {"opened", [](MainWindowSchedule&) {}, "1", 1},
        {"Load On Deck", [](MainWindowSchedule& f) { f.window->LoadOnDeck(); }, "2", 2},
        {"Load On Deck after the last match",
         [](MainWindowSchedule& f) {
             for (int i = 0; i < 4; ++i)
                 f.window->LoadOnDeck();
         },
         "3", 2},
        {"Setup Matches, Set Current on match 3, OK",
         [](MainWindowSchedule& f) {
             whenModal<CSetupMatches>([](CSetupMatches& dialog) {
                 dialog.list().selectOnly(2);
                 dialog.UpdateCommandStates();
                 qobject_cast<QPushButton*>(dialog.control(kSetCurrent))->click();
                 dialog.accept();
             });
             f.press(kSetupMatches);
         },
         "3", 2},
        {"a match renamed and its teams changed, then loaded as Setup Matches' OK loads it",
         [](MainWindowSchedule& f) {
             f.schedule().GetMatch(0)->m_strNumber = QStringLiteral("1A");
             f.schedule().GetMatch(0)->m_strRed2 = QStringLiteral("0099");
             f.window->LoadCurrentMatch();
         },
         "1A", 1},
        {"the schedule emptied",
         [](MainWindowSchedule& f) {
             f.schedule().RemoveAllMatches();
             f.window->LoadCurrentMatch();
         },
         "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        c.change(*this);
        const auto now = field();
        EXPECT_EQ(now->matchNumber, QString::fromLatin1(c.number));
        EXPECT_EQ(now->matchType, c.type);
        EXPECT_EQ(now->matchCaption, text(kMatchCaption)) << "the field's caption is the window's";
        expectWebListIsTheSchedule(c.what);
    }
}

// The match a stop, an abort or the end marks is the one the match was
// started for, even when the operator has loaded the next one meanwhile
// (the window's Load On Deck is disabled mid-match, but once the field runs
// on a thread of its own the window may load before the field has started).
TEST_F(MainWindowSchedule, AMatchOverIsMarkedOnTheMatchItWasStartedFor)
{
    struct Case {
        const char* what;
        std::function<void(MainWindowSchedule&)> end;
        int status;
    };
    const Case cases[] = {
        {"played to the end", [](MainWindowSchedule& f) { f.playToTheEnd(); }, 1},
        {"Stop Match", [](MainWindowSchedule& f) { f.press(kStop); }, 2},
        {"aborted", [](MainWindowSchedule& f) { f.window->AbortMatch(); }, 2},
        {"E-Stop All without a linked robot", [](MainWindowSchedule& f) { f.window->StopAllRobots(); }, 2},
    };
    for (const Case& c : cases) {
        for (const bool nextLoaded : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.what << (nextLoaded ? ", the next match loaded meanwhile" : ""));
            SetUp();
            StartMatchUnlinked();
            ASSERT_TRUE(window->matchInProgress());
            if (nextLoaded) {
                window->LoadOnDeck();
                EXPECT_EQ(field()->matchNumber, QStringLiteral("2")) << "the field holds what was loaded";
            }
            c.end(*this);
            EXPECT_EQ(status(0), c.status) << "the match started";
            EXPECT_EQ(status(1), 0) << "the match loaded next";
            EXPECT_EQ(window->matchClock().matchLogRecord().matchName, QStringLiteral("1"));
            // The mark is on the web list as soon as it is made.
            expectWebListIsTheSchedule(c.what);
        }
    }
}

// Teams typed over the loaded match play a match of their own, recorded
// right after it: the field holds that one from the start, names its rows
// after it and marks it played, and the scheduled match stays unplayed.
TEST_F(MainWindowSchedule, EditedTeamsPlayAMatchOfTheirOwnAndItIsTheOneMarked)
{
    qobject_cast<QLineEdit*>(window->control(kTeamEdit + 1))->setText(QStringLiteral("0099"));
    StartMatchUnlinked();
    ASSERT_TRUE(window->matchInProgress());
    const QString substitute = SubstituteLabel(QStringLiteral("1"));
    ASSERT_EQ(schedule().GetCount(), 4);
    EXPECT_EQ(schedule().GetCurrentIndex(), 1);
    EXPECT_EQ(schedule().GetMatch(1)->m_strNumber, substitute);
    EXPECT_EQ(schedule().GetMatch(1)->m_strRed2, QStringLiteral("0099"));
    EXPECT_EQ(field()->matchNumber, substitute);
    EXPECT_EQ(window->matchClock().matchLogRecord().matchName, substitute);
    expectWebListIsTheSchedule("started");

    playToTheEnd();
    EXPECT_EQ(status(0), 0) << "the match as scheduled";
    EXPECT_EQ(status(1), 1) << "the match the teams played";
    expectWebListIsTheSchedule("played");
}

} // namespace
