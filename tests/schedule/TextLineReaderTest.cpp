/*
 * Tests how TextLineReader splits bytes from a QIODevice into lines. A leading mark is dropped,
 * trailing blank or whitespace-only lines are dropped while blank lines before text are kept, and
 * a lone CR stays inside its line. Each line is decoded on its own as UTF-8 when it is valid UTF-8
 * and as Latin-1 otherwise. readAll gathers every line with its number until the first result that
 * is not a line.
 */
#include "fcs/schedule/TextLineReader.h"

#include <QBuffer>
#include <gtest/gtest.h>

namespace {

// The lines read, the line number reported after each one, and the result that ended the reading.
struct Lines {
    QStringList lines;
    QList<int> numbers;
    TextLineReader::Result last;
};

Lines readAll(const QByteArray& bytes, qsizetype maxLineBytes = TextLineReader::kDefaultMaxLineBytes)
{
    QByteArray data = bytes;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    TextLineReader reader(buffer, maxLineBytes);
    Lines out;
    QString line;
    // last keeps the first result other than Line, which the tests expect to be End or TooLong.
    while ((out.last = reader.readLine(line)) == TextLineReader::Result::Line) {
        out.lines << line;
        out.numbers << reader.lineNumber();
    }
    return out;
}

TEST(TextLineReader, FilesAsSpreadsheetsAndEditorsWriteThem)
{
    struct Case {
        const char* what;
        QByteArray bytes;
        QStringList lines;
    };
    // Bytes 0x80 and 0x9F become the code points of the same value rather than cp1252 characters.
    // A UTF-8 line does not make the next line UTF-8.
    const Case cases[] = {
        {"mark dropped", "\xEF\xBB\xBFMatch,a\r\n1,b\r\n", {"Match,a", "1,b"}},
        {"mark only at the start", "a\r\n\xEF\xBB\xBF" "b\r\n", {"a", "\xEF\xBB\xBF" "b"}},
        {"mark alone", "\xEF\xBB\xBF", {}},
        {"trailing blank lines", "a\r\nb\r\n\r\n\r\n", {"a", "b"}},
        {"trailing blanks with spaces and tabs", "a\n \n\t\r\n  ", {"a"}},
        {"blank lines before text stay", "a\n\n  \nb\n\n", {"a", "", "", "b"}},
        {"only blank lines", "\r\n\r\n", {}},
        {"no final line end", "a\r\nb", {"a", "b"}},
        {"CR kept inside a line", "a\rb\r\n", {"a\rb"}},
        {"UTF-8 names", "\xEF\xBB\xBF" "Z\xC3\xBCrich,\xC3\x98rsted,\xE2\x82\xAC\n", {QStringLiteral("Zürich,Ørsted,€")}},
        {"UTF-8 without a mark", "Z\xC3\xBCrich\n", {QStringLiteral("Zürich")}},
        {"Latin-1 names", "Z\xFCrich,\xD8rsted\r\n", {QStringLiteral("Zürich,Ørsted")}},
        {"Latin-1, not cp1252", "\x80\x9F\n", {QString(QChar(0x80)) + QChar(0x9F)}},
        {"Latin-1 line after a UTF-8 line", "\xC3\xBC\n\xFC\n", {QStringLiteral("ü"), QStringLiteral("ü")}},
    };
    for (const Case& c : cases) {
        const Lines got = readAll(c.bytes);
        EXPECT_EQ(got.lines, c.lines) << c.what;
        EXPECT_EQ(got.last, TextLineReader::Result::End) << c.what;
    }
}

// The mark does not count as a line. The blank lines between "a" and "b" take numbers 2 and 3, and
// the trailing blank line gets none.
TEST(TextLineReader, LineNumbersCountBlankLinesAndIgnoreTheMark)
{
    const Lines got = readAll("\xEF\xBB\xBF" "a\r\n\r\n\r\nb\r\nc\r\n\r\n");
    EXPECT_EQ(got.lines, (QStringList{"a", "", "", "b", "c"}));
    EXPECT_EQ(got.numbers, (QList<int>{1, 2, 3, 4, 5}));
}

// The run is 614400 newlines against a 1024-byte limit. Trailing, it yields only "a". Inside the
// text it yields "a", 614400 empty lines and "b", which is 614402 lines in all, and "b" is
// numbered 614402.
TEST(TextLineReader, BlankRunsLongerThanABufferAndLongerThanALine)
{
    // Blank lines are counted, not buffered, so a long run never counts as one long line.
    const QByteArray run = QByteArray(600 * 1024, '\n');
    const Lines trailing = readAll("a\n" + run, 1024);
    EXPECT_EQ(trailing.lines, QStringList{"a"});
    EXPECT_EQ(trailing.last, TextLineReader::Result::End);

    const Lines inside = readAll("a\n" + run + "b\n", 1024);
    ASSERT_EQ(inside.lines.size(), run.size() + 2);
    EXPECT_EQ(inside.lines.last(), "b");
    EXPECT_EQ(inside.numbers.last(), run.size() + 2);
}

TEST(TextLineReader, OverLongLineAfterBlankLinesIsRefusedAtItsLine)
{
    QByteArray data = "a\n\n" + QByteArray(100, 'x') + "\n";
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    TextLineReader reader(buffer, 50);
    QString line;
    EXPECT_EQ(reader.readLine(line), TextLineReader::Result::Line);
    EXPECT_EQ(reader.readLine(line), TextLineReader::Result::Line);
    EXPECT_EQ(line, "");
    EXPECT_EQ(reader.readLine(line), TextLineReader::Result::TooLong);
    EXPECT_EQ(reader.lineNumber(), 3);
}

}
