/*
 * Tests reading and writing match files. LoadMatchFile fills a MatchTable from a comma-separated
 * spreadsheet export or a bar-separated scoring-server file, SaveMatchFile writes a table back,
 * and LoadScheduleFile loads straight into a CMatchArray. Every message goes to a ScriptedPrompt,
 * which records it in asked and replies from answers, so tests compare exact message text.
 * Configuration blocks in a file update the shared MatchFileSettings. A successful load asks once
 * for a FieldAllocation, which regroups rows by field.
 */
#include "fcs/schedule/MatchArray.h"
#include "fcs/schedule/MatchAutosave.h"
#include "fcs/schedule/MatchFile.h"
#include "fcs/schedule/MatchTable.h"
#include "fcs/schedule/TextLineReader.h"
#include "tests/support/ScriptedPrompt.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QString fixture(const char* name)
{
    // Fixtures live under the folder named by TERVANA_SOURCE_DIR, so the tests need that variable
    // set to the source tree.
    return QDir(qEnvironmentVariable("TERVANA_SOURCE_DIR")).filePath(QStringLiteral("tests/schedule/data/") + QLatin1String(name));
}

class MatchFile : public ::testing::Test {
protected:
    QString write(const QByteArray& bytes, const char* name = "matches.csv")
    {
        const QString path = dir.filePath(QLatin1String(name));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    // The allocation callback counts each call in questions and returns the given allocation; the
    // default allocation keeps rows in file order with no current row.
    LoadOutcome load(const QString& path, FieldAllocation fields = {})
    {
        MatchFileContext context{prompt, settings, [this, fields] {
                                     ++questions;
                                     return fields;
                                 }};
        return LoadMatchFile(path, table, context);
    }
    QStringList column(int c) const
    {
        QStringList cells;
        for (int r = 0; r < table.rowCount(); ++r)
            cells << table.cell(r, c);
        return cells;
    }
    // Gives the table one row, a current row and a clean modified flag, so a test can see that a
    // refused load leaves all three alone.
    void preset()
    {
        table.AddMatchRow("old", 0, "1", "2", {}, "3", "4", {}, {}, MatchTable::kAtEnd);
        table.currentRow = 0;
        table.modified = false;
    }

    QTemporaryDir dir;
    ScriptedPrompt prompt;
    // Tests read autonomousSeconds, teleopSeconds, warningSeconds and password back from this
    // object after a load.
    MatchFileSettings settings{30, 120, 30, QStringLiteral("pw")};
    MatchTable table;
    int questions = 0;
};

TEST_F(MatchFile, SpreadsheetFileWithUnquotedHeaderAndLfLineEnds)
{
    EXPECT_EQ(load(fixture("spreadsheet.csv")), LoadOutcome::Loaded);
    EXPECT_TRUE(prompt.asked.isEmpty()) << prompt.asked.join('|').toStdString();
    EXPECT_EQ(questions, 1);
    ASSERT_EQ(table.rowCount(), 7);
    // A row reads: the label, the two red and two blue team cells, an empty cell, then the type
    // name; team numbers come back padded to four digits.
    EXPECT_EQ(table.row(0), (MatchTable::Row{"1", "0007", "0023", "0456", "1234", "", "Practice"}));
    // A joined alliance of three shows the same "+"-joined team list in both cells of its colour.
    EXPECT_EQ(table.row(4), (MatchTable::Row{"5", "0001+0002+0003", "0001+0002+0003", "0004+0005+0006",
                                             "0004+0005+0006", "", "SemiFinal"}));
    EXPECT_TRUE(table.modified);
    // A successful load marks the table modified and, with the default allocation, leaves no
    // current row.
    EXPECT_EQ(table.currentRow, -1);
}

// Files as event staff make them: saved from a spreadsheet (with or without
// a byte-order mark, CR LF, blank or empty rows at the end, names in UTF-8 or
// Latin-1) or by the scoring server, with configuration blocks good and bad.
TEST_F(MatchFile, RealShapedFilesLoadEveryMatch)
{
    using Row = MatchTable::Row;
    const QByteArray header = "Match,Red Team 1,Red Team 2,Blue Team 1,Blue Team 2";
    const Row zurich{QStringLiteral("Q1 Zürich"), "0001", "0002", "0003", "0004", "", "Practice"};
    const Row orsted{QStringLiteral("Q2 Ørsted"), "0005", "0006", "0007", "0008", "", "Practice"};
    const auto plain = [](const char* label, const char* a, const char* b, const char* c, const char* d) {
        return Row{label, a, b, c, d, "", "Practice"};
    };
    const QString notApplied = QStringLiteral("The configuration block at line %1 was not applied: ");
    struct Case {
        const char* what;
        QByteArray bytes;
        std::vector<Row> rows;
        QStringList messages; // "%path" stands for the file
        MatchFileSettings after;
    };
    const MatchFileSettings unchanged{30, 120, 30, QStringLiteral("pw")};
    const Case cases[] = {
        {"spreadsheet, UTF-8 with its mark, CR LF, blank lines at the end",
         "\xEF\xBB\xBF" + header + "\r\nQ1 Z\xC3\xBCrich,1,2,3,4\r\nQ2 \xC3\x98rsted,5,6,7,8\r\n\r\n\r\n",
         {zurich, orsted}, {}, unchanged},
        {"spreadsheet, Latin-1, empty rows and a blank line at the end",
         header + "\r\nQ1 Z\xFCrich,1,2,3,4\r\nQ2 \xD8rsted,5,6,7,8\r\n,,,,\r\n, ,,,\r\n\r\n",
         {zurich, orsted}, {}, unchanged},
        {"UTF-8 without a mark, LF",
         header + "\nQ1 Z\xC3\xBCrich,1,2,3,4\nQ2 \xC3\x98rsted,5,6,7,8\n", {zurich, orsted}, {}, unchanged},
        {"an empty row between matches is still a match, numbered after the one above",
         header + "\r\n1,1,2,3,4\r\n,,,,\r\n3,5,6,7,8\r\n",
         {plain("1", "0001", "0002", "0003", "0004"), plain("2", "", "", "", ""), plain("3", "0005", "0006", "0007", "0008")},
         {}, unchanged},
        {"malformed block in the middle: reported, not applied, the rest loaded",
         header + "\r\n1,1,2,3,4\r\nMajorVersion 2\r\nAutonomousPeriod 20\r\n  Colour red\r\nTeleopPeriod 90\r\n"
                  "Password a,b\r\nEndConfig\r\n2,5,6,7,8\r\n3,9,10,11,12\r\n",
         {plain("1", "0001", "0002", "0003", "0004"), plain("2", "0005", "0006", "0007", "0008"),
          plain("3", "0009", "0010", "0011", "0012")},
         {"%path, line 5, column 3: " + notApplied.arg(3) + "\"Colour\" is not a configuration key."}, unchanged},
        {"block without EndConfig before the header",
         "MajorVersion 1\r\nPassword new one\r\n" + header + "\r\n1,1,2,3,4\r\n",
         {plain("1", "0001", "0002", "0003", "0004")},
         {"%path, line 3, column 1: " + notApplied.arg(1) + "it has no EndConfig line before the matches."},
         unchanged},
        {"two bad blocks, one message naming both",
         header + "\nMajorVersion 1\n\nEndConfig\n1,1,2,3,4\nMajorVersion 1\nTeleopPeriod 90\nFoo: 3\nEndConfig\n2,1,2,3,4\n",
         {plain("1", "0001", "0002", "0003", "0004"), plain("2", "0001", "0002", "0003", "0004")},
         {"%path, line 3, column 1: " + notApplied.arg(2) + "an empty line is not a configuration line.\n\n"
          "%path, line 8, column 1: " + notApplied.arg(6) + "\"Foo\" is not a configuration key."},
         unchanged},
        {"good block in the middle is applied",
         header + "\n1,1,2,3,4\nMajorVersion 1\nTeleopPeriod 90\nPassword  field two \nEndConfig\n2,5,6,7,8\n",
         {plain("1", "0001", "0002", "0003", "0004"), plain("2", "0005", "0006", "0007", "0008")}, {},
         {30, 90, 30, QStringLiteral("field two")}},
        {"scoring server's file with a mark and a blank last line",
         "\xEF\xBB\xBF" "1|Match Type|Number|RED 1|RED 2|RED 3|BLUE 1|BLUE 2|BLUE 3|Field|\r\n"
         "1|1|1|0011|0022|0|0033|0044|0|1|\r\n\r\n",
         {Row{"1", "0011", "0022", "0033", "0044", "", "Qualification"}}, {}, unchanged},
    };
    // The table, the recorded messages and the settings are reset for each case, because the
    // fixture is shared across the loop.
    for (const Case& c : cases) {
        table = MatchTable();
        prompt.asked.clear();
        settings = unchanged;
        const QString path = write(c.bytes);
        EXPECT_EQ(load(path), LoadOutcome::Loaded) << c.what;
        ASSERT_EQ(table.rowCount(), static_cast<int>(c.rows.size())) << c.what;
        for (int r = 0; r < table.rowCount(); ++r)
            EXPECT_EQ(table.row(r), c.rows[static_cast<size_t>(r)]) << c.what << ", row " << r;
        QStringList messages = c.messages;
        // The expected messages name the file, so %path is swapped for the real path before
        // comparing.
        messages.replaceInStrings("%path", path);
        EXPECT_EQ(prompt.asked, messages) << c.what;
        EXPECT_EQ(settings.autonomousSeconds, c.after.autonomousSeconds) << c.what;
        EXPECT_EQ(settings.teleopSeconds, c.after.teleopSeconds) << c.what;
        EXPECT_EQ(settings.password, c.after.password) << c.what;
    }
}

// The fixture gives teams as bare numbers, which come back padded, and the type as a number, which
// comes back as a name.
TEST_F(MatchFile, ScoringServerBarFile)
{
    EXPECT_EQ(load(fixture("scoring-server.txt")), LoadOutcome::Loaded);
    EXPECT_TRUE(prompt.asked.isEmpty()) << prompt.asked.join('|').toStdString();
    ASSERT_EQ(table.rowCount(), 3);
    EXPECT_EQ(table.row(0), (MatchTable::Row{"1", "0011", "0022", "0033", "0044", "", "Qualification"}));
    EXPECT_EQ(table.row(2), (MatchTable::Row{"3", "0001+0002+0003", "0001+0002+0003", "0004+0005+0006",
                                             "0004+0005+0006", "", "SemiFinal"}));
}

// Header names match without case and after a byte-order mark, and extra columns pass. A header
// that names the third-team columns must still call its sixth column "Match Type".
TEST_F(MatchFile, HeaderAcceptance)
{
    struct Case {
        QByteArray header;
        QString message; // empty: accepted
        int column;      // where the message points on line 1
        QString why;
    };
    const QString shouldSay = QStringLiteral("The header should say \"%1\" here.");
    // Columns count characters from 1 on the header line, not counting the mark. "Match,Red Team
    // 1,Red Team 2" is 27 characters, so the missing Blue Team 1 is reported at 28; in the
    // eight-column case, "Type" starts at 53.
    const Case cases[] = {
        {"match,RED TEAM 1,red team 2,Blue team 1,BLUE TEAM 2", {}, 0, {}},
        {"\xEF\xBB\xBF" "Match,Red Team 1,Red Team 2,Blue Team 1,Blue Team 2", {}, 0, {}},
        {"Match,Red Team 1,Red Team 2,Blue Team 1,Blue Team 2,Notes", {}, 0, {}},
        {"Match,Red Team 1,Red Team 2,Blue Team 1,Blue Team 2,Match Type,Red Team 3,Blue Team 3", {}, 0, {}},
        {"Match,Red Team 1,Red Team 2,Blue Team 1,Blue Team 2,a,b,c,d", {}, 0, {}},
        {"Match #,Red Team 1,Red Team 2,Blue Team 1,Blue Team 2",
         "Expected 'Match,Red Team1, ...' but found 'Match #,Red Team 1,Red Team 2,Blue Team 1,Blue Team 2,,,'",
         1, shouldSay.arg("Match")},
        {"\xEF\xBB\xBF" "Match, Red Team 1, Red Team 2, Blue Team 1, Blue Team 2",
         "Expected 'Match,Red Team1, ...' but found 'Match, Red Team 1, Red Team 2, Blue Team 1, Blue Team 2,,,'",
         7, shouldSay.arg("Red Team 1")},
        {"Match,Red Team 1,Red Team 2,Blue Team 1,Blue Team 2,Type,Red Team 3,Blue Team 3",
         "Expected 'Match,Red Team1, ...' but found 'Match,Red Team 1,Red Team 2,Blue Team 1,Blue Team 2,Type,Red Team 3,Blue Team 3'",
         53, shouldSay.arg("Match Type")},
        {"Match,Red Team 1,Red Team 2", "Expected 'Match,Red Team1, ...' but found 'Match,Red Team 1,Red Team 2,,,,,'",
         28, shouldSay.arg("Blue Team 1")},
        {"1|Type|Number|RED 1|RED 2|RED 3|BLUE 1|BLUE 2|BLUE 3|x",
         "Expected 'Match,Red Team1, ...' but found 'Match,Red Team 1,Red Team 2,Blue Team 1,Blue Team 2,Type,Red Team 3,Blue Team 3'",
         3, shouldSay.arg("Match Type")},
        {"\"5\",\"1+2+3\",\"1+2+3\",\"4+5+6\",\"4+5+6\"", "Expected 5 Columns but found 8 in file", 5,
         "This line joins alliances with \"+\"; the opening line must be the header."},
        {"Match,Red Team 1", "Encountered an improper argument.", 17,
         "A match line needs at least three fields; this one has 2."},
    };
    for (const Case& c : cases) {
        table = MatchTable();
        preset();
        prompt.asked.clear();
        const QString path = write(c.header + "\r\n1,2,3,4,5\r\n");
        const LoadOutcome outcome = load(path);
        if (c.message.isEmpty()) {
            EXPECT_EQ(outcome, LoadOutcome::Loaded) << c.header.constData();
            EXPECT_TRUE(prompt.asked.isEmpty()) << c.header.constData();
            EXPECT_EQ(table.rowCount(), 1) << c.header.constData();
        } else {
            // A refused header leaves the table exactly as preset: same row, not modified, current
            // row 0.
            EXPECT_EQ(outcome, LoadOutcome::Unchanged) << c.header.constData();
            // The message is the summary line, a blank line, then the path, line and column, then
            // the reason.
            EXPECT_EQ(prompt.asked, QStringList{c.message + "\n\n" + path + ", line 1, column "
                                                + QString::number(c.column) + ": " + c.why})
                << c.header.constData();
            EXPECT_EQ(table.cell(0, 0), "old") << c.header.constData();
            EXPECT_FALSE(table.modified);
            EXPECT_EQ(table.currentRow, 0);
        }
    }
}

// An empty file is not an error: nothing is shown, no allocation is asked for, and the table stays
// as it was.
TEST_F(MatchFile, EmptyFileChangesNothingSilently)
{
    preset();
    EXPECT_EQ(load(write("")), LoadOutcome::Unchanged);
    EXPECT_TRUE(prompt.asked.isEmpty());
    EXPECT_EQ(questions, 0);
    EXPECT_EQ(table.rowCount(), 1);
    EXPECT_FALSE(table.modified);
}

// A header with no rows is a valid schedule and replaces the table with an empty one.
TEST_F(MatchFile, HeaderOnlyEmptiesTheTable)
{
    preset();
    EXPECT_EQ(load(write("Match,Red Team 1,Red Team 2,Blue Team 1,Blue Team 2\r\n")), LoadOutcome::Loaded);
    EXPECT_EQ(questions, 1);
    EXPECT_EQ(table.rowCount(), 0);
    EXPECT_TRUE(table.modified);
    EXPECT_EQ(table.currentRow, -1);
}

TEST_F(MatchFile, RecordsOfEveryShape)
{
    // A short line leaves its missing teams empty, and an empty label is numbered after the row
    // above ("3" after "2"). A sixth field is read as a type through its leading integer ("2x"
    // gives Not Used, "abc" gives Practice), and a seventh and eighth give third teams. A quoted
    // label has its doubled quote undone. Bar lines take their label from the third field and
    // their type from the second.
    load(write("Match,Red Team 1,Red Team 2,Blue Team 1,Blue Team 2\n"
               "1,7,23,456,1234\n"
               "2,1,2\n"
               ",3,4,5,6\n"
               "x,1,2,3,4,2x,9\n"
               "\"q\"\"1\",1,2,3,4,abc,9,10\n"
               "9|4|9|1|2|0|3|4|0|x\n"
               "9|4|10|1|2|0|3|4|0|f\n"));
    EXPECT_TRUE(prompt.asked.isEmpty()) << prompt.asked.join('|').toStdString();
    ASSERT_EQ(table.rowCount(), 7);
    EXPECT_EQ(column(0), (QStringList{"1", "2", "3", "x", "q\"1", "9", "10"}));
    EXPECT_EQ(table.row(1), (MatchTable::Row{"2", "0001", "0002", "", "", "", "Practice"}));
    // This line has no eighth field, so blue's third slot is empty and the joined list ends in
    // "+".
    EXPECT_EQ(table.row(3), (MatchTable::Row{"x", "0001+0002+0009", "0001+0002+0009", "0003+0004+",
                                             "0003+0004+", "", "Not Used"}));
    EXPECT_EQ(table.row(4), (MatchTable::Row{"q\"1", "0001+0002+0009", "0001+0002+0009", "0003+0004+0010",
                                             "0003+0004+0010", "", "Practice"}));
    EXPECT_EQ(table.row(6), (MatchTable::Row{"10", "0001", "0002", "0003", "0004", "", "Final"}));
}

TEST_F(MatchFile, BadLineStopsTheLoadAndKeepsTheRowsBeforeIt)
{
    struct Case {
        QByteArray bad;
        int column;
        QString why;
    };
    const Case cases[] = {
        {"5,1+2+3,,4+5+6", 10, "Joined alliances need 5 fields on the line; this one has 4."},
        {"5,1+2+3,x", 3, "Joined alliances need 4 fields on the line; this one has 3."},
        {"", 1, "A match line needs at least three fields; this one has 0."},
        {"7,8", 4, "A match line needs at least three fields; this one has 2."},
        {QByteArray(TextLineReader::kDefaultMaxLineBytes + 1, ','),
         static_cast<int>(TextLineReader::kDefaultMaxLineBytes) + 1, "The line is longer than 65536 bytes."},
    };
    for (const Case& c : cases) {
        table = MatchTable();
        prompt.asked.clear();
        const QString path = write("Match,Red Team 1,Red Team 2,Blue Team 1,Blue Team 2\n1,1,2,3,4\n2,5,6,7,8\n"
                                   + c.bad + "\n3,1,2,3,4\n");
        EXPECT_EQ(load(path), LoadOutcome::Stopped);
        EXPECT_EQ(prompt.asked, QStringList{"Encountered an improper argument.\n\n" + path + ", line 4, column "
                                            + QString::number(c.column) + ": " + c.why});
        EXPECT_EQ(column(0), (QStringList{"1", "2"}));
        EXPECT_TRUE(table.modified);
    }
}

// The second data line's tenth field is empty; loading stops there without any message, so only
// the first data row is kept.
TEST_F(MatchFile, BarLineEndingAtItsNinthFieldEndsTheLoadSilently)
{
    load(write("1|Match Type|Number|RED 1|RED 2|RED 3|BLUE 1|BLUE 2|BLUE 3|x\n"
               "1|1|1|1|2|0|3|4|0|x\n1|1|2|1|2|0|3|4|0|\n1|1|3|1|2|0|3|4|0|x\n"));
    EXPECT_TRUE(prompt.asked.isEmpty());
    EXPECT_EQ(column(0), QStringList{"1"});
}

TEST_F(MatchFile, FileThatCannotBeOpened)
{
    preset();
    const QString missing = dir.filePath(QStringLiteral("none.csv"));
    EXPECT_EQ(load(missing), LoadOutcome::Unchanged);
    // The reason is the system's text for the failed open; the save check fixes only the start of
    // the message, since that text can vary.
    EXPECT_EQ(prompt.asked, QStringList{"Unable to open file " + missing + " because No such file or directory"});
    EXPECT_EQ(table.rowCount(), 1);

    prompt.asked.clear();
    EXPECT_FALSE(SaveMatchFile(dir.filePath(QStringLiteral("no/such/dir.csv")), table, prompt));
    ASSERT_EQ(prompt.asked.size(), 1);
    EXPECT_TRUE(prompt.asked[0].startsWith("Unable to open file " + dir.filePath(QStringLiteral("no/such/dir.csv")) + " because "));
}

// A fixed seed makes the 200000 bytes of noise the same on every run; each byte is bits 16 to 23
// of the linear congruential state.
TEST_F(MatchFile, BinaryFilesNeverCrash)
{
    QByteArray noise;
    quint32 seed = 12345;
    for (int i = 0; i < 200000; ++i) {
        seed = seed * 1103515245u + 12345u;
        noise.append(static_cast<char>(seed >> 16));
    }
    for (const QByteArray& header :
         {QByteArray(), QByteArray("Match,Red Team 1,Red Team 2,Blue Team 1,Blue Team 2\n")}) {
        table = MatchTable();
        const LoadOutcome outcome = load(write(header + noise));
        EXPECT_NE(outcome, LoadOutcome::Loaded);
        // asked is not cleared between the two loads, so this bound of four covers both loads
        // together.
        EXPECT_LE(prompt.asked.size(), 2 * 2);
    }
}

// A block before the header is applied; Password keeps its inner spaces but loses its outer ones.
TEST_F(MatchFile, ConfigurationBlockInTheFile)
{
    load(write("MajorVersion 1\r\nAutonomousPeriod 20\r\nTeleopPeriod 100\r\nEndOfMatchWarning 15\r\n"
               "Password   field 7 \r\nEndConfig\r\n"
               "Match,Red Team 1,Red Team 2,Blue Team 1,Blue Team 2\r\n1,1,2,3,4\r\n"));
    EXPECT_EQ(table.rowCount(), 1);
    EXPECT_EQ(settings.autonomousSeconds, 20);
    EXPECT_EQ(settings.teleopSeconds, 100);
    EXPECT_EQ(settings.warningSeconds, 15);
    EXPECT_EQ(settings.password, "field 7");
}

// Saving quotes every field, doubles quotes inside them, ends lines with CR LF and writes Latin-1.
// It moves the third teams after Match Type and appends Status as typed, and an empty label is
// written as "1". Loading the file gives back the same rows.
TEST_F(MatchFile, SaveThenLoadKeepsStatusAndType)
{
    // Team cells hold team numbers only; quotes and commas go in a label.
    table.AddMatchRow("x\"y,z", 1, "0001", "0002", {}, "0003", "0004", {}, "Played", MatchTable::kAtEnd);
    table.AddMatchRow("", 0, "0007", "", {}, "0006", "0005", {}, {}, MatchTable::kAtEnd);
    table.AddMatchRow("SF-1", 4, "0011", "0012", "0013", "0014", "0015", "0016", "Halted", MatchTable::kAtEnd);
    table.AddMatchRow("Q\u00fc", 2, "0021", "0022", {}, "0023", "0024", {}, "whatever was typed", MatchTable::kAtEnd);
    const QString path = dir.filePath(QStringLiteral("saved.csv"));
    ASSERT_TRUE(SaveMatchFile(path, table, prompt));

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_EQ(bytes,
              "\"Match\",\"Red Team 1\",\"Red Team 2\",\"Blue Team 1\",\"Blue Team 2\",\"Match Type\","
              "\"Red Team 3\",\"Blue Team 3\",\"Status\"\r\n"
              "\"x\"\"y,z\",\"0001\",\"0002\",\"0003\",\"0004\",\"1\",\"\",\"\",\"Played\"\r\n"
              "\"1\",\"0007\",\"\",\"0006\",\"0005\",\"0\",\"\",\"\",\"\"\r\n"
              "\"SF-1\",\"0011\",\"0012\",\"0014\",\"0015\",\"4\",\"0013\",\"0016\",\"Halted\"\r\n"
              "\"Q\xFC\",\"0021\",\"0022\",\"0023\",\"0024\",\"2\",\"\",\"\",\"whatever was typed\"\r\n")
        << "Latin-1 with CR LF";

    const MatchTable saved = table;
    table = MatchTable();
    EXPECT_EQ(load(path), LoadOutcome::Loaded);
    EXPECT_TRUE(prompt.asked.isEmpty()) << prompt.asked.join('|').toStdString();
    ASSERT_EQ(table.rowCount(), saved.rowCount());
    for (int r = 0; r < saved.rowCount(); ++r)
        EXPECT_EQ(table.row(r), saved.row(r)) << r;

    // RebuildSchedule maps status text back to numbers through the texts set on the schedule.
    CMatchArray schedule;
    schedule.SetStatusTexts("Played", "Halted");
    table.RebuildSchedule(schedule);
    EXPECT_EQ(schedule.GetMatch(0)->m_nStatus, 1);
    EXPECT_EQ(schedule.GetMatch(2)->m_nStatus, 2);
    EXPECT_EQ(schedule.GetMatch(2)->m_nType, 4) << "a Final of alliances of three stays a Final";
    EXPECT_EQ(schedule.GetMatch(2)->m_strBlue3, "0016");
}

// Any character outside Latin-1 makes the save write UTF-8 after a byte-order mark, and the load
// reads it back unchanged.
TEST_F(MatchFile, TextBeyondLatin1IsSavedAsUtf8)
{
    table.AddMatchRow("\u041c1", 0, "0001", "0002", {}, "0003", "0004", {}, {}, MatchTable::kAtEnd);
    const QString path = dir.filePath(QStringLiteral("utf8.csv"));
    ASSERT_TRUE(SaveMatchFile(path, table, prompt));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF\"Match\""));
    EXPECT_TRUE(bytes.contains("\r\n\"\xD0\x9C" "1\","));
    table = MatchTable();
    load(path);
    EXPECT_EQ(table.cell(0, 0), QStringLiteral("\u041c1"));

    // Latin-1 text whose bytes happen to be UTF-8 ("Ã¼" is how "ü" looks
    // when UTF-8 is read as Latin-1) would read back as "ü": UTF-8 as well.
    table = MatchTable();
    table.AddMatchRow(QStringLiteral("\u00c3\u00bc"), 0, "0001", "0002", {}, "0003", "0004", {}, {},
                      MatchTable::kAtEnd);
    ASSERT_TRUE(SaveMatchFile(path, table, prompt));
    table = MatchTable();
    load(path);
    EXPECT_EQ(table.cell(0, 0), QStringLiteral("\u00c3\u00bc"));
}

