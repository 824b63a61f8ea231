/*
 * Tests how MatchLog appends each MatchLogRow to a CSV and an HTML log under temporary folders,
 * and how MatchLogFormat turns a row into cells, a quoted CSV line and an escaped HTML table. The
 * fixture builds MatchLog on a FakeClock, a RecordingLog and a scripted ActingPrompt. Tests swap
 * in a file opener to simulate refusing folders, locks and stalled disks, and a URL opener in
 * place of a browser. When a MatchLogWriter is set, files are written on its thread and Drain
 * waits for that work; rows that cannot go now are queued, held or dropped as the prompt's answers
 * decide.
 */
#include "fcs/app/DataFolders.h"
#include "fcs/app/MatchLog.h"
#include "fcs/app/MatchLogWriter.h"
#include "platform/Prompt.h"
#include "tests/support/FakeClock.h"
#include "tests/support/RecordingLog.h"
#include "tests/support/TempDir.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <future>
#include <fcntl.h>
#include <functional>
#include <sys/file.h>
#include <unistd.h>

namespace {

// Answers from a script; an action may run while a question is open, as
// other events do while a message box is shown.
class ActingPrompt : public Prompt {
public:
    // Each question is recorded, then the next scripted action runs before the answer returns, so
    // an action can change the world between the question and the reply. A null action is a
    // placeholder for a question where nothing happens. With no scripted answer left, an Ok-only
    // box answers Ok and any other answers Cancel.
    Answer ask(const QString& text, Buttons buttons, Icon) override
    {
        asked << text;
        if (!actions.empty()) {
            auto action = std::move(actions.front());
            actions.pop_front();
            if (action)
                action();
        }
        if (answers.empty())
            return buttons == Buttons::Ok ? Answer::Ok : Answer::Cancel;
        const Answer answer = answers.front();
        answers.pop_front();
        return answer;
    }
    std::deque<Answer> answers;
    std::deque<std::function<void()>> actions;
    QStringList asked;
};

QString readAll(const QString& path)
{
    QFile file(path);
    // A missing or unreadable file reads as an empty string, which tests use to mean nothing was
    // written.
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QString();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

qint64 localSeconds(int hour, int minute, int second)
{
    // The time is local, so the formatted cell "11-Dec-2026 02:05:09 PM" matches in any time zone.
    return QDateTime(QDate(2026, 12, 11), QTime(hour, minute, second)).toSecsSinceEpoch();
}

// The figures give the expected cells in order. 3600 is Joystick Sent, LostDuringMatch 4 is the
// next column, 18 lost joysticks shows as "00:01", and millivolts show as volts, so 7850 becomes
// "7.850V".
MatchLogRow sampleRow(const QString& team = QStringLiteral("1234"))
{
    MatchLogRow row;
    row.record = {QStringLiteral("12"), localSeconds(14, 5, 9), QStringLiteral("00:30"),
                  QStringLiteral("02:00"), QStringLiteral("Played")};
    row.position = 2;
    row.team = team;
    row.teleopProgram = QStringLiteral("Teleop.rxe");
    row.initialProgram = QStringLiteral("Auto.rxe");
    row.protocolMajor = 1;
    row.protocolMinor = 124;
    row.firmwareMajor = 1;
    row.firmwareMinor = 29;
    row.moduleVersionText = QStringLiteral("2.05");
    row.notes = QStringLiteral("Auto E-Stop - ");
    using R = MatchLogRow;
    auto& s = row.stats;
    s[R::MessagesSent] = 3600;
    s[R::LostJoysticks] = 18;
    s[R::LostDuringMatch] = 4;
    s[R::Reconnects] = 1;
    s[R::StartNxtMv] = 7850;
    s[R::EndNxtMv] = 7499;
    s[R::StartModuleMv] = 11000;
    s[R::EndModuleMv] = 10987;
    // Band 1 has a final reading, bands 0, 2 and 3 do not.
    s[R::CounterStart0] = s[R::CounterEnd0] = 2;
    s[R::CounterStart1] = 10;
    s[R::CounterEnd1] = 13;
    s[R::CounterStart2] = s[R::CounterEnd2] = 5;
    s[R::CounterStart3] = s[R::CounterEnd3] = 100;
    row.current = {7, 99, 9, 160, 6999, 8123};
    return row;
}

class MatchLogTest : public ::testing::Test {
protected:
    // Members are built in declaration order, so temp, folders, clock, debugLog and prompt all
    // exist before log takes references to them. The clock starts at 4321, the value that
    // pendingMatchLogUpload and the written handler later report.
    MatchLogTest() : folders(temp.folders()), log(clock, folders, debugLog, prompt)
    {
        clock.set(4321);
    }

    // A folder that refuses writes, as a read-only folder would for a user
    // who is not root (tests run as root, where permission bits do not stop writes).
    void refuseWrites(bool refuse)
    {
        readOnly = refuse;
        // Only Append opens fail, with EACCES, and readOnly is read at each open rather than
        // captured. An action can therefore clear it while a question is open, and the retry then
        // succeeds; every other open goes to the real OpenLogFile.
        log.setFileOpener([this](const QString& path, MatchLog::OpenMode mode, int& cause)
                              -> std::unique_ptr<QFile> {
            if (readOnly && mode == MatchLog::OpenMode::Append) {
                cause = EACCES;
                return nullptr;
            }
            return MatchLog::OpenLogFile(path, mode, cause);
        });
    }

    QString csv() const { return readAll(log.csvPath()); }

    TempFolders temp;
    DataFolders folders;
    FakeClock clock;
    RecordingLog debugLog;
    ActingPrompt prompt;
    MatchLog log;
    bool readOnly = false;
};

TEST(MatchLogFormatTest, CellsFollowTheHeaderColumns)
{
    const QString expected = QStringLiteral(
        "\"12\",\"11-Dec-2026 02:05:09 PM\",\"00:30\",\"02:00\",\"Played\",\"1234\","
        "\"Blue Team 1\",3600,4,\"00:01\",1,\"7.850V\",\"7.499V\",\"11.000V\",\"10.987V\","
        "\"Teleop.rxe\",\"Auto.rxe\",\"P1.124 F1.29 S2.05 Auto E-Stop - \","
        "\"5\",\"3\",\"4\",\"60\",\"6.999V\",\"8.123V\"\n");
    // The cell count must equal the header's comma count plus one, which is 24 columns.
    EXPECT_EQ(MatchLogFormat::CsvLine(sampleRow()), expected);
    EXPECT_EQ(MatchLogFormat::Cells(sampleRow()).size(),
              MatchLogFormat::CsvHeader().count(QLatin1Char(',')) + 1);
}

TEST(MatchLogFormatTest, JoystickDisconnectTime)
{
    struct Case { qint32 lost; bool isText; const char* cell; };
    // A count of zero is written as a bare number. Any other count becomes quoted mm:ss text,
    // which column 9 of the CSV line must show with or without quotes accordingly.
    for (const Case& c : {Case{0, false, "0"}, Case{18, true, "00:01"}, Case{1000, true, "00:30"},
                          Case{17, true, "00:00"}, Case{33 * 61, true, "01:01"}}) {
        const MatchLogCell cell = MatchLogFormat::JoystickDiscCell(c.lost);
        EXPECT_EQ(cell.isText, c.isText) << c.lost;
        EXPECT_EQ(cell.value, QLatin1String(c.cell)) << c.lost;
        MatchLogRow row = sampleRow();
        row.stats[MatchLogRow::LostJoysticks] = c.lost;
        // Splitting on commas finds column 9 only because no earlier cell of sampleRow contains a
        // comma.
        const QString column = MatchLogFormat::CsvLine(row).split(QLatin1Char(','))[9];
        EXPECT_EQ(column, c.isText ? QStringLiteral("\"%1\"").arg(c.cell) : QString(c.cell));
    }
}

TEST(MatchLogFormatTest, PositionNamesAndVoltages)
{
    // Positions 0 to 3 have names. Position 4 and -1 fall outside them and give an empty cell.
    const char* names[] = {"Red Team 1", "Red Team 2", "Blue Team 1", "Blue Team 2", "", ""};
    const int positions[] = {0, 1, 2, 3, 4, -1};
    for (int i = 0; i < 6; ++i) {
        MatchLogRow row = sampleRow();
        row.position = positions[i];
        EXPECT_EQ(MatchLogFormat::Cells(row)[6].value, QLatin1String(names[i]));
    }
    MatchLogRow row = sampleRow();
    // Millivolts are shown with three decimals and keep their sign, so -1 becomes "-0.001V".
    row.stats[MatchLogRow::StartNxtMv] = 0;
    row.stats[MatchLogRow::EndNxtMv] = -1;
    EXPECT_EQ(MatchLogFormat::Cells(row)[11].value, QStringLiteral("0.000V"));
    EXPECT_EQ(MatchLogFormat::Cells(row)[12].value, QStringLiteral("-0.001V"));
}

TEST(MatchLogFormatTest, RobotTextCannotBreakColumnsOrRunInTheReport)
{
    MatchLogRow row = sampleRow(QStringLiteral("12\"34"));
    row.notes = QStringLiteral("<script>alert(\"x&y\")</script>");
    const QString csv = MatchLogFormat::CsvLine(row);
    // A quote in robot text is doubled in the CSV, while the HTML replaces it with &quot; and
    // escapes <, > and &.
    EXPECT_TRUE(csv.contains(QStringLiteral(",\"12\"\"34\",")));
    EXPECT_TRUE(csv.contains(QStringLiteral("<script>alert(\"\"x&y\"\")</script>\"")));
    // Every quote is paired, so a spreadsheet still sees 24 columns.
    EXPECT_EQ(csv.count(QLatin1Char('"')) % 2, 0);

    const QString html = MatchLogFormat::HtmlLine(row);
    EXPECT_TRUE(html.startsWith(QStringLiteral("<table><tr><td>12</td>")));
    EXPECT_TRUE(html.endsWith(QStringLiteral("</tr></table>\n")));
    EXPECT_TRUE(html.contains(QStringLiteral("<td>12&quot;34</td>")));
    EXPECT_TRUE(html.contains(
        QStringLiteral("&lt;script&gt;alert(&quot;x&amp;y&quot;)&lt;/script&gt;</td>")));
    EXPECT_FALSE(html.contains(QStringLiteral("<script")));
    EXPECT_EQ(html.count(QStringLiteral("<td>")), 24);
}

TEST(MatchLogFormatTest, RobotTextCannotRunAsASpreadsheetFormula)
{
    struct Case { const char* text; const char* cell; };
    // Text that starts with =, +, -, @ or a tab gets a leading apostrophe in the CSV. "-12" and
    // "+3.5" are left alone, as is "Drive=1", whose = is not at the start.
    const Case cases[] = {
        {"=HYPERLINK(\"http://x\",\"y\")", "\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\""},
        {"+cmd|' /C calc'!A0", "\"'+cmd|' /C calc'!A0\""},
        {"-1+2", "\"'-1+2\""},
        {"@SUM(A1)", "\"'@SUM(A1)\""},
        {"\t=1", "\"'\t=1\""},
        {"-12", "\"-12\""},
        {"+3.5", "\"+3.5\""},
        {"Drive=1", "\"Drive=1\""},
        {"", "\"\""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MatchLogFormat::CsvText(QString::fromLatin1(c.text)), QLatin1String(c.cell)) << c.text;
        MatchLogRow row = sampleRow();
        row.teleopProgram = QString::fromLatin1(c.text);
        EXPECT_TRUE(MatchLogFormat::CsvLine(row).contains(QLatin1Char(',') + QLatin1String(c.cell) + QLatin1Char(',')))
            << c.text;
        // The report shows the text as it came.
        EXPECT_EQ(MatchLogFormat::Cells(row)[15].value, QString::fromLatin1(c.text));
    }
    MatchLogRow row = sampleRow();
    row.stats[MatchLogRow::StartNxtMv] = -1;
    // A negative voltage cell is not one of the bare numbers above, so it is prefixed as well.
    EXPECT_TRUE(MatchLogFormat::CsvLine(row).contains(QStringLiteral(",\"'-0.001V\",")));
}

TEST_F(MatchLogTest, NewInstallationGetsFoldersHeaderOnceAndCrLfLines)
{
    // Two rows into a fresh installation create the folders and write the header once. Every line
    // ends with CR LF, and the HTML log gets one table per row.
    log.WriteMatchLogRow(sampleRow(QStringLiteral("1")));
    log.WriteMatchLogRow(sampleRow(QStringLiteral("2")));

    EXPECT_TRUE(log.csvPath().startsWith(temp.folders().documents + QStringLiteral("/Tervana FCS/MatchLog/")));
    const QString text = csv();
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 4); // header, two rows, the empty rest after the last line end
    EXPECT_EQ(lines[0] + QLatin1Char('\n'), MatchLogFormat::CsvHeader());
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("\"12\",")));
    EXPECT_TRUE(lines[1].contains(QStringLiteral(",\"1\",\"Blue Team 1\",")));
    EXPECT_TRUE(lines[2].contains(QStringLiteral(",\"2\",\"Blue Team 1\",")));
    EXPECT_TRUE(lines[3].isEmpty());
    EXPECT_EQ(text.count(QStringLiteral("Match#")), 1);
    // Any LF not preceded by a CR would match here.
    EXPECT_FALSE(text.contains(QRegularExpression(QStringLiteral("[^\r]\n"))));

    const QString html = readAll(log.htmlPath());
    EXPECT_EQ(html.count(QStringLiteral("<table><tr>")), 2);
    EXPECT_TRUE(html.endsWith(QStringLiteral("</tr></table>\r\n")));
    EXPECT_TRUE(prompt.asked.isEmpty());
}

