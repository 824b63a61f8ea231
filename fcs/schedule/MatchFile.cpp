#include "fcs/schedule/MatchFile.h"

#include "fcs/resources/StringTable.h"
#include "fcs/schedule/MatchArray.h"
#include "fcs/schedule/MatchAutosave.h"
#include "fcs/schedule/MatchLabels.h"
#include "fcs/schedule/MatchTable.h"
#include "fcs/schedule/MatchTeamCheck.h"
#include "fcs/schedule/TextLineReader.h"
#include "platform/Prompt.h"
#include "platform/Text8.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace {
constexpr int kUnableToOpen = 237;
constexpr int kExpectedFiveColumns = 4112;
constexpr int kExpectedHeader = 4113;
constexpr int kImproperArgument = 4114;
constexpr int kTooManyRows = 4140;
constexpr int kLineTooLong = 4152;
constexpr int kHeaderShouldSay = 4153;
constexpr int kOpeningLineJoined = 4154;
constexpr int kProblemsInFile = 4155;
// The column that saved files add for each match's status.
constexpr const char* kStatusHeader = "Status";

// The cause as the system words it: an operator cannot look up a number.
void reportFileError(Prompt& prompt, const QString& path, int cause)
{
    prompt.show(FormatMessage(kUnableToOpen, {path, QString::fromLocal8Bit(std::strerror(cause))}),
                Prompt::Icon::Error);
}

// The cause of a failed open, errno style: the platform's code when it left
// one, else a code that matches the reason Qt gives.
int openFailureCause(const QFile& file, int savedErrno)
{
    if (savedErrno != 0)
        return savedErrno;
    if (!QFileInfo::exists(file.fileName()))
        return ENOENT;
    return file.error() == QFileDevice::PermissionsError ? EACCES : EIO;
}

// The header's texts, in the order a record's columns are checked.
const char* const kHeaderTexts[] = {"Match",      "Red Team 1", "Red Team 2", "Blue Team 1",
                                    "Blue Team 2", "Match Type", "Red Team 3", "Blue Team 3"};

// The first column of the opening record that is not the header's, or -1.
int headerMismatch(const QStringList& record)
{
    const int checked = record.size() == 8 ? 8 : 5;
    for (int column = 0; column < checked; ++column)
        if (column >= record.size()
            || record[column].compare(QLatin1String(kHeaderTexts[column]), Qt::CaseInsensitive) != 0)
            return column;
    return -1;
}

QString headerMismatchMessage(const QStringList& record)
{
    const auto at = [&record](int column) { return column < record.size() ? record[column] : QString(); };
    return FormatMessage(kExpectedHeader,
                         {at(0), at(1), at(2), at(3), at(4), at(5), at(6), at(7)});
}

// A message of the string table followed by where in the file it applies.
QString located(const QString& message, const QString& path, const FileProblem& problem)
{
    return message + QStringLiteral("\n\n") + FormatFileProblem(path, problem);
}

QString locatedAt(const QString& message, const QString& path, int line, int column)
{
    return message + QStringLiteral("\n\n") + FileLocation(path, line, column);
}

// The column of the line where the record's column starts (past the end when it has none).
int lineColumn(const RecordTrace& trace, int recordColumn)
{
    const QList<int> columns = MatchLineColumns(trace.text);
    return recordColumn < columns.size() ? columns[recordColumn] : static_cast<int>(trace.text.size()) + 1;
}

FileProblem malformedLine(const RecordTrace& trace, const TextLineReader& reader)
{
    if (trace.overLong)
        return {trace.line, static_cast<int>(reader.maxLineBytes()) + 1,
                FormatMessage(kLineTooLong, {reader.maxLineBytes()})};
    return DescribeMalformedLine(trace.text, trace.line);
}

// The column the header names "Status", beyond the five that every file has; -1 for none.
int statusColumnOf(const QStringList& header)
{
    for (int column = 5; column < header.size(); ++column)
        if (header[column].compare(QLatin1String(kStatusHeader), Qt::CaseInsensitive) == 0)
            return column;
    return -1;
}

// Match files are 8-bit text with CR LF. A table holding a character beyond
// Latin-1 (read from a UTF-8 file) is written as UTF-8 with its byte-order
// mark instead, so that nothing turns into '?'; so is one whose 8-bit line
// would read back as UTF-8 (the reader decides line by line).
QByteArray encodeMatchFile(const QString& text)
{
    const bool eightBit = std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 256; });
    if (eightBit) {
        const QByteArray bytes = Text8::encodeForFile(text);
        const auto beyondAscii = [](QByteArrayView line) {
            return std::any_of(line.begin(), line.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
        };
        const auto readsAsUtf8 = [&beyondAscii](QByteArrayView line) {
            return beyondAscii(line) && line.isValidUtf8();
        };
        if (!beyondAscii(bytes))
            return bytes;
        const QList<QByteArray> lines = bytes.split('\n');
        if (std::none_of(lines.begin(), lines.end(), readsAsUtf8))
            return bytes;
    }
    QString crlf = text;
    crlf.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return QByteArrayLiteral("\xEF\xBB\xBF") + crlf.toUtf8();
}

