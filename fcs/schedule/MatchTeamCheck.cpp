#include "fcs/schedule/MatchTeamCheck.h"

#include "fcs/resources/StringTable.h"
#include "platform/TeamNumber.h"

#include <array>

namespace {
constexpr int kNotATeamNumber = 4160;
// Enough of a refused cell to find it; a runaway cell is not shown whole.
constexpr qsizetype kShownCharacters = 32;

// The reader's filler for a third team that no "+" split reached.
const QLatin1String kUnsplitThirdTeam("???");

// Record columns that hold teams: red 1, red 2, blue 1, blue 2, red 3, blue 3.
constexpr std::array<int, 6> kTeamColumns{1, 2, 3, 4, 6, 7};

// Where record column c stood on the line (from 1). Bar lines keep the
// scoring server's field order; joined alliances came from one cell each.
int lineColumn(const QStringList& record, RecordKind kind, int c)
{
    switch (kind) {
    case RecordKind::Bar: {
        constexpr std::array<int, 8> barField{3, 4, 5, 7, 8, 2, 6, 9};
        return barField[static_cast<size_t>(c)];
    }
    case RecordKind::Joined: {
        const bool redJoined = record.size() > 6 && record[6] != kUnsplitThirdTeam;
        const bool blueJoined = record.size() > 7 && record[7] != kUnsplitThirdTeam;
        if (c == 1 || c == 2 || c == 6)
            return redJoined || c == 6 ? 2 : c + 1;
        if (c == 3 || c == 4 || c == 7)
            return blueJoined || c == 7 ? 4 : c + 1;
        return c + 1;
    }
    default:
        return c + 1;
    }
}
}

std::optional<BadTeamCell> FindBadTeamCell(const QStringList& record, RecordKind kind)
{
    for (const int c : kTeamColumns) {
        if (c >= record.size())
            break;
        const QString& cell = record[c];
        if (cell.isEmpty() || TeamNumber::IsValid(cell))
            continue;
        return BadTeamCell{lineColumn(record, kind, c), cell};
    }
    return std::nullopt;
}

QString BadTeamCellMessage(const QString& path, qsizetype line, const BadTeamCell& cell)
{
    QString shown = cell.text.left(kShownCharacters);
    if (shown.size() < cell.text.size())
        shown += QChar(0x2026);
    return FormatMessage(kNotATeamNumber, {path, line, cell.column, shown, TeamNumber::kMaxDigits});
}
