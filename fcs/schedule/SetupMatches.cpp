/*
 * Edits a MatchTable copy of the schedule through a MatchTableModel shown in the list. Each edit
 * is pushed as a MatchEditCommand onto a QUndoStack, whose indexChanged runs tableChanged to
 * refresh the current label and buttons and to write or discard the autosave. Loads and Remove All
 * run inside changeAll. Each of them is then pushed as a Replaced command holding the earlier
 * rows, so it can be undone like any other edit. OK copies the table into the schedule; Cancel
 * rolls the autosave back.
 */
#include "fcs/schedule/SetupMatches.h"

#include "fcs/resources/StringTable.h"
#include "fcs/schedule/MatchAllocation.h"
#include "fcs/schedule/MatchArray.h"
#include "fcs/schedule/MatchEditCommand.h"
#include "fcs/schedule/MatchListCtrl.h"
#include "fcs/schedule/MatchTableModel.h"
#include "platform/Prompt.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QUndoStack>
#include <QVBoxLayout>

namespace {
// Control ids: the keys of m_controls that control() looks up.
constexpr int kLoadFromServer = 111;
constexpr int kLoadFromFile = 114;
constexpr int kSaveToFile = 198;
constexpr int kOk = 1;
constexpr int kCancel = 2;
constexpr int kCurrentLabel = 204;
constexpr int kTable = 110;
constexpr int kAddMatch = 193;
constexpr int kDeleteMatch = 196;
constexpr int kSetCurrent = 200;
constexpr int kRemoveAll = 201;

// String ids passed to Str and FormatMessage.
constexpr int kDefaultMatchFileName = 425;
constexpr int kNewLabel = 4101;
constexpr int kInsertMatch = 4102;
constexpr int kAddMatchText = 4103;
constexpr int kDeleteQuestion = 4115;
constexpr int kThrowAway = 4116;
constexpr int kLoadFilter = 4117;
constexpr int kSaveFilter = 4118;
constexpr int kNone = 214;
}

CSetupMatches::CSetupMatches(CMatchArray& schedule, Services services, QWidget* parent)
    : QDialog(parent), m_schedule(schedule), m_services(std::move(services)), m_autosave(m_services.prompt)
{
    setWindowTitle(Str(4125));
    m_chooseFields = [this] { return askFieldAllocation(); };
    // The table is filled before the model is made on it, and the controls are built before
    // ShowCurrentRow writes into the label.
    m_table.FillFromSchedule(schedule);
    m_model = new MatchTableModel(m_table, this);
    m_undo = new QUndoStack(this);
    buildControls();
    buildKeys();
    ShowCurrentRow();
    // Cleared after setup, so only later edits count as unsaved for the Cancel question.
    m_table.modified = false;
    UpdateCommandStates();
    m_autosave.setMatchFile(schedule.m_strFile.isEmpty() ? unsavedListFile() : schedule.m_strFile);
    // Connected after the initial fill, so setup itself writes no autosave. The restore below
    // comes after the connection, so its push does refresh the label, the buttons and the
    // autosave.
    connect(m_undo, &QUndoStack::indexChanged, this, &CSetupMatches::tableChanged);
    if (schedule.GetCount() == 0)
        offerUnsavedList();
}

CSetupMatches::~CSetupMatches()
{
    // The stack empties itself on the way out; that is no change of the list.
    disconnect(m_undo, nullptr, this, nullptr);
}

