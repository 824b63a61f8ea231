/*
 * Tests ReadMatchRecord and ParseMatchLine by passing bytes through an in-memory QBuffer wrapped
 * in a TextLineReader. Records keeps the bytes, buffer, reader and settings together so a test can
 * call next repeatedly and then inspect the settings. The parameterized cases check how a single
 * line is classified as Plain, Joined, Bar, Malformed or None and which fields come out of it. The
 * other tests cover line ends, end of file, configuration blocks that change the settings, bad
 * blocks reported through RecordTrace, overlong lines and arbitrary binary input.
 */
#include "fcs/schedule/MatchRecordReader.h"
#include "fcs/schedule/TextLineReader.h"

#include <QBuffer>
#include <gtest/gtest.h>

namespace {

struct Records {
    // Members are built in declaration order, so buffer exists before reader takes a reference to
    // it. The body fills and opens the buffer after every member is constructed, and reading
    // starts only in next.
    explicit Records(const QByteArray& bytes) : data(bytes)
    {
        buffer.setData(data);
        buffer.open(QIODevice::ReadOnly);
    }
    // The same settings object is passed on every call, so a configuration block read by one call
    // changes what later calls and the test see.
    RecordKind next(QStringList& fields) { return ReadMatchRecord(reader, fields, settings); }

