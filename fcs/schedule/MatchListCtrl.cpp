/*
 * Qt table view for the match list that keeps one whole row selected and opens a CInPlaceEdit over
 * a cell instead of using Qt's own editors. setMatchModel has to run before any selection or edit,
 * since it installs the model whose selection model feeds the selectionStateChanged signal. A left
 * click first moves the selection. Only a click on the row that already had focus, outside column
 * 0 and with label editing allowed, calls EditSubLabel. The finished text comes back through
 * onEditEnded and goes to the cell-edit handler when one is set, else straight into the model.
 */
#include "fcs/schedule/MatchListCtrl.h"

#include "fcs/schedule/InPlaceEdit.h"
#include "fcs/schedule/MatchTableModel.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMouseEvent>

namespace {
// Widths of the seven columns in pixels.
constexpr int kColumnWidths[MatchTable::ColumnCount] = {75, 80, 80, 80, 80, 80, 100};
}

CMatchListCtrl::CMatchListCtrl(QWidget* parent) : QTableView(parent)
{
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Edits never start from Qt's triggers; mousePressEvent opens them itself through
    // EditSubLabel.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSortingEnabled(false);
    setWordWrap(false);
    verticalHeader()->setVisible(false);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setHighlightSections(false);
}

void CMatchListCtrl::setMatchModel(MatchTableModel* model)
{
    m_model = model;
    setModel(model);
    for (int c = 0; c < MatchTable::ColumnCount; ++c)
        setColumnWidth(c, kColumnWidths[c]);
    // The selection model exists only after setModel, so this connect must follow it; a model
    // reset also signals, as it clears the selection.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &CMatchListCtrl::selectionStateChanged);
    connect(model, &QAbstractItemModel::modelReset, this, &CMatchListCtrl::selectionStateChanged);
}

std::pair<int, int> CMatchListCtrl::HitTestEx(const QPoint& point) const
{
    const QModelIndex index = indexAt(point);
    if (!index.isValid())
        return {-1, -1};
    return {index.row(), index.column()};
}

int CMatchListCtrl::focusRow() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.row() : -1;
}

int CMatchListCtrl::selectedRow() const
{
    if (!selectionModel())
        return -1;
    const QModelIndexList rows = selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.front().row();
}

void CMatchListCtrl::selectOnly(int row)
{
    if (!m_model || row < 0 || row >= m_model->rowCount())
        return;
    selectionModel()->setCurrentIndex(m_model->index(row, 0),
                                      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void CMatchListCtrl::mousePressEvent(QMouseEvent* event)
{
    // Taken before the base class handles the press, because the base class moves the focus to the
    // clicked row and a later comparison would always match.
    const int focusBefore = focusRow();
    QTableView::mousePressEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    const auto [row, column] = HitTestEx(event->position().toPoint());
    if (row < 0)
        return;
    // Example: with the focus on row 3, a click on row 5 only selects row 5; a second click on row
    // 5, column 2 then opens the editor.
    if (row != focusBefore || column == 0) {
        selectOnly(row);
        setFocus(Qt::MouseFocusReason);
        return;
    }
    if (m_labelEditing)
        EditSubLabel(row, column);
}

void CMatchListCtrl::scrollContentsBy(int dx, int dy)
{
    // Scrolling ends any cell edit, as the list takes the focus first.
    if (!hasFocus())
        setFocus(Qt::OtherFocusReason);
    QTableView::scrollContentsBy(dx, dy);
}

CInPlaceEdit* CMatchListCtrl::EditSubLabel(int row, int column)
{
    // Raised before any check, so it is set even when no editor opens.
    if (m_pModified)
        *m_pModified = true;
    if (!m_model || row < 0 || row >= m_model->rowCount())
        return nullptr;
    const QModelIndex index = m_model->index(row, column);
    // Scrolled into view first so that visualRect below gives the cell's on-screen place.
    scrollTo(index);
    // Columns 4 pixels wide or less are not edited.
    if (column < 0 || column >= m_model->columnCount() || columnWidth(column) <= 4)
        return nullptr;

    const QRect cell = visualRect(index);
    // The editor starts 4 pixels inside the cell and is clipped to the viewport's right edge.
    QRect area(cell.left() + 4, cell.top(), columnWidth(column) - 3, cell.height());
    if (area.right() > viewport()->rect().right())
        area.setRight(viewport()->rect().right());

    auto* edit = new CInPlaceEdit(viewport(), row, column, m_model->table().cell(row, column), this);
    edit->setAlignment(Qt::AlignCenter);
    // Named after its column and row, as a screen reader announces the cell.
    edit->setAccessibleName(QStringLiteral("%1 of row %2")
                                .arg(m_model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString())
                                .arg(row + 1));
    edit->setGeometry(area);
    connect(edit, &CInPlaceEdit::editEnded, this, &CMatchListCtrl::onEditEnded);
    edit->show();
    edit->setFocus(Qt::OtherFocusReason);
    edit->selectAll();
    // m_edit is a QPointer, so activeEdit returns null once the editor is destroyed.
    m_edit = edit;
    return edit;
}

void CMatchListCtrl::onEditEnded(int row, int column, std::optional<QString> text)
{
    // An empty optional leaves the cell as it was.
    if (!text || !m_model)
        return;
    if (m_cellEdited)
        m_cellEdited(row, column, *text);
    else
        m_model->setCellText(row, column, *text);
}
