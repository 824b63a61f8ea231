#pragma once

#include "fcs/schedule/MatchTable.h"

#include <QUndoCommand>
#include <vector>

class MatchTableModel;

// One undoable change of the Setup Matches table, with the current row
// before and after it. Large changes (a load, Remove All Matches) keep both
// tables; the others keep only the rows and cells they touch.
class MatchEditCommand : public QUndoCommand {
public:
    static MatchEditCommand* SetCell(MatchTableModel& model, int row, int column, const QString& text);
    static MatchEditCommand* InsertRow(MatchTableModel& model, int at, const MatchTable::Row& row, int currentAfter);
    static MatchEditCommand* RemoveRow(MatchTableModel& model, int at, int currentAfter);
    static MatchEditCommand* MoveRow(MatchTableModel& model, int from, int to, int currentAfter);
    // The table has already changed from before to what it holds now.
    static MatchEditCommand* Replaced(MatchTableModel& model, std::vector<MatchTable::Row> before,
                                      int currentBefore);

    void undo() override;
    void redo() override;

private:
    enum class Kind { Cell, Insert, Remove, Move, Replace };
    MatchEditCommand(MatchTableModel& model, Kind kind, int currentAfter);
    void applyReplace(const std::vector<MatchTable::Row>& rows, int current);

    MatchTableModel& m_model;
    Kind m_kind;
    int m_row = 0;
    int m_column = 0; // Cell: the column; Move: the row it goes to
    QString m_before;
    QString m_after;
    MatchTable::Row m_rowData;
    std::vector<MatchTable::Row> m_rowsBefore;
    std::vector<MatchTable::Row> m_rowsAfter;
    int m_currentBefore;
    int m_currentAfter;
    bool m_done = false; // Replace: the first redo finds the change made
};