// A spreadsheet row left empty (only commas): at the end of a file it is no match.
bool isEmptyRecord(const QStringList& record)
{
    return std::all_of(record.begin(), record.end(), [](const QString& field) { return field.trimmed().isEmpty(); });
}

// Builds the table row of one data record, numbered after the row above it.
MatchTable::Row rowOfRecord(QStringList record, const MatchTable::Row* above, int statusColumn)
{
    record << QString();
    const qsizetype c = record.size();
    const auto team = [&record, c](qsizetype column) {
        return column < c ? NormalizeTeamNumber(record[column]) : QString();
    };
    const int type = c > 5 ? LeadingInteger(record[5]) : 0;
    const QString status = statusColumn >= 0 && statusColumn < c ? record[statusColumn] : QString();
    return MatchTable::MakeRow(record[0], type, team(1), team(2), team(6), team(3), team(4),
                               team(7), status, above);
}

// The rows of a load so far, one block per field; the table always holds the
// blocks one after another, so a load that stops keeps a consistent order.
class FieldBlocks {
public:
    FieldBlocks(int fieldCount, int statusColumn)
        : m_blocks(static_cast<size_t>(fieldCount)), m_statusColumn(statusColumn)
    {
    }

    void add(const QStringList& record)
    {
        auto& block = m_blocks[m_next];
        const MatchTable::Row* above = nullptr;
        if (!block.empty())
            above = &block.back();
        else if (m_next > 0 && !m_blocks[m_next - 1].empty())
            above = &m_blocks[m_next - 1].back();
        block.push_back(rowOfRecord(record, above, m_statusColumn));
        m_next = (m_next + 1) % m_blocks.size();
        ++m_count;
    }
    int count() const { return m_count; }
    std::vector<MatchTable::Row> takeRows()
    {
        std::vector<MatchTable::Row> rows;
        rows.reserve(static_cast<size_t>(m_count));
        for (auto& block : m_blocks)
            for (auto& row : block)
                rows.push_back(std::move(row));
        return rows;
    }

private:
    std::vector<std::vector<MatchTable::Row>> m_blocks;
    int m_statusColumn;
    size_t m_next = 0;
    int m_count = 0;
};

}

int CurrentRowAfterLoad(int field, int fieldCount, int rowCount)
{
    if (field <= 0 || fieldCount <= 1 || field >= fieldCount)
        return -1;
    // Rows are dealt round-robin, so the blocks before field w hold
    // ceil((rows - k) / N) rows each for k = 0 .. w-1.
    int start = 0;
    for (int k = 0; k < field; ++k)
        start += (rowCount - k + fieldCount - 1) / fieldCount;
    return start < rowCount ? start : -1;
}

namespace {

// The configuration blocks that were not applied, in one message after the load.
void reportBlockProblems(Prompt& prompt, const QString& path, const std::vector<FileProblem>& problems)
{
    if (problems.empty())
        return;
    constexpr size_t kShown = 10;
    QStringList lines;
    for (size_t i = 0; i < problems.size() && i < kShown; ++i)
        lines << FormatFileProblem(path, problems[i]);
    if (problems.size() > kShown)
        lines << FormatMessage(kProblemsInFile, {static_cast<int>(problems.size() - kShown)});
    prompt.show(lines.join(QStringLiteral("\n\n")), Prompt::Icon::Warning);
}

}