TEST_F(MatchLogTest, CompletedWriteRecordsTheClockForUpload)
{
    QList<qint32> told;
    // The handler and pendingMatchLogUpload both report the clock's 4321 after a completed write.
    log.setWrittenHandler([&told](qint32 ms) { told << ms; });
    EXPECT_EQ(log.pendingMatchLogUpload(), 0);
    log.WriteMatchLogRow(sampleRow());
    EXPECT_EQ(log.pendingMatchLogUpload(), 4321);
    EXPECT_EQ(told, QList<qint32>{4321});
    log.clearPendingMatchLogUpload();

    refuseWrites(true); // a dropped row leaves nothing to upload
    log.WriteMatchLogRow(sampleRow());
    EXPECT_EQ(log.pendingMatchLogUpload(), 0);
    EXPECT_EQ(told.size(), 1);
}

TEST_F(MatchLogTest, ReadOnlyFolderCancelDropsTheRowAndRetryWritesItLater)
{
    // The first row reaches both files. With the folder refusing, Cancel drops row 2222 from the
    // CSV and the HTML alike, and the debug log records the path and EACCES.
    log.WriteMatchLogRow(sampleRow(QStringLiteral("1111")));

    refuseWrites(true);
    prompt.answers = {Prompt::Answer::Cancel};
    log.WriteMatchLogRow(sampleRow(QStringLiteral("2222")));
    ASSERT_EQ(prompt.asked.size(), 1);
    EXPECT_TRUE(prompt.asked[0].startsWith(QStringLiteral("The MatchLog.csv file is in use")));
    EXPECT_TRUE(debugLog.lines.contains(
        QStringLiteral("-1|Unable to open \"%1\" - Cause=%2").arg(log.csvPath()).arg(EACCES)));
    EXPECT_FALSE(csv().contains(QStringLiteral("2222")));
    EXPECT_FALSE(readAll(log.htmlPath()).contains(QStringLiteral("2222")));

    // The operator frees the folder while the question is open, then answers Retry.
    prompt.asked.clear();
    prompt.answers = {Prompt::Answer::Retry};
    // The action frees the folder before Retry is answered, so 3333 is written and the header
    // still appears only once.
    prompt.actions = {[this] { readOnly = false; }};
    log.WriteMatchLogRow(sampleRow(QStringLiteral("3333")));
    EXPECT_EQ(prompt.asked.size(), 1);
    const QString text = csv();
    EXPECT_TRUE(text.contains(QStringLiteral("\"1111\"")));
    EXPECT_TRUE(text.contains(QStringLiteral("\"3333\"")));
    EXPECT_FALSE(text.contains(QStringLiteral("2222")));
    EXPECT_EQ(text.count(QStringLiteral("Match#")), 1);
    EXPECT_EQ(readAll(log.htmlPath()).count(QStringLiteral("<table>")), 2);
}