// With N fields, match i goes to field (i-1) mod N, and the table lists each field's matches as
// one block, in field order. The current row is where the chosen field's block starts; in these
// cases it is -1 for field 0 or for a field with no matches. For 4 fields and 10 matches the
// blocks hold 3, 3, 2 and 2 rows, so field 3 starts at row 8.
TEST_F(MatchFile, FieldAllocationRegroupsIntoBlocks)
{
    struct Case {
        int fields;
        int field;
        int matches;
        QStringList order;
        int current;
    };
    const Case cases[] = {
        {1, 0, 5, {"1", "2", "3", "4", "5"}, -1},
        {2, 0, 8, {"1", "3", "5", "7", "2", "4", "6", "8"}, -1},
        {2, 0, 7, {"1", "3", "5", "7", "2", "4", "6"}, -1},
        {2, 1, 7, {"1", "3", "5", "7", "2", "4", "6"}, 4},
        {3, 2, 9, {"1", "4", "7", "2", "5", "8", "3", "6", "9"}, 6},
        {3, 1, 10, {"1", "4", "7", "10", "2", "5", "8", "3", "6", "9"}, 4},
        {4, 3, 10, {"1", "5", "9", "2", "6", "10", "3", "7", "4", "8"}, 8},
        {4, 3, 3, {"1", "2", "3"}, -1},
        {4, 2, 3, {"1", "2", "3"}, 2},
    };
    for (const Case& c : cases) {
        QByteArray text = "Match,Red Team 1,Red Team 2,Blue Team 1,Blue Team 2\n";
        for (int m = 1; m <= c.matches; ++m)
            text += QByteArray::number(m) + ",1,2,3,4\n";
        table = MatchTable();
        load(write(text), {c.fields, c.field});
        EXPECT_EQ(column(0), c.order) << c.fields << " fields, field " << c.field;
        EXPECT_EQ(table.currentRow, c.current) << c.fields << " fields, field " << c.field;
        // CurrentRowAfterLoad gives the same row from the counts alone, without a table.
        EXPECT_EQ(CurrentRowAfterLoad(c.field, c.fields, c.matches), c.current);
    }
}

