// A match file's team cells are team numbers or nothing: anything else stops
// the load at that line, and the message names the file, line and column.
#include "fcs/schedule/MatchFile.h"
#include "fcs/schedule/MatchRecordReader.h"
#include "fcs/schedule/MatchTable.h"
#include "fcs/schedule/MatchTeamCheck.h"
#include "fcs/schedule/TextLineReader.h"
#include "tests/support/ScriptedPrompt.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(MatchTeamCheckTest, TheBadCellIsFoundWhereItStandsOnTheLine)
{
    struct Case {
        const char* line;
        // Column 0 means no bad cell is expected.
        int column; // 0: every team cell is fine
        const char* text;
    };
    // Columns count the line's own cells from one. In a joined cell the bad part alone is
    // reported, with that cell's column ("4+5+/x" gives "/x" at column 4). Bar columns count
    // bar-separated positions, so the eighth is blue 2; a Bar "0" is accepted. A sixth cell
    // holding the match type is never treated as a team cell.
    const Case cases[] = {
        {"1,7,23,456,1234", 0, ""},
        {"1,,,,", 0, ""}, // no teams in those places
        {"1,7,x,456,1234", 3, "x"},
        {"1,7,23,456,1234,2,9,../9", 8, "../9"},
        {"1,7,23,456,1234,nonsense type", 0, ""},
        {"5,1+2+3,1+2+3,4+5+/x,4+5+/x", 4, "/x"},
        {"5,1+..+3,1+..+3,4+5+6,4+5+6", 2, ".."},
        {"5,1+2+3,7,4,x5", 5, "x5"},
        // The blue alliance was not joined: its third team is missing, shown in its column.
        {"5,1+2+3,7,4,5", 4, "???"},
        {"9|4|9|1|2|0|3|4|0|x", 0, ""},
        {"9|4|9|1|2|0|3|..|0|x", 8, ".."},
        {"9|4|9|1|2|123456|3|4|0|x", 6, "123456"},
        {"9|4|9|1|2|0|3|4|\u00e9|x", 9, "\u00e9"},
    };
    for (const Case& c : cases) {
        QStringList record;
        // The kind is passed on so that FindBadTeamCell knows which layout the fields follow.
        const RecordKind kind = ParseMatchLine(QString::fromUtf8(c.line), record);
        const auto bad = FindBadTeamCell(record, kind);
        if (c.column == 0) {
            EXPECT_FALSE(bad.has_value()) << c.line;
            continue;
        }
        ASSERT_TRUE(bad.has_value()) << c.line;
        EXPECT_EQ(bad->column, c.column) << c.line;
        EXPECT_EQ(bad->text, QString::fromUtf8(c.text)) << c.line;
    }
}

TEST(MatchTeamCheckTest, LinesAreCountedFromOne)
{
    // Four lines: a CRLF line, an empty LF line, a LF line and a last line with no line end. The
    // empty one still counts.
    QByteArray bytes("a\r\n\nb\nlast");
    QBuffer device(&bytes);
    ASSERT_TRUE(device.open(QIODevice::ReadOnly));
    TextLineReader reader(device);
    QString line;
    // The count is 0 before any read and stays at the last line's number once End is reached.
    EXPECT_EQ(reader.lineNumber(), 0);
    for (qsizetype expected = 1; expected <= 4; ++expected) {
        ASSERT_EQ(reader.readLine(line), TextLineReader::Result::Line);
        EXPECT_EQ(reader.lineNumber(), expected) << line.toStdString();
    }
    EXPECT_EQ(reader.readLine(line), TextLineReader::Result::End);
    EXPECT_EQ(reader.lineNumber(), 4);
}

// Writes one match file into a temporary directory and loads it into table. The ScriptedPrompt
// collects each message, and settings stays a member so tests can check what the configuration
// blocks set.
struct RefusedLoad : ::testing::Test {
    QTemporaryDir dir;
    ScriptedPrompt prompt;
    MatchFileSettings settings{30, 120, 30, QStringLiteral("pw")};
    MatchTable table;

    QString write(const QByteArray& bytes)
    {
        const QString path = dir.filePath(QStringLiteral("matches.csv"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        return path;
    }
    LoadOutcome load(const QString& path)
    {
        MatchFileContext context{prompt, settings, {}};
        return LoadMatchFile(path, table, context);
    }
};

TEST_F(RefusedLoad, StopsAtTheLineKeepingTheMatchesBeforeIt)
{
    const QString path = write("Match,Red Team 1,Red Team 2,Blue Team 1,Blue Team 2\r\n"
                               "1,1,2,3,4\r\n"
                               "2,5,/srv/x,7,8\r\n"
                               "3,1,2,3,4\r\n");
    EXPECT_EQ(load(path), LoadOutcome::Stopped);
    EXPECT_EQ(prompt.asked, QStringList{path + ", line 3, column 3: \"/srv/x\" is not a team number. A team number "
                                               "is 1 to 5 digits (0-9); the matches before this line were loaded."});
    ASSERT_EQ(table.rowCount(), 1);
    EXPECT_EQ(table.cell(0, 0), QStringLiteral("1"));
}

TEST_F(RefusedLoad, ConfigurationBlockLinesCountAndItsSettingsStay)
{
    const QString path = write("MajorVersion 1\nAutonomousPeriod 20\nPassword ../field\nEndConfig\n"
                               "Match,Red Team 1,Red Team 2,Blue Team 1,Blue Team 2\n"
                               "1,1,2,3,4\n"
                               "MajorVersion 1\nTeleopPeriod 90\nEndConfig\n"
                               "2,5,6,..,8\n");
    EXPECT_EQ(load(path), LoadOutcome::Stopped);
    ASSERT_EQ(prompt.asked.size(), 1);
    EXPECT_TRUE(prompt.asked[0].startsWith(path + ", line 10, column 4: \"..\" is not a team number."))
        << prompt.asked[0].toStdString();
    EXPECT_EQ(table.rowCount(), 1);
    // The blocks themselves were read as before; a password is no team number and names no file.
    EXPECT_EQ(settings.autonomousSeconds, 20);
    EXPECT_EQ(settings.teleopSeconds, 90);
    EXPECT_EQ(settings.password, QStringLiteral("../field"));
}

TEST_F(RefusedLoad, ARunawayCellIsShownShortened)
{
    // A 5000-digit cell must not swell the message: it is shown as its first 32 characters
    // followed by an ellipsis, and the whole message stays under 400 characters.
    const QByteArray longCell(5000, '9');
    const QString path = write("Match,Red Team 1,Red Team 2,Blue Team 1,Blue Team 2\n1," + longCell + ",2,3,4");
    EXPECT_EQ(load(path), LoadOutcome::Stopped);
    ASSERT_EQ(prompt.asked.size(), 1);
    EXPECT_LT(prompt.asked[0].size(), 400);
    EXPECT_TRUE(prompt.asked[0].contains(QStringLiteral("line 2, column 2: \"") + QString(32, u'9') + QChar(0x2026)))
        << prompt.asked[0].toStdString();
}

}