void CSetupMatches::buildControls()
{
    auto* root = new QGridLayout(this);
    auto* fileRow = new QHBoxLayout;
    const auto button = [this](int id, const QString& text) {
        auto* b = new QPushButton(text, this);
        // Auto-default is off, so Enter triggers only OK, the one default button.
        b->setAutoDefault(false);
        m_controls.insert(id, b);
        return b;
    };
    auto* server = button(kLoadFromServer, QStringLiteral("Load From Server"));
    auto* load = button(kLoadFromFile, QStringLiteral("Load from File"));
    auto* save = button(kSaveToFile, Str(4123));
    fileRow->addWidget(server);
    fileRow->addWidget(load);
    fileRow->addWidget(save);
    fileRow->addStretch();
    root->addLayout(fileRow, 0, 0);

    auto* side = new QVBoxLayout;
    auto* ok = button(kOk, QStringLiteral("OK"));
    ok->setDefault(true);
    auto* cancel = button(kCancel, QStringLiteral("Cancel"));
    auto* currentGroup = new QGroupBox(Str(4124), this);
    auto* currentLayout = new QVBoxLayout(currentGroup);
    m_currentLabel = new QLabel(currentGroup);
    m_currentLabel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_currentLabel->setAlignment(Qt::AlignCenter);
    m_currentLabel->setAccessibleDescription(Str(4124));
    currentLayout->addWidget(m_currentLabel);
    side->addWidget(ok);
    side->addWidget(cancel);
    side->addWidget(currentGroup);
    side->addStretch();
    root->addLayout(side, 0, 1, 3, 1);

    m_list = new CMatchListCtrl(this);
    m_list->setMatchModel(m_model);
    m_list->setModifiedFlag(&m_table.modified);
    m_list->setMinimumSize(600, 320);
    m_list->setAccessibleName(QStringLiteral("Matches"));
    root->addWidget(m_list, 1, 0);

    auto* editRow = new QHBoxLayout;
    m_addButton = button(kAddMatch, Str(kAddMatchText));
    auto* remove = button(kDeleteMatch, Str(4120));
    auto* setCurrent = button(kSetCurrent, Str(4121));
    auto* removeAll = button(kRemoveAll, Str(4122));
    editRow->addWidget(m_addButton);
    editRow->addWidget(remove);
    editRow->addWidget(setCurrent);
    editRow->addStretch();
    editRow->addWidget(removeAll);
    root->addLayout(editRow, 2, 0);

    m_controls.insert(kCurrentLabel, m_currentLabel);
    m_controls.insert(kTable, m_list);

    connect(server, &QPushButton::clicked, this, &CSetupMatches::OnLoadFromServer);
    connect(load, &QPushButton::clicked, this, &CSetupMatches::OnLoadFromFile);
    connect(save, &QPushButton::clicked, this, &CSetupMatches::OnSaveToFile);
    connect(ok, &QPushButton::clicked, this, &CSetupMatches::accept);
    connect(cancel, &QPushButton::clicked, this, &CSetupMatches::reject);
    connect(m_addButton, &QPushButton::clicked, this, &CSetupMatches::OnAddMatch);
    connect(remove, &QPushButton::clicked, this, &CSetupMatches::OnDeleteMatch);
    connect(setCurrent, &QPushButton::clicked, this, &CSetupMatches::OnSetCurrent);
    connect(removeAll, &QPushButton::clicked, this, &CSetupMatches::OnRemoveAllMatches);
    connect(m_list, &CMatchListCtrl::selectionStateChanged, this, &CSetupMatches::UpdateCommandStates);
    // An edit that leaves the text as it was pushes nothing, so it neither marks the undo stack
    // unclean nor writes the autosave.
    m_list->setCellEditHandler([this](int row, int column, const QString& text) {
        if (text != m_table.cell(row, column))
            m_undo->push(MatchEditCommand::SetCell(*m_model, row, column, text));
    });
}

