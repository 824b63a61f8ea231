/*
 * Turns the lines of a match file into records of string fields and applies the configuration
 * blocks found between them. ReadMatchRecord reads a line, hands each line containing
 * "MajorVersion" to readConfigurationBlock until a non-block line comes back, notes where that
 * line came from in the trace, and parses it with ParseMatchLine. ParseMatchLine uses the bar
 * format only for lines with a bar and no comma; otherwise it splits on commas and expands
 * "+"-joined alliances. MatchLineColumns and DescribeMalformedLine split lines the same way, so a
 * problem can be pointed at a 1-based column.
 */
#include "fcs/schedule/MatchRecordReader.h"

#include "fcs/resources/StringTable.h"
#include "fcs/schedule/MatchLabels.h"
#include "fcs/schedule/ScoringConfig.h"
#include "fcs/schedule/TextLineReader.h"

namespace {

// Splits at bars into nine fields and reorders them into eight record columns, replacing header
// words with column titles. Fields past the last bar come out empty. Example: "a|b|c|d|e|f|g|h|i"
// ends inside its ninth field and gives None; adding "|x" makes it Bar.
RecordKind parseBarLine(const QString& line, QStringList& fields)
{
    QString f[9];
    qsizetype pos = 0;
    for (QString& field : f) {
        qsizetype bar = line.indexOf(QLatin1Char('|'), pos);
        if (bar < 0)
            bar = line.size();
        field = line.mid(pos, bar - pos);
        pos = bar + 1;
    }
    const auto unless = [](const QString& value, const char* header, const char* column) {
        return value == QLatin1String(header) ? QString::fromLatin1(column) : value;
    };
    const auto thirdTeam = [](const QString& value, const char* header, const char* column) {
        if (value == QLatin1String(header))
            return QString::fromLatin1(column);
        // A third team of "0" becomes empty, the same as no third team at all.
        return value == QLatin1String("0") ? QString() : value;
    };
    fields << (f[2].compare(QLatin1String("Number"), Qt::CaseInsensitive) == 0
                   ? QStringLiteral("Match")
                   : f[2])
           << unless(f[3], "RED 1", "Red Team 1") << unless(f[4], "RED 2", "Red Team 2")
           << unless(f[6], "BLUE 1", "Blue Team 1") << unless(f[7], "BLUE 2", "Blue Team 2")
           << f[1] << thirdTeam(f[5], "RED 3", "Red Team 3")
           << thirdTeam(f[8], "BLUE 3", "Blue Team 3");
    // A line that stops at its ninth field reads like the end of the file.
    return pos < line.size() ? RecordKind::Bar : RecordKind::None;
}

// Splits a comma-separated line; starts, when given, receives where each field begins.
void splitCommaLine(const QString& line, QStringList& fields, QList<int>* starts = nullptr)
{
    const QChar quote = QLatin1Char('"');
    const QChar comma = QLatin1Char(',');
    qsizetype pos = 0;
    const qsizetype size = line.size();
    while (pos < size) {
        QString field;
        if (starts)
            starts->append(static_cast<int>(pos) + 1);
        // A quoted field runs to the next lone quote, and a doubled quote adds one quote
        // character; an unclosed quote takes the rest of the line.
        if (line[pos] == quote) {
            ++pos;
            for (;;) {
                qsizetype close = line.indexOf(quote, pos);
                if (close < 0)
                    close = size;
                field += QStringView(line).mid(pos, close - pos);
                pos = close + 1;
                if (pos < size && line[pos] == quote) {
                    field += quote;
                    ++pos;
                    continue;
                }
                break;
            }
            // With no closing quote, pos lands one past the end.
            if (pos > size)
                pos = size;
        } else {
            qsizetype next = line.indexOf(comma, pos);
            if (next < 0)
                next = size;
            field = line.mid(pos, next - pos);
            pos = next;
        }
        fields << field;
        // Only one comma is skipped per field, so a trailing comma adds no empty field: "a,b,"
        // gives two fields while "a,,b" gives three.
        if (pos < size && line[pos] == comma)
            ++pos;
    }
}

}