TEST_F(MatchLogTest, FileLockedByAnotherWriterIsInUseUntilReleased)
{
    log.WriteMatchLogRow(sampleRow(QStringLiteral("1111")));
    // A second descriptor holds an exclusive flock on the CSV, so MatchLog sees the file as in
    // use.
    const int holder = ::open(QFile::encodeName(log.csvPath()).constData(), O_RDWR);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);

    prompt.answers = {Prompt::Answer::Retry, Prompt::Answer::Retry};
    // The first Retry finds the lock still held and asks again. The second question's action
    // releases the lock, so that Retry writes 2222 after 1111.
    prompt.actions = {nullptr, [holder] { ::flock(holder, LOCK_UN); }};
    log.WriteMatchLogRow(sampleRow(QStringLiteral("2222")));
    ::close(holder);

    ASSERT_EQ(prompt.asked.size(), 2); // still locked after the first Retry
    EXPECT_TRUE(prompt.asked[1].startsWith(QStringLiteral("The MatchLog.csv file is in use")));
    EXPECT_TRUE(csv().contains(QStringLiteral("\"1111\"")));
    EXPECT_TRUE(csv().contains(QStringLiteral("\"2222\"")));
}

TEST_F(MatchLogTest, HtmlInUseCancelAlsoDropsTheCsvRow)
{
    log.WriteMatchLogRow(sampleRow(QStringLiteral("1111")));
    log.setFileOpener([this](const QString& path, MatchLog::OpenMode mode, int& cause)
                          -> std::unique_ptr<QFile> {
        // Only the HTML append fails, and Cancel then keeps 2222 out of the CSV too, so the two
        // logs hold the same rows.
        if (path == log.htmlPath() && mode == MatchLog::OpenMode::Append) {
            cause = EWOULDBLOCK;
            return nullptr;
        }
        return MatchLog::OpenLogFile(path, mode, cause);
    });
    log.WriteMatchLogRow(sampleRow(QStringLiteral("2222")));
    ASSERT_EQ(prompt.asked.size(), 1);
    EXPECT_TRUE(prompt.asked[0].startsWith(QStringLiteral("The MatchLog.html file is in use")));
    EXPECT_FALSE(csv().contains(QStringLiteral("2222")));
    EXPECT_TRUE(csv().contains(QStringLiteral("1111")));
}

