#include "tests/support/FakePlatformWindow.h"

#include "fcs/app/Competition.h"
#include "fcs/app/MatchLogRows.h"
#include "fcs/app/TervoFCSApp.h"
#include "fcs/link/TeamEntry.h"
#include "fcs/schedule/MatchArray.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

struct MainWindowLog : FakePlatformWindow {
    void start()
    {
        const QString schedule = QDir(qEnvironmentVariable("TERVANA_SOURCE_DIR"))
                                     .filePath("tests/schedule/data/spreadsheet.csv");
        ASSERT_NO_FATAL_FAILURE(Open(AsStarted({"--matches", schedule})));
    }
    QStringList csvLines() const
    {
        QFile file(temp.dir.filePath("documents/Tervana FCS/MatchLog/JRVMatch.csv"));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromLatin1(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    }
};

TEST_F(MainWindowLog, LoadOnDeckOverAnUnplayedMatchWritesSkippedRows)
{
    start();
    // Figures that came in since the last tick are in the rows.
    TeamEntry& blue2 = window->teamEntry(3);
    blue2.messagesSent = 900;
    blue2.notes = QStringLiteral("said \"hi\"");
    const MatchLogRecord played = window->matchClock().matchLogRecord();
    auto* loadOnDeck = qobject_cast<QPushButton*>(window->control(189));
    ASSERT_NE(loadOnDeck, nullptr);
    loadOnDeck->click();
    // The skipped match's name and status never reach the rows of the match played next.
    EXPECT_EQ(window->matchClock().matchLogRecord(), played);
    const QStringList lines = csvLines();
    ASSERT_EQ(lines.size(), 5) << "header and one row per named position";
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("\"Match#\",\"Time\"")));
    for (int i = 1; i < 5; ++i) {
        EXPECT_TRUE(lines[i].startsWith(QStringLiteral("\"1\","))) << lines[i].toStdString();
        EXPECT_TRUE(lines[i].contains(QStringLiteral("\"Match Skipped\""))) << lines[i].toStdString();
    }
    EXPECT_TRUE(lines[4].contains(QStringLiteral(",900,"))) << lines[4].toStdString();
    EXPECT_TRUE(lines[4].contains(QStringLiteral("said \"\"hi\"\""))) << lines[4].toStdString();

    // The match that is current now was played: no second set of rows.
    app->matchList().GetCurrentMatch()->m_nStatus = 1;
    loadOnDeck->click();
    EXPECT_EQ(csvLines().size(), 5);
}

TEST_F(MainWindowLog, FinishedPositionsWriteTheirRows)
{
    start();
    TeamEntry& red1 = window->teamEntry(0);
    red1.messagesSent = 900;
    red1.startNxtMv = 7850;
    red1.notes = QStringLiteral("said \"hi\"");
    ASSERT_TRUE(red1.matchLog);
    red1.matchLog(red1);
    const QStringList lines = csvLines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[1].contains(QStringLiteral(",900,")));
    EXPECT_TRUE(lines[1].contains(QStringLiteral("\"7.850V\"")));
    EXPECT_TRUE(lines[1].contains(QStringLiteral("said \"\"hi\"\""))) << "quotes doubled";
    EXPECT_TRUE(lines[1].contains(QStringLiteral("\"Red Team 1\"")));
}

// Start Match on a match already played or halted asks before replaying it,
// and the rows of a replay carry its number; a match never played starts
// without the question.
TEST_F(MainWindowLog, StartOnAPlayedMatchAsksAndTheReplayIsNumberedInItsRows)
{
    start();
    struct Case {
        const char* name;
        int status;              // the schedule's status of match 1
        Prompt::Answer answer;   // to the replay question
        bool asked;
        int replay;              // the replay the start carries; -1 when nothing starts
    };
    const Case cases[] = {
        {"never played", 0, Prompt::Answer::Yes, false, 0},
        {"played, No", 1, Prompt::Answer::No, true, -1},
        {"played, Yes", 1, Prompt::Answer::Yes, true, 1},
        {"halted, Yes again", 2, Prompt::Answer::Yes, true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app->matchList().GetCurrentMatch()->m_nStatus = c.status;
        prompt.asked.clear();
        // The replay's answer, then Yes and Ok to a start without linked robots.
        prompt.answers = {Prompt::Answer::Yes, Prompt::Answer::Ok};
        if (c.asked)
            prompt.answers.push_front(c.answer);
        press(112);
        tick();
        const bool replayAsked = prompt.asked.contains(QStringLiteral("Match 1 was played already.\r\nReplay match 1?"));
        EXPECT_EQ(replayAsked, c.asked) << prompt.asked.join(QStringLiteral(" | ")).toStdString();
        const bool started = window->matchClock().phase() != MatchPhase::Idle;
        EXPECT_EQ(started, c.replay >= 0);
        if (!started)
            continue;
        EXPECT_EQ(window->matchClock().matchLogRecord().replay, c.replay);
        TeamEntry& red1 = window->teamEntry(0);
        red1.matchLog(red1);
        const QString row = csvLines().last();
        EXPECT_EQ(row.contains(QStringLiteral("\"Replay %1 - ").arg(c.replay)), c.replay > 0) << row.toStdString();
        press(160); // Stop Match: the next case starts from an idle field
        tick();
        ASSERT_EQ(window->matchClock().phase(), MatchPhase::Idle);
    }
}

// Load On Deck at the end of the schedule says there is no next match and
// changes nothing: the last match is neither skipped nor loaded again.
TEST_F(MainWindowLog, LoadOnDeckAfterTheLastMatchSaysThereIsNone)
{
    start();
    const int last = app->matchList().GetCount() - 1;
    app->matchList().SetCurrentIndex(last);
    const QStringList before = csvLines();
    prompt.asked.clear();
    press(189);
    ASSERT_EQ(prompt.asked.size(), 1);
    EXPECT_EQ(prompt.asked[0], QStringLiteral("There is no next match: match 7 is the last of the schedule."));
    EXPECT_EQ(app->matchList().GetCurrentIndex(), last);
    EXPECT_EQ(csvLines(), before) << "the unplayed last match is not skipped";
}

} // namespace