void CSetupMatches::buildKeys()
{
    // Keys of the list's commands work while the list has the focus, so a
    // focused button or a cell being edited keeps its own keys.
    const auto onList = [this](const QKeySequence& keys, std::function<void()> command) {
        auto* action = new QAction(m_list);
        action->setShortcut(keys);
        action->setShortcutContext(Qt::WidgetShortcut);
        connect(action, &QAction::triggered, this, std::move(command));
        m_list->addAction(action);
    };
    onList(QKeySequence(Qt::Key_Insert), [this] { OnAddMatch(); });
    onList(QKeySequence(Qt::Key_Delete), [this] { OnDeleteMatch(); });
    onList(QKeySequence(Qt::CTRL | Qt::Key_Up), [this] { OnMoveMatch(-1); });
    onList(QKeySequence(Qt::CTRL | Qt::Key_Down), [this] { OnMoveMatch(+1); });
    onList(QKeySequence(Qt::Key_F2), [this] { OnEditCell(); });

    // Undo and redo are on the dialog, not the list, so they work wherever the focus is in it.
    QAction* undo = m_undo->createUndoAction(this);
    undo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    QAction* redo = m_undo->createRedoAction(this);
    redo->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    addAction(undo);
    addAction(redo);
}

// The undo stack moved: the table changed, or went back.
void CSetupMatches::tableChanged()
{
    ShowCurrentRow();
    UpdateCommandStates();
    // Clean: the table is the match file as loaded or saved, nothing to keep.
    if (m_undo->isClean())
        m_autosave.discard();
    else
        m_autosave.write(m_table);
}

QString CSetupMatches::unsavedListFile() const
{
    if (m_services.serverMatchesPath.isEmpty())
        return QString();
    // Example: "/data/Matches.txt" gives "/data/Schedule.csv". With no server path the empty name
    // leaves nothing to offer.
    return QFileInfo(m_services.serverMatchesPath).dir().filePath(QStringLiteral("Schedule.csv"));
}

// An empty schedule and a list kept from a run that ended without saving it.
void CSetupMatches::offerUnsavedList()
{
    const QString file = m_autosave.matchFile();
    if (file.isEmpty() || !m_autosave.offerRestore(file))
        return;
    MatchFileContext context{m_services.prompt, m_services.settings, {}};
    // The rows and current row from before the load go into the Replaced command so Undo can put
    // them back; a load that changes nothing pushes no command.
    const std::vector<MatchTable::Row> before = m_table.rows();
    const int currentBefore = m_table.currentRow;
    LoadOutcome outcome = LoadOutcome::Unchanged;
    m_model->changeAll([&](MatchTable& table) { outcome = LoadMatchFile(m_autosave.path(), table, context); });
    if (outcome != LoadOutcome::Unchanged)
        m_undo->push(MatchEditCommand::Replaced(*m_model, before, currentBefore));
}

void CSetupMatches::UpdateCommandStates()
{
    const bool selected = m_list->selectedRow() >= 0;
    control(kDeleteMatch)->setEnabled(selected);
    control(kSetCurrent)->setEnabled(selected);
    // With a selection the new row goes above it (Insert); without one it goes at the end (Add).
    const QString addText = Str(selected ? kInsertMatch : kAddMatchText);
    if (m_addButton->text() != addText)
        m_addButton->setText(addText);
    // The same three-part test that OnLoadFromServer makes before it fetches.
    control(kLoadFromServer)->setEnabled(m_services.integrationActive && m_services.integrationActive()
                                         && m_services.fetchServerMatches);
}

void CSetupMatches::ShowCurrentRow()
{
    const int row = m_table.currentRow;
    m_currentLabel->setText(m_table.cell(row, MatchTable::Number));
    // The number is the state; without one the label says what it is.
    m_currentLabel->setAccessibleName(m_currentLabel->text().isEmpty() ? Str(4124) : m_currentLabel->text());
    // A current row of -1, or one past the end, scrolls nothing.
    if (row >= 0 && row < m_table.rowCount())
        m_list->scrollTo(m_model->index(row, 0));
}

FieldAllocation CSetupMatches::askFieldAllocation()
{
    CMatchAllocation dialog(this);
    dialog.exec();
    return {dialog.m_nFieldCount + 1, dialog.m_nField};
}