RecordKind ParseMatchLine(const QString& line, QStringList& fields)
{
    fields.clear();
    if (!line.contains(QLatin1Char(',')) && line.contains(QLatin1Char('|')))
        return parseBarLine(line, fields);

    splitCommaLine(line, fields);
    const qsizetype onLine = fields.size();
    if (onLine < 3)
        return RecordKind::Malformed;
    if (!fields[1].contains(QLatin1Char('+')) && !fields[2].contains(QLatin1Char('+')))
        return RecordKind::Plain;

    fields << QStringLiteral("3") << QStringLiteral("???") << QStringLiteral("???");
    if (fields[1].contains(QLatin1Char('+'))) {
        // The red split overwrites the second and third fields, so blue must be in the fourth.
        // "7,1+2+3,x,4+5+6,y" becomes 7,1,2,4,5,3,3,6.
        if (onLine < 4)
            return RecordKind::Malformed;
        const auto red = SplitJoinedAlliance(fields[1]);
        fields[1] = red[0];
        fields[2] = red[1];
        fields[6] = red[2];
    }
    if (fields[3].contains(QLatin1Char('+'))) {
        if (onLine < 5)
            return RecordKind::Malformed;
        const auto blue = SplitJoinedAlliance(fields[3]);
        fields[3] = blue[0];
        fields[4] = blue[1];
        fields[7] = blue[2];
    }
    return RecordKind::Joined;
}

QList<int> MatchLineColumns(const QString& line)
{
    QList<int> starts;
    if (!line.contains(QLatin1Char(',')) && line.contains(QLatin1Char('|'))) {
        QList<int> bars; // where f1..f9 begin
        qsizetype pos = 0;
        for (int f = 0; f < 9; ++f) {
            bars << static_cast<int>(pos) + 1;
            const qsizetype bar = line.indexOf(QLatin1Char('|'), pos);
            // A missing bar puts every later field at one past the line's end.
            pos = bar < 0 ? line.size() : bar + 1;
        }
        // The record's columns come from f3, f4, f5, f7, f8, f2, f6, f9.
        for (int f : {2, 3, 4, 6, 7, 1, 5, 8})
            starts << bars[f];
        return starts;
    }
    QStringList fields;
    splitCommaLine(line, fields, &starts);
    return starts;
}

FileProblem DescribeMalformedLine(const QString& line, int lineNumber)
{
    constexpr int kTooFewFields = 4150;
    constexpr int kJoinedTooShort = 4151;
    QStringList fields;
    QList<int> starts;
    splitCommaLine(line, fields, &starts);
    const int onLine = static_cast<int>(fields.size());
    // Too few fields are reported just past the end of the line.
    if (onLine < 3)
        return {lineNumber, static_cast<int>(line.size()) + 1, FormatMessage(kTooFewFields, {onLine})};
    // A joined alliance whose split reaches past the line's last field.
    const int needed = fields[1].contains(QLatin1Char('+')) && onLine < 4 ? 4 : 5;
    // Example: "7,1+2+3,x" has three fields and a joined red alliance, so four are needed, and the
    // column is where the second field starts, 3.
    const int joined = needed == 4 ? 1 : 3;
    const int column = joined < onLine ? starts[joined] : static_cast<int>(line.size()) + 1;
    return {lineNumber, column, FormatMessage(kJoinedTooShort, {needed, onLine})};
}

