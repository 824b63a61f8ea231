/*
 * Tests how ReadScoringConfig fills a ScoringConfig from key and value lines that a TextLineReader
 * reads out of an in-memory QBuffer. The helper read runs the parser and then drains whatever
 * lines are left, so each test can see both the values it got and the point where reading stopped.
 * The cases cover the period range rules, every key, stopping on an unknown key or an empty line,
 * editor quirks, end of input, and the address parser with its defaults.
 */
#include "fcs/schedule/ScoringConfig.h"
#include "fcs/schedule/TextLineReader.h"

#include <QBuffer>
#include <gtest/gtest.h>

namespace {

// What one parse leaves behind: the parser's result, the config after parsing, and the unread
// lines, each followed by '/'.
struct ConfigRun {
    bool result;
    ScoringConfig config;
    QString restOfFile;
};

// The text is copied because QBuffer needs a non-const QByteArray to point at; start is taken by
// value and then filled in place by the parser.
ConfigRun read(const QByteArray& text, ScoringConfig start = {})
{
    QByteArray data = text;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    TextLineReader reader(buffer);
    // A braced initializer evaluates its elements left to right, so ReadScoringConfig has already
    // filled start when start is copied into config.
    ConfigRun run{ReadScoringConfig(reader, start), start, {}};
    QString line;
    while (reader.readLine(line) == TextLineReader::Result::Line)
        run.restOfFile += line + QLatin1Char('/');
    return run;
}

TEST(ScoringConfig, PeriodRules)
{
    struct Case {
        const char* line;
        int seconds;
        bool enabled;
    };
    // Keys match without regard to case and take a colon, a space or a comma before the value. A
    // value of 0, a negative value, a missing value or a non-number turns autonomous off and keeps
    // 30. A value of 4000 is out of range, so 30 stays but autonomous stays on. "12s" is read as
    // 12.
    const Case cases[] = {
        {"AutonomousPeriod: 45", 45, true},   {"AutonomousPeriod 0", 30, false},
        {"AutonomousPeriod 4000", 30, true},  {"AutonomousPeriod 3599", 3599, true},
        {"autonomousperiod,-5", 30, false},   {"AutonomousPeriod", 30, false},
        {"AutonomousPeriod: abc", 30, false}, {"AutonomousPeriod 12s", 12, true},
    };
    for (const Case& c : cases) {
        const ConfigRun run = read(QByteArray(c.line) + "\r\n");
        EXPECT_TRUE(run.result) << c.line;
        EXPECT_EQ(run.config.autonomousSeconds, c.seconds) << c.line;
        EXPECT_EQ(run.config.autonomousEnabled, c.enabled) << c.line;
    }
}

TEST(ScoringConfig, EveryKey)
{
    ScoringConfig start;
    start.password = QStringLiteral("old");
    // start.password is set to "old" so the test shows that a read Password replaces it. The
    // spaces around the phrase are trimmed and those inside are kept.
    const ConfigRun run = read("MajorVersion 3\nMinorVersion: 7\nTelepPeriod 100\n"
                               "EndOfMatchWarning 0\nPauseBetweenPeriods 0\n"
                               "Password:   a  phrase here \nMessageKey 11, 22\n"
                               "IPAddr: 192.168.5.6\nFTPport 2121\nMessagePort 5005\n"
                               "EndConfig\nnext line\n",
                               start);
    EXPECT_TRUE(run.result);
    EXPECT_EQ(run.config.majorVersion, 3);
    EXPECT_EQ(run.config.minorVersion, 7);
    EXPECT_EQ(run.config.teleopSeconds, 100);
    EXPECT_FALSE(run.config.endOfMatchWarning);
    EXPECT_FALSE(run.config.pauseBetweenPeriods);
    EXPECT_EQ(run.config.password, "a  phrase here");
    EXPECT_EQ(run.config.key1, 11);
    EXPECT_EQ(run.config.key2, 22);
    EXPECT_EQ(run.config.address, 0xC0A80506u);
    EXPECT_EQ(run.config.ftpPort, 2121);
    EXPECT_EQ(run.config.messagePort, 5005);
    EXPECT_EQ(run.restOfFile, "next line/"); // stops right after EndConfig
}

TEST(ScoringConfig, StopsOnUnknownKeyOrEmptyLineKeepingWhatWasRead)
{
    // "Colour" stops the read with false. FTPport, read before it, is kept, and MessagePort after
    // it is never applied and stays 0, yet the reader has already consumed the unknown line.
    const ConfigRun unknown = read("FTPport 21\nColour red\nMessagePort 9\n");
    EXPECT_FALSE(unknown.result);
    EXPECT_EQ(unknown.config.ftpPort, 21);
    EXPECT_EQ(unknown.config.messagePort, 0);
    EXPECT_EQ(unknown.restOfFile, "MessagePort 9/");

    const ConfigRun empty = read("MinorVersion 1\r\n\r\nMessagePort 9\r\n");
    EXPECT_FALSE(empty.result);
    EXPECT_EQ(empty.config.minorVersion, 1);
}

TEST(ScoringConfig, FileSavedByAnEditorWithAMarkAndBlankLastLines)
{
    // The trailing blank lines end the read successfully rather than as an empty-line stop,
    // because the reader drops them before the parser sees them.
    const ConfigRun run = read("\xEF\xBB\xBFMajorVersion 1\r\nPassword caf\xC3\xA9 2\r\nMessagePort 5005\r\n\r\n\r\n");
    EXPECT_TRUE(run.result);
    EXPECT_EQ(run.config.majorVersion, 1);
    EXPECT_EQ(run.config.password, QStringLiteral("café 2"));
    EXPECT_EQ(run.config.messagePort, 5005);
}

TEST(ScoringConfig, EndOfFileIsSuccess)
{
    // Running out of input without EndConfig counts as success, even when the input is empty.
    EXPECT_TRUE(read("FTPport 21").result);
    EXPECT_TRUE(read("").result);
}

TEST(ScoringConfig, DefaultsBeforeReading)
{
    const ScoringConfig config;
    EXPECT_EQ(config.ftpPort, 8721);
    EXPECT_EQ(config.messagePort, 0);
    EXPECT_EQ(config.address, 0u);
    // A three-part address and an octet above 255 both give the all-ones value.
    EXPECT_EQ(ParseDottedIPv4(QStringLiteral("1.2.3")), 0xFFFFFFFFu);
    EXPECT_EQ(ParseDottedIPv4(QStringLiteral("1.2.3.256")), 0xFFFFFFFFu);
    EXPECT_EQ(ParseDottedIPv4(QStringLiteral("127.0.0.1")), 0x7F000001u);
}

}