TEST_F(MatchLogTest, OtherFailureIsUnrecoverable)
{
    // A directory at the CSV path fails with EISDIR, which gets a single Ok message instead of
    // Retry. Nothing is written to the HTML log and nothing is left to upload.
    QDir().mkpath(log.csvPath()); // a folder where the file should be
    log.WriteMatchLogRow(sampleRow());
    EXPECT_EQ(prompt.asked, QStringList{QStringLiteral("Unrecoverable error attempting to open Matchlog.csv")});
    EXPECT_TRUE(debugLog.lines.contains(
        QStringLiteral("-1|Unable to open \"%1\" - Cause=%2").arg(log.csvPath()).arg(EISDIR)));
    EXPECT_FALSE(QFile::exists(log.htmlPath()));
    EXPECT_EQ(log.pendingMatchLogUpload(), 0);
}

TEST_F(MatchLogTest, RowsArrivingDuringAQuestionAreWrittenNewestFirst)
{
    // The file is there and its folder writable: it is in use, which asks Retry
    // (a folder that refuses is reported once instead).
    QDir().mkpath(QFileInfo(log.csvPath()).absolutePath());
    ASSERT_TRUE(QFile(log.csvPath()).open(QIODevice::WriteOnly));
    refuseWrites(true);
    prompt.answers = {Prompt::Answer::Retry};
    // While A waits on the question, B and C arrive and are queued behind it. After Retry, A is
    // written first and the queue follows newest first, so the order is C then B.
    prompt.actions = {[this] {
        log.WriteMatchLogRow(sampleRow(QStringLiteral("B")));
        log.WriteMatchLogRow(sampleRow(QStringLiteral("C")));
        EXPECT_TRUE(log.isWriting());
        EXPECT_EQ(log.queuedRows(), 2u);
        readOnly = false;
    }};
    log.WriteMatchLogRow(sampleRow(QStringLiteral("A")));

    const QStringList lines = csv().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 4);
    EXPECT_TRUE(lines[1].contains(QStringLiteral(",\"A\",")));
    EXPECT_TRUE(lines[2].contains(QStringLiteral(",\"C\",")));
    EXPECT_TRUE(lines[3].contains(QStringLiteral(",\"B\",")));
    EXPECT_FALSE(log.isWriting());
    EXPECT_EQ(log.queuedRows(), 0u);
}