// With two fields, one block holds 7 and the first empty label and the other holds 20 and the
// second. Each empty label takes the number after the row above it in its block, giving 8 and 21.
TEST_F(MatchFile, EmptyLabelsAreNumberedAfterTheRowAboveInTheirBlock)
{
    load(write("Match,Red Team 1,Red Team 2,Blue Team 1,Blue Team 2\n"
               "7,1,2,3,4\n20,1,2,3,4\n,1,2,3,4\n,1,2,3,4\n"),
         {2, 0});
    EXPECT_EQ(column(0), (QStringList{"7", "8", "20", "21"}));
}

// LoadScheduleFile makes the first match current and splits joined alliances into three teams per
// colour; a missing file returns false and leaves the schedule as it was.
TEST_F(MatchFile, StartupScheduleMakesTheEarliestMatchCurrent)
{
    CMatchArray schedule;
    schedule.SetStatusTexts("Played", "Halted");
    ASSERT_TRUE(LoadScheduleFile(fixture("spreadsheet.csv"), schedule, prompt, settings));
    EXPECT_EQ(schedule.GetCount(), 7);
    EXPECT_EQ(schedule.GetCurrentIndex(), 0);
    const CMatch& semi = *schedule.GetMatch(4);
    EXPECT_EQ(semi.m_strRed3, "0003");
    EXPECT_EQ(semi.m_strBlue3, "0006");
    EXPECT_EQ(semi.m_nType, 3);
    EXPECT_FALSE(LoadScheduleFile(dir.filePath("missing.csv"), schedule, prompt, settings));
    EXPECT_EQ(schedule.GetCount(), 7);
}