namespace {

constexpr int kBlockNotApplied = 4146;
constexpr int kNotAKey = 4147;
constexpr int kEmptyConfigLine = 4148;
constexpr int kNoEndConfig = 4149;

RecordKind lineResult(TextLineReader::Result result)
{
    switch (result) {
    // ReadMatchRecord passes only non-Line results here; an over-long line counts as malformed, so
    // the load stops on it.
    case TextLineReader::Result::End: return RecordKind::None;
    case TextLineReader::Result::TooLong: return RecordKind::Malformed;
    case TextLineReader::Result::Error: return RecordKind::ReadError;
    case TextLineReader::Result::Line: break;
    }
    return RecordKind::Plain;
}

bool looksLikeMatchLine(const QString& line)
{
    return line.contains(QLatin1Char(',')) || line.contains(QLatin1Char('|'));
}

bool isConfigurationLine(const QString& line, bool& endOfBlock)
{
    // Tested against a throwaway config, so a line of a skipped block changes nothing.
    ScoringConfig scratch;
    return ApplyScoringConfigLine(line, scratch, endOfBlock);
}

bool isKeySeparator(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char(':') || c == QLatin1Char(',');
}

// Why a line ended its configuration block unsuccessfully, at its key.
FileProblem badBlockLine(const QString& line, int lineNumber, int blockLine)
{
    // The key is the first run of characters after any leading spaces, tabs, colons or commas: "
    // Foo: 5" gives "Foo" at column 3.
    qsizetype key = 0;
    while (key < line.size() && isKeySeparator(line[key]))
        ++key;
    qsizetype keyEnd = key;
    while (keyEnd < line.size() && !isKeySeparator(line[keyEnd]))
        ++keyEnd;
    QString why;
    int column = static_cast<int>(key) + 1;
    if (looksLikeMatchLine(line)) {
        // A line that reads as a match line means the block never reached its end line, so it is
        // reported at column 1.
        why = Str(kNoEndConfig);
        column = 1;
    } else if (key >= line.size()) {
        why = Str(kEmptyConfigLine);
    } else {
        why = FormatMessage(kNotAKey, {line.mid(key, keyEnd - key)});
    }
    return {lineNumber, column, FormatMessage(kBlockNotApplied, {blockLine, why})};
}

// Reads a configuration block whose "MajorVersion" line has just been read
// and leaves the line after it in next. A good block is applied to settings.
// A block with a bad line is noted and not applied at all, so a typo never
// half-changes the match lengths or the password: the reader skips to its
// "EndConfig", or stops before a line that reads as a match line, which then
// comes next.
TextLineReader::Result readConfigurationBlock(TextLineReader& file, MatchFileSettings& settings,
                                              QString& next, RecordTrace* trace)
{
    const int blockLine = file.lineNumber();
    ScoringConfig config;
    // Starting from the current values lets a block change only the settings it names.
    config.autonomousSeconds = settings.autonomousSeconds;
    config.teleopSeconds = settings.teleopSeconds;
    config.warningSeconds = settings.warningSeconds;
    config.password = settings.password;
    const auto apply = [&] {
        settings.autonomousSeconds = config.autonomousSeconds;
        settings.teleopSeconds = config.teleopSeconds;
        settings.warningSeconds = config.warningSeconds;
        if (!config.password.isEmpty())
            settings.password = config.password;
    };

    QString line;
    for (;;) {
        const TextLineReader::Result result = file.readLine(line);
        // End of file inside a block still applies it, as no bad line was seen; an over-long line
        // or a read error returns without applying anything.
        if (result == TextLineReader::Result::End)
            apply();
        if (result != TextLineReader::Result::Line)
            return result;
        bool endOfBlock = false;
        if (ApplyScoringConfigLine(line, config, endOfBlock)) {
            if (!endOfBlock)
                continue;
            apply();
            return file.readLine(next);
        }
        break;
    }

    // Reported at the bad line, with the block's first line in the message.
    if (trace)
        trace->blockProblems.push_back(badBlockLine(line, file.lineNumber(), blockLine));
    // If the bad line itself reads as a match line, this loop does not run and that line becomes
    // the next record.
    while (!looksLikeMatchLine(line)) {
        const TextLineReader::Result result = file.readLine(line);
        if (result != TextLineReader::Result::Line)
            return result;
        bool endOfBlock = false;
        if (isConfigurationLine(line, endOfBlock)) {
            if (endOfBlock)
                return file.readLine(next);
            line.clear(); // a configuration line of the skipped block, even one with a comma
        }
    }
    next = line;
    return TextLineReader::Result::Line;
}

}

RecordKind ReadMatchRecord(TextLineReader& file, QStringList& fields, MatchFileSettings& settings,
                           RecordTrace* trace)
{
    fields.clear();
    QString line;
    TextLineReader::Result result = file.readLine(line);
    // Loops so that a block placed straight after another is read as well.
    while (result == TextLineReader::Result::Line && line.contains(QLatin1String("MajorVersion")))
        result = readConfigurationBlock(file, settings, line, trace);
    if (trace) {
        // Taken after the blocks, so the trace names the record's own line.
        trace->line = file.lineNumber();
        trace->text = line;
        trace->overLong = result == TextLineReader::Result::TooLong;
    }
    if (result != TextLineReader::Result::Line)
        return lineResult(result);
    return ParseMatchLine(line, fields);
}
