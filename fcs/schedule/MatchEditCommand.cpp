/*
 * Records one undoable change of the match table and replays it through MatchTableModel. The
 * factory functions copy what undo needs (the old cell text, the removed row, the whole old table)
 * before the change is made, except Replaced, which is built after it. redo and undo make the
 * model call of their Kind, then set the current row and mark the table modified.
 */
#include "fcs/schedule/MatchEditCommand.h"

#include "fcs/schedule/MatchTableModel.h"

// The current row is read at construction, so a command must be built before its change; Replaced
// overwrites it with the row it is given.
MatchEditCommand::MatchEditCommand(MatchTableModel& model, Kind kind, int currentAfter)
    : m_model(model), m_kind(kind), m_currentBefore(model.table().currentRow), m_currentAfter(currentAfter)
{
}

MatchEditCommand* MatchEditCommand::SetCell(MatchTableModel& model, int row, int column, const QString& text)
{
    // A cell edit leaves the current row as it is.
    auto* command = new MatchEditCommand(model, Kind::Cell, model.table().currentRow);
    command->m_row = row;
    command->m_column = column;
    command->m_before = model.table().cell(row, column);
    command->m_after = text;
    return command;
}

MatchEditCommand* MatchEditCommand::InsertRow(MatchTableModel& model, int at, const MatchTable::Row& row,
                                              int currentAfter)
{
    auto* command = new MatchEditCommand(model, Kind::Insert, currentAfter);
    command->m_row = at;
    command->m_rowData = row;
    return command;
}

MatchEditCommand* MatchEditCommand::RemoveRow(MatchTableModel& model, int at, int currentAfter)
{
    auto* command = new MatchEditCommand(model, Kind::Remove, currentAfter);
    command->m_row = at;
    command->m_rowData = model.table().row(at);
    return command;
}

MatchEditCommand* MatchEditCommand::MoveRow(MatchTableModel& model, int from, int to, int currentAfter)
{
    auto* command = new MatchEditCommand(model, Kind::Move, currentAfter);
    command->m_row = from;
    // The destination row is kept in m_column, and undo moves the row back from there.
    command->m_column = to;
    return command;
}

MatchEditCommand* MatchEditCommand::Replaced(MatchTableModel& model, std::vector<MatchTable::Row> before,
                                             int currentBefore)
{
    auto* command = new MatchEditCommand(model, Kind::Replace, model.table().currentRow);
    command->m_currentBefore = currentBefore;
    command->m_rowsBefore = std::move(before);
    command->m_rowsAfter = model.table().rows();
    // QUndoStack::push calls redo at once. m_done makes that first call skip reapplying a change
    // already in the table, and later redos apply m_rowsAfter again.
    command->m_done = true;
    return command;
}

void MatchEditCommand::applyReplace(const std::vector<MatchTable::Row>& rows, int current)
{
    m_model.changeAll([&](MatchTable& table) {
        table.setRows(rows);
        table.currentRow = current;
    });
}

void MatchEditCommand::redo()
{
    MatchTable& table = m_model.table();
    switch (m_kind) {
    case Kind::Cell: m_model.setCellText(m_row, m_column, m_after); break;
    case Kind::Insert: m_model.insertRow(m_row, m_rowData); break;
    case Kind::Remove: m_model.removeRow(m_row); break;
    case Kind::Move: m_model.moveRow(m_row, m_column); break;
    case Kind::Replace:
        if (!m_done)
            applyReplace(m_rowsAfter, m_currentAfter);
        m_done = false;
        break;
    }
    // Both directions mark the table modified, even when undo returns it to its saved contents.
    table.currentRow = m_currentAfter;
    table.modified = true;
}

void MatchEditCommand::undo()
{
    MatchTable& table = m_model.table();
    switch (m_kind) {
    case Kind::Cell: m_model.setCellText(m_row, m_column, m_before); break;
    case Kind::Insert: m_model.removeRow(m_row); break;
    case Kind::Remove: m_model.insertRow(m_row, m_rowData); break;
    case Kind::Move: m_model.moveRow(m_column, m_row); break;
    case Kind::Replace: applyReplace(m_rowsBefore, m_currentBefore); break;
    }
    table.currentRow = m_currentBefore;
    table.modified = true;
}
