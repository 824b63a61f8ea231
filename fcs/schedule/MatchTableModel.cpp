/*
 * Presents a MatchTable to Qt views without owning it. Reads come straight from the table, and
 * each change method wraps the table edit in the matching Qt notification so attached views stay
 * in step. An edit made to the table directly, without these methods, leaves the views out of
 * date.
 */
#include "fcs/schedule/MatchTableModel.h"

#include "fcs/resources/StringTable.h"

namespace {
// Header texts of the seven columns.
const int kHeaderIds[MatchTable::ColumnCount] = {4104, 231, 232, 233, 234, 4105, 4106};
}

MatchTableModel::MatchTableModel(MatchTable& table, QObject* parent)
    : QAbstractTableModel(parent), m_table(table)
{
}

int MatchTableModel::rowCount(const QModelIndex& parent) const
{
    // Rows hang only off the invisible root, so a valid parent has none.
    return parent.isValid() ? 0 : m_table.rowCount();
}

int MatchTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : MatchTable::ColumnCount;
}

QVariant MatchTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    // Both roles give the cell text, so an editor opens with what the cell shows.
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return m_table.cell(index.row(), index.column());
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    return {};
}

QVariant MatchTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= MatchTable::ColumnCount)
        return {};
    if (role == Qt::DisplayRole)
        return Str(kHeaderIds[section]);
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    return {};
}

void MatchTableModel::setCellText(int row, int column, const QString& text)
{
    m_table.setCell(row, column, text);
    const QModelIndex cell = index(row, column);
    emit dataChanged(cell, cell, {Qt::DisplayRole});
}

int MatchTableModel::addRow(const QString& number, int position)
{
    // Out-of-range positions append: with 10 rows, -1 and 11 both give 10.
    const int at = position < 0 || position > m_table.rowCount() ? m_table.rowCount() : position;
    beginInsertRows({}, at, at);
    m_table.AddMatchRow(number, 0, {}, {}, {}, {}, {}, {}, {}, at);
    endInsertRows();
    return at;
}

void MatchTableModel::insertRow(int position, const MatchTable::Row& row)
{
    const int at = position < 0 || position > m_table.rowCount() ? m_table.rowCount() : position;
    beginInsertRows({}, at, at);
    m_table.insertRow(at, row);
    endInsertRows();
}

void MatchTableModel::moveRow(int from, int to)
{
    const int count = m_table.rowCount();
    // Example of the destination below: moving 2 to 5 passes 6, and moving 5 to 2 passes 2. Qt
    // would refuse from == to, so that case returns here.
    if (from < 0 || from >= count || to < 0 || to >= count || from == to)
        return;
    // Qt names the destination as the row the moved one goes before.
    beginMoveRows({}, from, from, {}, to > from ? to + 1 : to);
    m_table.moveRow(from, to);
    endMoveRows();
}

void MatchTableModel::removeRow(int row)
{
    if (row < 0 || row >= m_table.rowCount())
        return;
    beginRemoveRows({}, row, row);
    m_table.removeRow(row);
    endRemoveRows();
}

void MatchTableModel::changeAll(const std::function<void(MatchTable&)>& change)
{
    // A reset is used because the change may touch any row; views reread everything.
    beginResetModel();
    change(m_table);
    endResetModel();
}