void CSetupMatches::loadFile(const QString& path)
{
    // Kept so that a load that changes nothing can put the autosave's match file back.
    const QString previousFile = m_autosave.matchFile();
    // The restored list is in its field order already: no allocation question.
    const bool restore = m_autosave.offerRestore(path);
    MatchFileContext context{m_services.prompt, m_services.settings,
                             restore ? FieldAllocationChooser() : m_chooseFields};
    const std::vector<MatchTable::Row> before = m_table.rows();
    const int currentBefore = m_table.currentRow;
    LoadOutcome outcome = LoadOutcome::Unchanged;
    m_model->changeAll([&](MatchTable& table) {
        outcome = LoadMatchFile(restore ? m_autosave.path() : path, table, context);
    });
    if (outcome == LoadOutcome::Unchanged) {
        m_autosave.setMatchFile(previousFile);
    } else {
        // The old list's unsaved changes stay kept until it is saved or thrown away.
        m_undo->push(MatchEditCommand::Replaced(*m_model, before, currentBefore));
        // Only a fresh load from a file marks the stack clean, because the table then equals that
        // file. A restored kept list, or any other changed outcome, stays unclean so its changes
        // go on being kept.
        if (!restore && outcome == LoadOutcome::Loaded) {
            m_undo->setClean();
            m_autosave.discard();
        }
    }
    // The Unchanged path pushes no command, so tableChanged does not run; these refresh the label
    // and buttons either way.
    ShowCurrentRow();
    UpdateCommandStates();
}

void CSetupMatches::OnLoadFromServer()
{
    if (!m_services.integrationActive || !m_services.integrationActive() || !m_services.fetchServerMatches)
        return;
    const QString& path = m_services.serverMatchesPath;
    // The old local copy is deleted first, so the file loaded is the one just fetched and not a
    // leftover.
    QFile::remove(path);
    if (m_services.fetchServerMatches(path))
        loadFile(path);
}

void CSetupMatches::OnLoadFromFile()
{
    FileRequest request;
    request.mode = FileRequest::Mode::Open;
    request.defaultExtension = Str(266);
    request.defaultName = Str(kDefaultMatchFileName);
    request.filter = Str(kLoadFilter);
    // Without a chooser, or when it gives an empty path, nothing loads.
    const QString path = m_chooseFile ? m_chooseFile(this, request) : QString();
    if (!path.isEmpty())
        loadFile(path);
}

void CSetupMatches::OnSaveToFile()
{
    FileRequest request;
    request.mode = FileRequest::Mode::Save;
    request.defaultExtension = Str(266);
    request.filter = Str(kSaveFilter);
    const QString path = m_chooseFile ? m_chooseFile(this, request) : QString();
    if (path.isEmpty() || !SaveMatchFile(path, m_table, m_services.prompt))
        return;
    m_autosave.discard();
    // The autosave follows the file just saved, and this point becomes clean, so undoing back to
    // it later discards the kept list in tableChanged.
    m_autosave.setMatchFile(path);
    m_undo->setClean();
    m_autosave.discard();
}

void CSetupMatches::OnAddMatch()
{
    m_table.modified = true;
    const int selected = m_list->selectedRow();
    // With no selection the row is appended with an empty number; otherwise it takes the selected
    // place with the new-match label.
    const int at = selected < 0 ? m_table.rowCount() : selected;
    const MatchTable::Row* above = at > 0 ? &m_table.row(at - 1) : nullptr;
    const MatchTable::Row row = MatchTable::MakeRow(selected < 0 ? QString() : Str(kNewLabel), 0, {}, {},
                                                    {}, {}, {}, {}, {}, above);
    int current = m_table.currentRow;
    // Example: current 3, insert at 2: the rows from 2 on move down one, so current becomes 4.
    // Inserting at 4 leaves it at 3.
    if (selected >= 0 && selected <= current)
        ++current;
    m_undo->push(MatchEditCommand::InsertRow(*m_model, at, row, current));
}