// A disk that stalls holds the writer's thread, never the caller (the tick):
// the rows wait, none is lost, and they reach the file once the disk moves.
TEST_F(MatchLogTest, AStalledDiskHoldsTheWriterNotTheCallerAndTheRowsFollowOnceItMoves)
{
    // The opener waits up to 20 s for the disk to move. If it ran on the caller's thread, this
    // test thread could not reach set_value until that wait timed out, and callerHeld would record
    // it.
    log.setWriter(std::make_unique<MatchLogWriter>());
    std::promise<void> diskMoves;
    const std::shared_future<void> moved = diskMoves.get_future().share();
    std::atomic<bool> callerHeld{false};
    log.setFileOpener([moved, &callerHeld](const QString& path, MatchLog::OpenMode mode, int& cause) {
        // Were the caller waiting for this, the disk would never move: the
        // wait ends by itself, and the test fails rather than hangs.
        if (moved.wait_for(std::chrono::seconds(20)) != std::future_status::ready)
            callerHeld = true;
        return MatchLog::OpenLogFile(path, mode, cause);
    });

    for (const char* team : {"1", "2", "3", "4"})
        log.WriteMatchLogRow(sampleRow(QString::fromLatin1(team)));
    // RetryHeldRows returns at once with row 1 at the writer, so the file is still empty.
    log.RetryHeldRows();
    EXPECT_TRUE(log.isWriting());
    EXPECT_EQ(log.queuedRows(), 3u); // one row with the writer
    EXPECT_TRUE(csv().isEmpty());

    diskMoves.set_value();
    ASSERT_TRUE(log.Drain(10000));
    EXPECT_FALSE(callerHeld);
    const QStringList lines = csv().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 5);
    for (int i = 0; i < 4; ++i) // in the order they came
        EXPECT_TRUE(lines[i + 1].contains(QStringLiteral(",\"%1\",").arg(i + 1))) << i;
    EXPECT_EQ(log.pendingMatchLogUpload(), 4321);
    EXPECT_FALSE(log.isWriting());
    EXPECT_TRUE(prompt.asked.isEmpty());
}

