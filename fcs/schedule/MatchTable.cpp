/*
 * Holds the match rows as cell text and converts them to and from a CMatchArray. FillFromSchedule
 * builds one row per match, turning status 1 or 2 into the schedule's played or halted text, and
 * copies the current index. RebuildSchedule empties the schedule, adds each row back in table
 * order and then restores that index. Rows with a third team keep each alliance joined with "+" in
 * both of its cells, and RowTeams splits them back for the rebuild.
 */
#include "fcs/schedule/MatchTable.h"

#include "fcs/schedule/MatchArray.h"
#include "fcs/schedule/MatchLabels.h"

namespace {

QString joined(const QString& a, const QString& b, const QString& c)
{
    return a + QLatin1Char('+') + b + QLatin1Char('+') + c;
}

}

QString MatchTable::cell(int row, int column) const
{
    // A row or column out of range gives empty text.
    if (row < 0 || row >= rowCount() || column < 0 || column >= ColumnCount)
        return QString();
    return m_rows[static_cast<size_t>(row)][static_cast<size_t>(column)];
}

void MatchTable::setCell(int row, int column, const QString& text)
{
    // Writes out of range are ignored.
    if (row < 0 || row >= rowCount() || column < 0 || column >= ColumnCount)
        return;
    m_rows[static_cast<size_t>(row)][static_cast<size_t>(column)] = text;
}

MatchTable::Row MatchTable::MakeRow(const QString& number, int type, const QString& red1,
                                    const QString& red2, const QString& red3,
                                    const QString& blue1, const QString& blue2,
                                    const QString& blue3, const QString& status, const Row* above)
{
    Row row;
    // An empty number is derived from the row above the insert point; a first row without one gets
    // "1".
    if (!number.isEmpty())
        row[Number] = number;
    else if (above)
        row[Number] = IncrementDecimal(LeadingDigits((*above)[Number]));
    else
        row[Number] = QStringLiteral("1");
    // Either third team turns both alliances into joined text copied into both cells: red
    // "1","2","3" with blue "4","5","" gives "1+2+3" twice and "4+5+" twice.
    if (!red3.isEmpty() || !blue3.isEmpty()) {
        row[Red1] = row[Red2] = joined(red1, red2, red3);
        row[Blue1] = row[Blue2] = joined(blue1, blue2, blue3);
    } else {
        row[Red1] = red1;
        row[Red2] = red2;
        row[Blue1] = blue1;
        row[Blue2] = blue2;
    }
    row[Status] = status;
    row[Type] = MatchTypeText(type);
    return row;
}

int MatchTable::AddMatchRow(const QString& number, int type, const QString& red1,
                            const QString& red2, const QString& red3, const QString& blue1,
                            const QString& blue2, const QString& blue3, const QString& status,
                            int position)
{
    // A negative or too-large position appends.
    const int at = position < 0 || position > rowCount() ? rowCount() : position;
    // MakeRow reads this row before the insert, which may move the rows in memory.
    const Row* above = at > 0 ? &m_rows[static_cast<size_t>(at - 1)] : nullptr;
    Row row = MakeRow(number, type, red1, red2, red3, blue1, blue2, blue3, status, above);
    m_rows.insert(m_rows.begin() + at, std::move(row));
    return at;
}

void MatchTable::insertRow(int index, const Row& row)
{
    const int at = index < 0 || index > rowCount() ? rowCount() : index;
    m_rows.insert(m_rows.begin() + at, row);
}

void MatchTable::moveRow(int from, int to)
{
    if (from < 0 || from >= rowCount() || to < 0 || to >= rowCount() || from == to)
        return;
    // to is the index after removal: moving 0 to 2 in A,B,C gives B,C,A.
    Row moving = std::move(m_rows[static_cast<size_t>(from)]);
    m_rows.erase(m_rows.begin() + from);
    m_rows.insert(m_rows.begin() + to, std::move(moving));
}

void MatchTable::removeRow(int index)
{
    if (index >= 0 && index < rowCount())
        m_rows.erase(m_rows.begin() + index);
}

void MatchTable::FillFromSchedule(const CMatchArray& schedule)
{
    m_rows.clear();
    m_rows.reserve(static_cast<size_t>(schedule.GetCount()));
    for (int i = 0; i < schedule.GetCount(); ++i) {
        const CMatch& match = *schedule.GetMatch(i);
        QString status;
        if (match.m_nStatus == 1)
            status = schedule.m_strPlayed;
        else if (match.m_nStatus == 2)
            status = schedule.m_strHalted;
        AddMatchRow(match.m_strNumber, match.m_nType, match.m_strRed1, match.m_strRed2,
                    match.m_strRed3, match.m_strBlue1, match.m_strBlue2, match.m_strBlue3, status,
                    kAtEnd);
    }
    currentRow = schedule.GetCurrentIndex();
    // The table now mirrors the schedule, so it starts unmodified.
    modified = false;
}

MatchTable::Teams MatchTable::RowTeams(const Row& row)
{
    Teams teams;
    // A "+" in either first cell means the row was stored joined, so both alliances are split;
    // otherwise the third teams are empty.
    if (row[Red1].contains(QLatin1Char('+')) || row[Blue1].contains(QLatin1Char('+'))) {
        const auto red = SplitJoinedAlliance(row[Red1]);
        const auto blue = SplitJoinedAlliance(row[Blue1]);
        teams = {red[0], red[1], red[2], blue[0], blue[1], blue[2]};
    } else {
        teams = {row[Red1], row[Red2], QString(), row[Blue1], row[Blue2], QString()};
    }
    return teams;
}

void MatchTable::RebuildSchedule(CMatchArray& schedule) const
{
    schedule.RemoveAllMatches();
    for (const Row& row : m_rows) {
        const Teams t = RowTeams(row);
        schedule.AddMatch(row[Number], MatchTypeFromText(row[Type]), t.red1, t.red2, t.red3, t.blue1,
                          t.blue2, t.blue3, row[Status]);
    }
    // Set only after every row has been added back.
    schedule.SetCurrentIndex(currentRow);
}