    QByteArray data;
    QBuffer buffer;
    TextLineReader reader{buffer};
    // Starting values that the configuration-block tests compare against, including an autonomous
    // and warning length of 30 and the password "secret".
    MatchFileSettings settings{30, 120, 30, QStringLiteral("secret")};
};

// One input line without its line end, the kind it must produce and the fields expected; the
// fields are ignored for Malformed.
struct LineCase {
    const char* line;
    RecordKind kind;
    QStringList fields;
};

class RecordLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(RecordLine, ReadsKindAndFields)
{
    const LineCase& c = GetParam();
    Records records(QByteArray(c.line) + "\r\n");
    // The list starts with a stale entry, so each case also shows that the reader replaces the
    // fields rather than appending to them.
    QStringList fields{QStringLiteral("stale")};
    EXPECT_EQ(records.next(fields), c.kind) << c.line;
    if (c.kind != RecordKind::Malformed) {
        EXPECT_EQ(fields, c.fields) << c.line;
    }
}

// The header's fields, whether quoted or not; a Bar header line is also mapped onto these names.
const QStringList kHeader{"Match", "Red Team 1", "Red Team 2", "Blue Team 1", "Blue Team 2"};

INSTANTIATE_TEST_SUITE_P(
    Lines, RecordLine,
    ::testing::Values(
        LineCase{"\"Match\",\"Red Team 1\",\"Red Team 2\",\"Blue Team 1\",\"Blue Team 2\"",
                 RecordKind::Plain, kHeader},
        LineCase{"Match,Red Team 1,Red Team 2,Blue Team 1,Blue Team 2", RecordKind::Plain, kHeader},
        LineCase{"1,7,23,456,1234", RecordKind::Plain, {"1", "7", "23", "456", "1234"}},
        LineCase{"\"a\"\"b\",x,y", RecordKind::Plain, {"a\"b", "x", "y"}},
        LineCase{"\"ab\"cd,e", RecordKind::Plain, {"ab", "cd", "e"}},
        LineCase{"\"x\"\"\",\"\",\"\"\"y\"", RecordKind::Plain, {"x\"", "", "\"y"}},
        LineCase{"a,,b", RecordKind::Plain, {"a", "", "b"}},
        LineCase{"a,b,c,", RecordKind::Plain, {"a", "b", "c"}},
        LineCase{",a,b", RecordKind::Plain, {"", "a", "b"}},
        LineCase{" 1 , 2 ,3", RecordKind::Plain, {" 1 ", " 2 ", "3"}},
        LineCase{"1,a|b,c", RecordKind::Plain, {"1", "a|b", "c"}},
        LineCase{"\"5\",\"1+2+3\",\"1+2+3\",\"4+5+6\",\"4+5+6\"", RecordKind::Joined,
                 {"5", "1", "2", "4", "5", "3", "3", "6"}},
        LineCase{"5,1+2+3,x,4,y", RecordKind::Joined, {"5", "1", "2", "4", "y", "3", "3", "???"}},
        LineCase{"5,1+2,x,4+5+6+7,y", RecordKind::Joined, {"5", "1", "2", "4", "5", "3", "", "6"}},
        LineCase{"5,a,1+2,b", RecordKind::Joined, {"5", "a", "1+2", "b", "3", "???", "???"}},
        LineCase{"5,1+2+3,,4+5+6", RecordKind::Malformed, {}},
        LineCase{"5,1+2+3,x", RecordKind::Malformed, {}},
        LineCase{"1,2", RecordKind::Malformed, {}},
        LineCase{"", RecordKind::None, {}}, // a blank last line is no line
        LineCase{"1|Match Type|Number|RED 1|RED 2|RED 3|BLUE 1|BLUE 2|BLUE 3|Field", RecordKind::Bar,
                 {"Match", "Red Team 1", "Red Team 2", "Blue Team 1", "Blue Team 2", "Match Type",
                  "Red Team 3", "Blue Team 3"}},
        LineCase{"1|1|12|0001|0002|0|0004|0005|0|1", RecordKind::Bar,
                 {"12", "0001", "0002", "0004", "0005", "1", "", ""}},
        LineCase{"1|3|7|1|2|3|4|5|6||", RecordKind::Bar, {"7", "1", "2", "4", "5", "3", "3", "6"}},
        LineCase{"1|1|12|0001|0002|0|0004|0005|0|", RecordKind::None,
                 {"12", "0001", "0002", "0004", "0005", "1", "", ""}},
        LineCase{"1|1|12|0001|0002|0|0004|0005|0", RecordKind::None,
                 {"12", "0001", "0002", "0004", "0005", "1", "", ""}},
        LineCase{"1|1|12", RecordKind::None, {"12", "", "", "", "", "1", "", ""}}));

TEST(RecordReader, UnclosedQuoteTakesTheRestOfTheLine)
{
    // With no closing quote the field runs to the end of the line, commas included.
    QStringList fields;
    // A single line is parsed here without any reader. An unclosed quote is Malformed, yet the
    // fields before the error are still filled, so only the kind signals the failure.
    EXPECT_EQ(ParseMatchLine(QStringLiteral("1,\"a,b"), fields), RecordKind::Malformed);
    EXPECT_EQ(fields, (QStringList{"1", "a,b"}));
}

TEST(RecordReader, EmptyLineIsMalformed)
{
    QStringList fields;
    // ParseMatchLine calls an empty line Malformed, while through the reader only a blank last
    // line counts as None. A blank line with more text after it stays Malformed.
    EXPECT_EQ(ParseMatchLine(QString(), fields), RecordKind::Malformed);
    Records records("a,b,c\r\n\r\nd,e,f\r\n");
    ASSERT_EQ(records.next(fields), RecordKind::Plain);
    EXPECT_EQ(records.next(fields), RecordKind::Malformed) << "a blank line with text after it";
}

TEST(RecordReader, EndOfFileAndLineEnds)
{
    // Mixes LF and CRLF endings and ends with no line end at all. Once the input is used up, None
    // clears the fields and is returned again on every further call.
    Records records("a,b,c\nd,e,f\r\ng,h,i");
    QStringList fields;
    ASSERT_EQ(records.next(fields), RecordKind::Plain);
    EXPECT_EQ(fields.last(), "c");
    ASSERT_EQ(records.next(fields), RecordKind::Plain);
    EXPECT_EQ(fields.last(), "f");
    ASSERT_EQ(records.next(fields), RecordKind::Plain);
    EXPECT_EQ(fields.last(), "i");
    EXPECT_EQ(records.next(fields), RecordKind::None);
    EXPECT_TRUE(fields.isEmpty());
    EXPECT_EQ(records.next(fields), RecordKind::None);
}

TEST(RecordReader, ConfigurationBlockSetsLengthsAndPasswordThenReadsOn)
{
    // A key may be separated from its value by a colon, spaces or a comma. The password loses its
    // outer spaces but keeps the inner one. The IPAddr line does not stop the block. EndConfig
    // ends the block, and the same call goes on to return the header record.
    Records records("MajorVersion: 1\r\nMinorVersion 2\r\nAutonomousPeriod: 45\r\n"
                    "TeleopPeriod,90\r\nPassword:   two words  \r\nIPAddr 10.0.0.1\r\n"
                    "EndConfig\r\nMatch,Red Team 1,Red Team 2,Blue Team 1,Blue Team 2\r\n");
    QStringList fields;
    ASSERT_EQ(records.next(fields), RecordKind::Plain);
    EXPECT_EQ(fields, kHeader);
    EXPECT_EQ(records.settings.autonomousSeconds, 45);
    EXPECT_EQ(records.settings.teleopSeconds, 90);
    EXPECT_EQ(records.settings.warningSeconds, 30);
    EXPECT_EQ(records.settings.password, "two words");
}

TEST(RecordReader, ConfigurationBlockWithoutPasswordKeepsTheCurrentOne)
{
    // A quoted MajorVersion with no value is accepted. Settings the block does not name keep their
    // earlier values.
    Records records("\"MajorVersion\"\r\nEndOfMatchWarning 20\r\nAutonomousPeriod 0\r\n"
                    "EndConfig\r\n1,2,3\r\n");
    QStringList fields;
    ASSERT_EQ(records.next(fields), RecordKind::Plain);
    EXPECT_EQ(records.settings.password, "secret");
    EXPECT_EQ(records.settings.warningSeconds, 20);
    EXPECT_EQ(records.settings.autonomousSeconds, 30); // disabling keeps the length
}

TEST(RecordReader, BadBlockIsTracedAndTheRecordAfterItRead)
{
    // The blank third line is the block's one problem, reported at column 1. The block is skipped
    // as a whole, and the record after it is still returned, with trace.line counting physical
    // lines from one (6 here).
    Records records("MajorVersion 1\r\nAutonomousPeriod 20\r\n\r\nTeleopPeriod 90\r\nEndConfig\r\n1,2,3\r\n");
    QStringList fields;
    RecordTrace trace;
    EXPECT_EQ(ReadMatchRecord(records.reader, fields, records.settings, &trace), RecordKind::Plain);
    EXPECT_EQ(fields, (QStringList{"1", "2", "3"}));
    EXPECT_EQ(trace.line, 6);
    EXPECT_EQ(trace.text, "1,2,3");
    ASSERT_EQ(trace.blockProblems.size(), 1u);
    EXPECT_EQ(trace.blockProblems[0].line, 3);
    EXPECT_EQ(trace.blockProblems[0].column, 1);
    EXPECT_EQ(records.settings.autonomousSeconds, 30) << "a bad block is not applied";
}

TEST(RecordReader, ConfigurationBlockAtTheEndOfTheFileIsNoRecord)
{
    // A block with no record after it gives None rather than Malformed.
    Records records("MajorVersion 1\r\nEndConfig\r\n");
    QStringList fields;
    EXPECT_EQ(records.next(fields), RecordKind::None);
}

TEST(RecordReader, OverlongLineIsMalformedInsteadOfBuffered)
{
    // Ten bytes over the reader's default limit: that line is returned as Malformed, while the
    // line before it reads normally.
    QByteArray line(TextLineReader::kDefaultMaxLineBytes + 10, 'x');
    Records records("a,b,c\r\n" + line + "\r\n");
    QStringList fields;
    EXPECT_EQ(records.next(fields), RecordKind::Plain);
    EXPECT_EQ(records.next(fields), RecordKind::Malformed);
}

TEST(RecordReader, BinaryBytesAreTextNotACrash)
{
    QByteArray bytes;
    // Because 37 is odd, every 256 consecutive values of i give each byte value once, so 4096
    // bytes hold each value 16 times, including CR, LF, quotes, commas and bars.
    for (int i = 0; i < 4096; ++i)
        bytes.append(static_cast<char>((i * 37) & 0xff));
    Records records(bytes);
    QStringList fields;
    // Every call takes something off the input: the reader comes to its end
    // well within one record per byte.
    int read = 0;
    RecordKind kind = RecordKind::Plain;
    // The bound of size plus one stops a reader that never reaches None, so the check below
    // reports that case instead of the test looping forever.
    while (read <= bytes.size() + 1 && (kind = records.next(fields)) != RecordKind::None)
        ++read;
    EXPECT_EQ(kind, RecordKind::None) << "still reading after " << read << " records of " << bytes.size() << " bytes";
    EXPECT_GT(read, 0) << "the bytes are records of some kind, not nothing";
}

}