// With the writer, nothing is lost either way a row cannot go now: a writer
// with no room and a folder that refuses both keep it for the retry between
// matches, and say so.
TEST_F(MatchLogTest, AFullWriterOrARefusingFolderKeepsTheRowsForTheRetry)
{
    auto owned = std::make_unique<MatchLogWriter>(1);
    MatchLogWriter& writer = *owned;
    log.setWriter(std::move(owned));
    // Something else has the writer's one place, stuck on the disk.
    std::promise<void> diskMoves;
    const std::shared_future<void> moved = diskMoves.get_future().share();
    ASSERT_TRUE(writer.submit([moved] { moved.wait(); }, [] {}));

    log.WriteMatchLogRow(sampleRow(QStringLiteral("1111")));
    EXPECT_EQ(log.heldRows(), 1u);
    EXPECT_FALSE(log.isWriting());
    EXPECT_EQ(writer.refused(), 1u);
    EXPECT_EQ(debugLog.lines.filter(QStringLiteral("Match log writer busy")).size(), 1);
    diskMoves.set_value();
    ASSERT_TRUE(log.Drain(10000));

    bool refuse = true;
    // With EROFS, row 2222 is held as well. The refusal is asked about once, with the system's
    // text for the error.
    log.setFileOpener([&refuse](const QString& path, MatchLog::OpenMode mode, int& cause) -> std::unique_ptr<QFile> {
        if (refuse) {
            cause = EROFS;
            return nullptr;
        }
        return MatchLog::OpenLogFile(path, mode, cause);
    });
    log.WriteMatchLogRow(sampleRow(QStringLiteral("2222")));
    ASSERT_TRUE(log.Drain(10000));
    EXPECT_EQ(log.heldRows(), 2u);
    ASSERT_EQ(prompt.asked.size(), 1); // the folder's refusal, told once
    EXPECT_TRUE(prompt.asked[0].contains(QString::fromLocal8Bit(std::strerror(EROFS))));
    EXPECT_TRUE(csv().isEmpty());

    refuse = false;
    clock.advance(6000);
    // Once the folder accepts writes, RetryHeldRows writes both held rows oldest first and asks
    // nothing more.
    log.RetryHeldRows();
    ASSERT_TRUE(log.Drain(10000));
    EXPECT_EQ(log.heldRows(), 0u);
    const QStringList lines = csv().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[1].contains(QStringLiteral(",\"1111\","))); // oldest first
    EXPECT_TRUE(lines[2].contains(QStringLiteral(",\"2222\",")));
    EXPECT_EQ(prompt.asked.size(), 1);
}