// An autosave at MatchAutosave::PathFor(path) holding one played match stands for unsaved edits;
// the prompt's answer decides which list loads.
TEST_F(MatchFile, StartupScheduleOffersUnsavedChangesOnce)
{
    const QString path = write("Match,Red Team 1,Red Team 2,Blue Team 1,Blue Team 2\r\n1,1,2,3,4\r\n2,5,6,7,8\r\n");
    table.AddMatchRow("2", 1, "0005", "0006", {}, "0007", "0008", {}, "Played", MatchTable::kAtEnd);
    ASSERT_TRUE(SaveMatchFile(MatchAutosave::PathFor(path), table, prompt));

    CMatchArray schedule;
    schedule.SetStatusTexts("Played", "Halted");
    prompt.answers = {Prompt::Answer::Yes};
    // Yes loads the autosave's single match with its status, while the schedule still names the
    // original file.
    ASSERT_TRUE(LoadScheduleFile(path, schedule, prompt, settings));
    EXPECT_EQ(prompt.asked.size(), 1);
    ASSERT_EQ(schedule.GetCount(), 1);
    EXPECT_EQ(schedule.GetMatch(0)->m_nStatus, 1);
    EXPECT_EQ(schedule.m_strFile, path);

    prompt.answers = {Prompt::Answer::No};
    // No loads the original file's two matches and deletes the autosave, so the following load
    // finds nothing to offer and asks nothing.
    ASSERT_TRUE(LoadScheduleFile(path, schedule, prompt, settings));
    EXPECT_EQ(schedule.GetCount(), 2);
    EXPECT_FALSE(QFile::exists(MatchAutosave::PathFor(path)));
    ASSERT_TRUE(LoadScheduleFile(path, schedule, prompt, settings));
    EXPECT_EQ(prompt.asked.size(), 2) << "asked once per kept list";
}

}