void CSetupMatches::OnDeleteMatch()
{
    const int row = m_list->selectedRow();
    if (row < 0)
        return;
    // Empty team cells appear in the question as the none text.
    const auto team = [this, row](int column) {
        const QString text = m_table.cell(row, column);
        return text.isEmpty() ? Str(kNone) : text;
    };
    const QString question = FormatMessage(kDeleteQuestion, {m_table.cell(row, MatchTable::Number),
                                                             team(MatchTable::Red1), team(MatchTable::Red2),
                                                             team(MatchTable::Blue1), team(MatchTable::Blue2)});
    if (m_services.prompt.ask(question, Prompt::Buttons::OkCancel, Prompt::Icon::Question) != Prompt::Answer::Ok)
        return;
    m_table.modified = true;
    // Example: current 5, delete row 2 gives 4; deleting a row after the current leaves it
    // unchanged.
    const int current = row < m_table.currentRow ? m_table.currentRow - 1 : m_table.currentRow;
    m_undo->push(MatchEditCommand::RemoveRow(*m_model, row, current));
    // With the selection gone, Delete and Set Current turn off until another row is picked.
    m_list->clearSelection();
    UpdateCommandStates();
}

void CSetupMatches::OnSetCurrent()
{
    const int row = m_list->selectedRow();
    if (row < 0)
        return;
    // Not pushed onto the undo stack: Ctrl+Z does not undo it, and it writes no autosave.
    m_table.currentRow = row;
    ShowCurrentRow();
}

void CSetupMatches::OnRemoveAllMatches()
{
    // The whole old list and current row are captured before the reset, so the Replaced command
    // can restore both.
    const std::vector<MatchTable::Row> before = m_table.rows();
    const int currentBefore = m_table.currentRow;
    m_model->changeAll([](MatchTable& table) {
        table.modified = true;
        table.removeAllRows();
        table.currentRow = -1;
    });
    m_undo->push(MatchEditCommand::Replaced(*m_model, before, currentBefore));
}

void CSetupMatches::OnMoveMatch(int step)
{
    const int from = m_list->selectedRow();
    // Only a step that stays inside the table moves anything: row 0 up or the last row down does
    // nothing.
    const int to = from + step;
    if (from < 0 || to < 0 || to >= m_table.rowCount())
        return;
    // The current match stays the same match wherever it moves.
    int current = m_table.currentRow;
    // Example: moving row 3 down turns current 3 into 4 and current 4 into 3; any other current
    // stays.
    if (current == from)
        current = to;
    else if (current == to)
        current = from;
    m_undo->push(MatchEditCommand::MoveRow(*m_model, from, to, current));
    m_list->selectOnly(to);
}

void CSetupMatches::OnEditCell()
{
    const QModelIndex focus = m_list->currentIndex();
    // With no focused cell, the selected row's red 1 cell is edited.
    const int row = focus.isValid() ? focus.row() : m_list->selectedRow();
    if (row < 0)
        return;
    // The label column too: from the keyboard there is no other way to change it.
    m_list->EditSubLabel(row, focus.isValid() ? focus.column() : MatchTable::Red1);
}

void CSetupMatches::accept()
{
    m_table.RebuildSchedule(m_schedule);
    // The schedule now holds the list; its unsaved changes stay kept beside its file.
    m_schedule.m_strFile = m_autosave.matchFile();
    QDialog::accept();
}

void CSetupMatches::reject()
{
    // The question comes only when the table was modified; any answer but OK keeps the dialog
    // open.
    if (m_table.modified
        && m_services.prompt.ask(Str(kThrowAway), Prompt::Buttons::OkCancel, Prompt::Icon::Question)
               != Prompt::Answer::Ok)
        return;
    // This session's changes are thrown away; what was kept before it stays kept.
    m_autosave.rollBack();
    QDialog::reject();
}