TEST_F(MatchLogTest, OldFormatHtmlIsRenamedAfterConfirmation)
{
    folders.FolderPath(265);
    writeFile(log.htmlPath(), "<script src=\"x.js\"></script>");
    writeFile(log.htmlPath() + QStringLiteral("_old"), "older still");

    // Cancel leaves the old file in place and CheckHtmlLog returns false. The question and a debug
    // line name the path.
    prompt.answers = {Prompt::Answer::Cancel};
    EXPECT_FALSE(log.CheckHtmlLog());
    EXPECT_EQ(prompt.asked, QStringList{QStringLiteral("Found old version of %1. Ok to rename ?").arg(log.htmlPath())});
    EXPECT_TRUE(debugLog.lines.contains(QStringLiteral("-1|Old format \"%1\" file.").arg(log.htmlPath())));
    EXPECT_TRUE(readAll(log.htmlPath()).startsWith(QStringLiteral("<script")));

    prompt.answers = {Prompt::Answer::Ok};
    EXPECT_TRUE(log.CheckHtmlLog());
    EXPECT_EQ(readAll(log.htmlPath() + QStringLiteral("_old")), QStringLiteral("<script src=\"x.js\"></script>"));

    log.WriteMatchLogRow(sampleRow());
    EXPECT_TRUE(readAll(log.htmlPath()).startsWith(QStringLiteral("<table><tr><td>12</td>")));
}

// A row that finds the old-format HTML log asks once, on the caller's
// thread, whatever thread writes the files.
TEST_F(MatchLogTest, ARowThatMeetsTheOldFormatHtmlAsksAndIsWrittenAsAnswered)
{
    struct Case {
        bool writer;
        Prompt::Answer answer;
    };
    // Each case gets fresh folders and a fresh MatchLog, so no case sees another's files. With or
    // without a writer thread, the question is asked once on this thread.
    for (const Case c : {Case{false, Prompt::Answer::Ok}, Case{true, Prompt::Answer::Ok},
                         Case{false, Prompt::Answer::Cancel}, Case{true, Prompt::Answer::Cancel}}) {
        SCOPED_TRACE(::testing::Message() << "writer " << c.writer << ", rename " << (c.answer == Prompt::Answer::Ok));
        TempFolders here;
        DataFolders hereFolders(here.folders());
        MatchLog fresh(clock, hereFolders, debugLog, prompt);
        if (c.writer)
            fresh.setWriter(std::make_unique<MatchLogWriter>());
        hereFolders.FolderPath(265);
        writeFile(fresh.htmlPath(), "<script src=\"x.js\"></script>");
        prompt.asked.clear();
        prompt.answers = {c.answer};

        fresh.WriteMatchLogRow(sampleRow());
        ASSERT_TRUE(fresh.Drain(10000));
        EXPECT_EQ(prompt.asked,
                  QStringList{QStringLiteral("Found old version of %1. Ok to rename ?").arg(fresh.htmlPath())});
        const QString html = readAll(fresh.htmlPath());
        if (c.answer == Prompt::Answer::Ok) {
            EXPECT_TRUE(html.startsWith(QStringLiteral("<table><tr><td>12</td>")));
            EXPECT_TRUE(readAll(fresh.htmlPath() + QStringLiteral("_old")).startsWith(QStringLiteral("<script")));
        } else {
            EXPECT_TRUE(html.startsWith(QStringLiteral("<script")));
            // Cancel keeps the old content and appends the new table after it. The CSV row is
            // written whatever the answer.
            EXPECT_TRUE(html.contains(QStringLiteral("<table><tr><td>12</td>")));
        }
        EXPECT_TRUE(readAll(fresh.csvPath()).contains(QStringLiteral("\"1234\"")));
    }
}

TEST_F(MatchLogTest, HtmlLogOfTheCurrentFormatNeedsNoQuestion)
{
    folders.FolderPath(265);
    // None of these starts with the lowercase "<script". Empty, a shorter prefix and an uppercase
    // tag all pass without a question.
    for (const QByteArray& content : {QByteArray(), QByteArray("<scrip"), QByteArray("<SCRIPT>"),
                                      QByteArray("<table><tr>")}) {
        writeFile(log.htmlPath(), content);
        EXPECT_TRUE(log.CheckHtmlLog()) << content.constData();
    }
    EXPECT_TRUE(prompt.asked.isEmpty());
}