LoadOutcome LoadMatchFile(const QString& path, MatchTable& table, MatchFileContext& context)
{
    QFile file(path);
    errno = 0;
    if (!file.open(QIODevice::ReadOnly)) {
        reportFileError(context.prompt, path, openFailureCause(file, errno));
        return LoadOutcome::Unchanged;
    }
    TextLineReader reader(file);
    RecordTrace trace;
    QStringList record;
    Prompt& prompt = context.prompt;
    const auto readError = [&] {
        prompt.show(locatedAt(FormatMessage(kUnableToOpen, {path, reader.errorCode()}), path,
                              reader.lineNumber() + 1, 1),
                    Prompt::Icon::Error);
    };

    const RecordKind opening = ReadMatchRecord(reader, record, context.settings, &trace);
    bool headerAccepted = false;
    switch (opening) {
    case RecordKind::None:
        break;
    case RecordKind::Malformed:
        prompt.show(located(Str(kImproperArgument), path, malformedLine(trace, reader)), Prompt::Icon::Error);
        break;
    case RecordKind::ReadError:
        readError();
        break;
    case RecordKind::Joined:
        prompt.show(located(FormatMessage(kExpectedFiveColumns, {record.size()}), path,
                            {trace.line, lineColumn(trace, 1), Str(kOpeningLineJoined)}),
                    Prompt::Icon::Error);
        break;
    case RecordKind::Bar:
    case RecordKind::Plain:
        if (const int wrong = headerMismatch(record); wrong >= 0) {
            prompt.show(located(headerMismatchMessage(record), path,
                                {trace.line, lineColumn(trace, wrong),
                                 FormatMessage(kHeaderShouldSay, {QLatin1String(kHeaderTexts[wrong])})}),
                        Prompt::Icon::Error);
            break;
        }
        headerAccepted = true;
        break;
    }
    if (!headerAccepted) {
        reportBlockProblems(prompt, path, trace.blockProblems);
        return LoadOutcome::Unchanged;
    }
    const int statusColumn = statusColumnOf(record);

    table.modified = true;
    table.removeAllRows();
    table.currentRow = -1;
    FieldAllocation allocation;
    if (context.chooseFields)
        allocation = context.chooseFields();
    allocation.fieldCount = qBound(1, allocation.fieldCount, 4);
    allocation.field = qBound(0, allocation.field, allocation.fieldCount - 1);

    FieldBlocks blocks(allocation.fieldCount, statusColumn);
    std::vector<QStringList> emptyRows; // held back until a match follows them
    LoadOutcome outcome = LoadOutcome::Loaded;
    for (;;) {
        const RecordKind kind = ReadMatchRecord(reader, record, context.settings, &trace);
        if (kind == RecordKind::None)
            break;
        if (kind == RecordKind::Malformed) {
            prompt.show(located(Str(kImproperArgument), path, malformedLine(trace, reader)), Prompt::Icon::Error);
            outcome = LoadOutcome::Stopped;
            break;
        }
        if (kind == RecordKind::ReadError) {
            readError();
            outcome = LoadOutcome::Stopped;
            break;
        }
        if (isEmptyRecord(record)) {
            // Blank cells are no teams; such a row is held back until a match follows it.
            emptyRows.push_back(QStringList(record.size()));
            continue;
        }
        // Team numbers name files: anything else is refused where it enters.
        if (const auto bad = FindBadTeamCell(record, kind)) {
            prompt.show(BadTeamCellMessage(path, trace.line, *bad), Prompt::Icon::Error);
            outcome = LoadOutcome::Stopped;
            break;
        }
        emptyRows.push_back(record);
        bool full = false;
        for (const QStringList& row : emptyRows) {
            if (blocks.count() >= kMaxMatchFileRows) {
                prompt.show(locatedAt(FormatMessage(kTooManyRows, {kMaxMatchFileRows}), path, trace.line, 1),
                            Prompt::Icon::Error);
                full = true;
                break;
            }
            blocks.add(row);
        }
        emptyRows.clear();
        if (full) {
            outcome = LoadOutcome::Stopped;
            break;
        }
    }
    reportBlockProblems(prompt, path, trace.blockProblems);

    const int rows = blocks.count();
    table.setRows(blocks.takeRows());
    table.currentRow = CurrentRowAfterLoad(allocation.field, allocation.fieldCount, rows);
    return outcome;
}

bool SaveMatchFile(const QString& path, const MatchTable& table, Prompt& prompt)
{
    const auto quoted = [](QString cell) {
        cell.replace(QLatin1String("\""), QLatin1String("\"\""));
        return QLatin1Char('"') + cell + QLatin1Char('"');
    };
    // The header of five columns, then type, third teams and status, so that
    // the file reads back as it was and still reads where only five are known.
    QStringList header;
    for (const char* text : kHeaderTexts)
        header << quoted(QLatin1String(text));
    header << quoted(QLatin1String(kStatusHeader));
    QString text = header.join(QLatin1Char(',')) + QLatin1Char('\n');
    for (int r = 0; r < table.rowCount(); ++r) {
        const MatchTable::Row& row = table.row(r);
        const MatchTable::Teams teams = MatchTable::RowTeams(row);
        const QString cells[] = {row[MatchTable::Number],
                                 teams.red1,
                                 teams.red2,
                                 teams.blue1,
                                 teams.blue2,
                                 QString::number(MatchTypeFromText(row[MatchTable::Type])),
                                 teams.red3,
                                 teams.blue3,
                                 row[MatchTable::Status]};
        for (const QString& cell : cells) {
            if (&cell != cells)
                text += QLatin1Char(',');
            text += quoted(cell);
        }
        text += QLatin1Char('\n');
    }

    QFile file(path);
    errno = 0;
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        reportFileError(prompt, path, openFailureCause(file, errno));
        return false;
    }
    const QByteArray bytes = encodeMatchFile(text);
    errno = 0;
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        reportFileError(prompt, path, errno != 0 ? errno : EIO);
        return false;
    }
    return true;
}

bool LoadScheduleFile(const QString& path, CMatchArray& schedule, Prompt& prompt,
                      MatchFileSettings& settings)
{
    MatchTable table;
    MatchFileContext context{prompt, settings, {}};
    MatchAutosave autosave(prompt);
    const bool restore = autosave.offerRestore(path);
    if (LoadMatchFile(restore ? autosave.path() : path, table, context) == LoadOutcome::Unchanged)
        return false;
    schedule.m_strFile = path;
    table.currentRow = table.rowCount() > 0 ? 0 : -1;
    table.RebuildSchedule(schedule);
    return true;
}