TEST_F(MatchLogTest, QrbReportCopiesTheTemplateAndOpensTheCopy)
{
    QList<QUrl> opened;
    // The opener records each URL instead of launching anything.
    log.setUrlOpener([&opened](const QUrl& url, const std::function<void(const QString&)>&) { opened << url; });
    QDir().mkpath(QFileInfo(log.reportTemplatePath()).path());
    writeFile(log.reportTemplatePath(), "<html>report</html>");
    QFile::setPermissions(log.reportTemplatePath(), QFileDevice::ReadOwner | QFileDevice::ReadGroup);

    log.QrbReport();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0], QUrl::fromLocalFile(log.reportPath()));
    EXPECT_EQ(readAll(log.reportPath()), QStringLiteral("<html>report</html>"));
    // The template is read-only, but the copy must be writable by its owner so that a newer
    // template can replace it later.
    EXPECT_TRUE(QFile::permissions(log.reportPath()) & QFileDevice::WriteOwner);

    // A newer template replaces the copy; a missing one keeps the last copy.
    QFile::setPermissions(log.reportTemplatePath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    writeFile(log.reportTemplatePath(), "<html>newer</html>");
    log.QrbReport();
    EXPECT_EQ(readAll(log.reportPath()), QStringLiteral("<html>newer</html>"));

    QFile::remove(log.reportTemplatePath());
    // With the template gone, the copy fails with ENOENT and is logged as "Send Fail". The last
    // copy is still opened, which makes three opens in all.
    log.QrbReport();
    EXPECT_TRUE(debugLog.lines.contains(QStringLiteral("-1|Send Fail: %1").arg(ENOENT)));
    EXPECT_EQ(opened.size(), 3);
    EXPECT_EQ(readAll(log.reportPath()), QStringLiteral("<html>newer</html>"));
}

// A report that cannot be shown says so in a message box, with what to do;
// one that is shown asks nothing.
TEST_F(MatchLogTest, QrbReportThatFailsSaysSoInAMessageBox)
{
    const struct {
        const char* what;
        bool templateThere;
        bool earlierCopy;
        bool browser;
        int opened;
        // The message table covers four outcomes: a report that is shown, a missing template with
        // an earlier copy to fall back on, a missing template with no copy, and no program to open
        // the copy.
        const char* message; // empty: no message box; TEMPLATE, FOLDER and COPY stand for the paths
    } cases[] = {
        {"shown", true, false, true, 1, ""},
        {"no template, an earlier copy", false, true, true, 1, ""},
        {"no template, no copy", false, false, true, 0,
         "The QRB report cannot be shown: its page \"TEMPLATE\" could not be copied to \"FOLDER\" (No such file or "
         "directory)."},
        {"no browser", true, false, false, 1,
         "The QRB report \"COPY\" could not be opened: no web browser or other program was found to show it. Open the "
         "file in a web browser."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        int opened = 0;
        // When no browser is found, the opener calls its failure callback, which MatchLog must
        // turn into the message box.
        log.setUrlOpener([&opened, &c](const QUrl&, const std::function<void(const QString&)>& failed) {
            ++opened;
            if (!c.browser)
                failed(QStringLiteral("no web browser or other program was found to show it"));
        });
        QDir().mkpath(QFileInfo(log.reportTemplatePath()).path());
        QDir().mkpath(QFileInfo(log.reportPath()).path());
        QFile::remove(log.reportTemplatePath());
        QFile::remove(log.reportPath());
        if (c.templateThere)
            writeFile(log.reportTemplatePath(), "<html>report</html>");
        if (c.earlierCopy)
            writeFile(log.reportPath(), "<html>earlier</html>");
        prompt.asked.clear();

        log.QrbReport();
        EXPECT_EQ(opened, c.opened);
        // The placeholders in the expected message are replaced with this fixture's real paths.
        const QString expected = QString::fromLatin1(c.message)
                                     .replace(QStringLiteral("TEMPLATE"), log.reportTemplatePath())
                                     .replace(QStringLiteral("FOLDER"), QFileInfo(log.reportPath()).path())
                                     .replace(QStringLiteral("COPY"), log.reportPath());
        EXPECT_EQ(prompt.asked, expected.isEmpty() ? QStringList() : QStringList{expected});
    }
}

TEST_F(MatchLogTest, QrbReportIsNotOpenedWhenTheOldLogIsKept)
{
    int opened = 0;
    log.setUrlOpener([&opened](const QUrl&, const std::function<void(const QString&)>&) { ++opened; });
    folders.FolderPath(265);
    writeFile(log.htmlPath(), "<script>");
    // Keeping the old-format HTML log by answering Cancel means the report is never opened.
    prompt.answers = {Prompt::Answer::Cancel};
    log.QrbReport();
    EXPECT_EQ(opened, 0);
}

}
