/*
 * Drives the match-list setup dialog with real mouse and key events against a CMatchArray
 * schedule. A ScriptedPrompt answers the dialog's questions, and lambdas stand in for the file and
 * field choosers and record each request. Each test fills the schedule, then opens the dialog,
 * then clicks controls by id and reads the dialog's own MatchTable; the schedule is checked after
 * OK. The cases cover adding, inserting, deleting and moving rows, in-place editing, keyboard
 * commands with undo and redo, loading and saving, a server fetch, and autosaved copies that are
 * offered again after a session ended without saving.
 */
#include "fcs/schedule/InPlaceEdit.h"
#include "fcs/schedule/MatchAutosave.h"
#include "fcs/schedule/MatchArray.h"
#include "fcs/schedule/MatchListCtrl.h"
#include "fcs/schedule/SetupMatches.h"
#include "tests/support/ScriptedPrompt.h"

#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QLabel>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>
#include <gtest/gtest.h>
#include <memory>

namespace {

using Answer = Prompt::Answer;

// The fixture holds everything the dialog is built from, so a test sets these members before
// calling open. The status texts make status 1 show as "Played" and status 2 as "Halted".
class SetupMatches : public ::testing::Test {
protected:
    SetupMatches() { schedule.SetStatusTexts("Played", "Halted"); }

    // Match i gets label i, first red team i*10, "0002" as its second red team and "0003" as its
    // first blue team. The type given as 1 shows as "Qualification".
    void addMatches(int count)
    {
        for (int i = 1; i <= count; ++i)
            schedule.AddMatch(QString::number(i), 1, QString::number(i * 10), "0002", {}, "0003", {}, {}, {});
    }
    // The integration lambda is read each time it is called, so a test can switch integration on
    // after opening. MachList.csv in the temporary folder is the local path that a server fetch
    // writes to.
    CSetupMatches& open()
    {
        dialog = std::make_unique<CSetupMatches>(
            schedule, CSetupMatches::Services{prompt, settings, [this] { return integration; },
                                              fetch, dir.filePath("MachList.csv")});
        // Records each request and returns chosenPath; an empty path is how a test cancels the
        // chooser.
        dialog->setFileChooser([this](QWidget*, const FileRequest& request) {
            requests.push_back(request);
            return chosenPath;
        });
        dialog->setFieldChooser([this] {
            ++fieldQuestions;
            return fields;
        });
        dialog->show();
        dialog->activateWindow();
        // EXPECT rather than ASSERT because a gtest ASSERT cannot be used in a function that
        // returns a value. Without an active window, the simulated clicks and keys would not reach
        // the dialog.
        EXPECT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
        return *dialog;
    }
    QPushButton* button(int id) { return qobject_cast<QPushButton*>(dialog->control(id)); }
    void click(int id) { QTest::mouseClick(button(id), Qt::LeftButton); }
    // Control 204 is the label that shows the current match's label text.
    QString currentLabel() { return qobject_cast<QLabel*>(dialog->control(204))->text(); }
    // Clicks the centre of the cell's rectangle inside the viewport. A first click selects the
    // row, and a second click on the focused row opens an editor.
    void clickCell(int row, int column)
    {
        CMatchListCtrl& list = dialog->list();
        const QRect rect = list.visualRect(list.model()->index(row, column));
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, rect.center());
    }
    CInPlaceEdit* edit() { return dialog->list().activeEdit(); }
    // Deferred deletions are flushed first, so that an in-place editor which has closed is really
    // gone before edit() is checked.
    void settle()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
    QStringList labels()
    {
        QStringList cells;
        for (int r = 0; r < dialog->table().rowCount(); ++r)
            cells << dialog->table().cell(r, 0);
        return cells;
    }

    // Holds the chosen files, the server download and the autosaved copies for the length of one
    // test.
    QTemporaryDir dir;
    CMatchArray schedule;
    ScriptedPrompt prompt;
    MatchFileSettings settings;
    bool integration = false;
    std::function<bool(const QString&)> fetch;
    std::vector<FileRequest> requests;
    QString chosenPath;
    // The answer the field chooser returns; fieldQuestions counts how often it was asked.
    FieldAllocation fields;
    int fieldQuestions = 0;
    // Resetting this ends a session with neither OK nor Cancel, as a crash would.
    std::unique_ptr<CSetupMatches> dialog;
};

// With no rows the delete, set-current and server-load buttons stay disabled, and OK leaves the
// schedule empty with no current match.
TEST_F(SetupMatches, EmptyScheduleStaysEmpty)
{
    open();
    EXPECT_EQ(dialog->table().rowCount(), 0);
    EXPECT_EQ(currentLabel(), "");
    EXPECT_FALSE(button(196)->isEnabled());
    EXPECT_FALSE(button(200)->isEnabled());
    EXPECT_FALSE(button(111)->isEnabled());
    EXPECT_EQ(button(193)->text(), "Add Match");
    click(1);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(schedule.GetCount(), 0);
    EXPECT_EQ(schedule.GetCurrentIndex(), -1);
}

// The schedule's current index 1 shows as label "2". Opening the dialog does not count as a
// change.
TEST_F(SetupMatches, OpensWithTheScheduleAndItsCurrentMatch)
{
    addMatches(3);
    schedule.GetMatch(0)->m_nStatus = 1;
    schedule.GetMatch(1)->m_nStatus = 2;
    schedule.SetCurrentIndex(1);
    open();
    EXPECT_EQ(dialog->table().row(0), (MatchTable::Row{"1", "10", "0002", "0003", "", "Played", "Qualification"}));
    EXPECT_EQ(dialog->table().cell(1, 5), "Halted");
    EXPECT_EQ(currentLabel(), "2");
    EXPECT_FALSE(dialog->modified());
}

// With no row selected the button appends rows numbered 1, 2, 3, and each new row gets the type
// "Practice".
TEST_F(SetupMatches, AddMatchThreeTimesNumbersTheRows)
{
    open();
    for (int i = 0; i < 3; ++i)
        click(193);
    EXPECT_EQ(labels(), (QStringList{"1", "2", "3"}));
    EXPECT_EQ(dialog->table().cell(2, 6), "Practice");
    EXPECT_TRUE(dialog->modified());
}

// With row 2 selected, the button inserts a row labelled "New" before it. The current match, label
// "4", moves from row 3 to row 4 with its row, and OK hands index 4 back to the schedule.
TEST_F(SetupMatches, InsertBeforeTheSelectedRowMovesTheCurrentRow)
{
    addMatches(5);
    schedule.SetCurrentIndex(3);
    open();
    clickCell(2, 0);
    EXPECT_EQ(dialog->list().selectedRow(), 2);
    EXPECT_EQ(button(193)->text(), "Insert Match");
    EXPECT_TRUE(button(196)->isEnabled());
    click(193);
    EXPECT_EQ(labels(), (QStringList{"1", "2", "New", "3", "4", "5"}));
    EXPECT_EQ(dialog->currentRow(), 4);
    EXPECT_EQ(currentLabel(), "4");
    click(1);
    EXPECT_EQ(schedule.GetCount(), 6);
    EXPECT_EQ(schedule.GetCurrentIndex(), 4);
    EXPECT_EQ(schedule.GetCurrentMatch()->m_strNumber, "4");
}

// A Cancel answer leaves the rows and the modified flag as they were. The question lists match 2's
// teams and shows <NONE> for the empty second blue slot.
TEST_F(SetupMatches, DeleteAsksAndKeepsTheCurrentRowIndex)
{
    addMatches(3);
    schedule.SetCurrentIndex(1);
    open();
    clickCell(1, 0);
    prompt.answers = {Answer::Cancel};
    click(196);
    ASSERT_EQ(prompt.asked.size(), 1);
    EXPECT_EQ(prompt.asked[0], "You are deleting:\r\n\r\n Match 2\r\n\r\n   Red Teams 20 and 0002\r\n"
                               "   Blue Teams 0003 and <NONE>\r\n\r\nAre you sure you want to remove it?");
    EXPECT_EQ(dialog->table().rowCount(), 3);
    EXPECT_FALSE(dialog->modified());

    // Deleting the current row 1 keeps index 1, which now holds "3". Deleting row 0, which lies
    // before the current row, shifts the current row to 0. Once every row is gone, OK sets the
    // schedule's current index to -1.
    prompt.answers = {Answer::Ok};
    click(196);
    EXPECT_EQ(labels(), (QStringList{"1", "3"}));
    EXPECT_EQ(dialog->currentRow(), 1); // the next row becomes current
    EXPECT_EQ(currentLabel(), "3");
    EXPECT_FALSE(button(196)->isEnabled());

    clickCell(0, 0);
    prompt.answers = {Answer::Ok};
    click(196);
    EXPECT_EQ(dialog->currentRow(), 0); // a row before the current one went
    clickCell(0, 0);
    prompt.answers = {Answer::Ok};
    click(196);
    EXPECT_EQ(dialog->currentRow(), 0);
    EXPECT_EQ(dialog->table().rowCount(), 0);
    click(1);
    EXPECT_EQ(schedule.GetCurrentIndex(), -1);
}

// Setting the current match does not mark the list as modified. Removing all rows does, and clears
// the current row to -1.
TEST_F(SetupMatches, SetCurrentAndRemoveAll)
{
    addMatches(3);
    open();
    clickCell(2, 0);
    click(200);
    EXPECT_EQ(currentLabel(), "3");
    EXPECT_FALSE(dialog->modified());
    click(201);
    EXPECT_EQ(dialog->table().rowCount(), 0);
    EXPECT_EQ(dialog->currentRow(), -1);
    EXPECT_TRUE(dialog->modified());
}

// Opening an editor already marks the list as modified. Its text starts fully selected, so typed
// keys replace it.
TEST_F(SetupMatches, SecondClickOnTheFocusedRowEditsTheCell)
{
    addMatches(3);
    open();
    clickCell(1, 2);
    EXPECT_EQ(edit(), nullptr); // the first click selects
    EXPECT_EQ(dialog->list().selectedRow(), 1);
    clickCell(1, 0);
    EXPECT_EQ(edit(), nullptr); // the label column never edits in place
    clickCell(1, 2);
    ASSERT_NE(edit(), nullptr);
    EXPECT_TRUE(dialog->modified());
    EXPECT_EQ(edit()->text(), "0002");
    EXPECT_EQ(edit()->selectedText(), "0002");
    QTest::keyClicks(edit(), "1234");
    // Return commits the edit and is kept from reaching the dialog's default OK button.
    QTest::keyClick(edit(), Qt::Key_Return);
    settle();
    EXPECT_EQ(edit(), nullptr);
    EXPECT_EQ(dialog->table().cell(1, 2), "1234");
    EXPECT_TRUE(dialog->isVisible()); // Enter did not press OK
}

// Esc restores "10". Cancel still asks before closing, because the editor had already marked the
// list as modified when it opened.
TEST_F(SetupMatches, EscCancelsTheEditButCancelStillAsks)
{
    addMatches(2);
    open();
    clickCell(0, 1);
    clickCell(0, 1);
    ASSERT_NE(edit(), nullptr);
    QTest::keyClicks(edit(), "zzz");
    QTest::keyClick(edit(), Qt::Key_Escape);
    settle();
    EXPECT_EQ(dialog->table().cell(0, 1), "10");
    EXPECT_TRUE(dialog->isVisible()); // Esc did not press Cancel

    prompt.answers = {Answer::Cancel};
    click(2);
    EXPECT_EQ(prompt.asked, QStringList{"Match List has been modified.  Throw away results?"});
    EXPECT_TRUE(dialog->isVisible());
    prompt.answers = {Answer::Ok};
    click(2);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
}

TEST_F(SetupMatches, CancelWithoutChangesClosesAtOnce)
{
    addMatches(2);
    open();
    click(2);
    EXPECT_TRUE(prompt.asked.isEmpty());
    EXPECT_FALSE(dialog->isVisible());
}

// Sixty rows are enough for the list to scroll. Scrolling ends the edit and commits the typed "77"
// in place of "0003".
TEST_F(SetupMatches, EditEndsWhenTheFocusMovesOrTheListScrolls)
{
    addMatches(60);
    open();
    clickCell(0, 3);
    clickCell(0, 3);
    ASSERT_NE(edit(), nullptr);
    QTest::keyClicks(edit(), "77");
    dialog->list().verticalScrollBar()->setValue(10);
    settle();
    EXPECT_EQ(edit(), nullptr);
    EXPECT_EQ(dialog->table().cell(0, 3), "77");
}

// Lowercase "played" becomes status 1, the status shown as "Played", and "final" becomes type 4.
// The keypad Enter commits just as Return does.
TEST_F(SetupMatches, TypedStatusAndTypeComeBackAtOk)
{
    addMatches(2);
    open();
    for (const auto& [column, text] : {std::pair{5, "played"}, std::pair{6, "final"}}) {
        clickCell(1, column);
        clickCell(1, column);
        ASSERT_NE(edit(), nullptr);
        QTest::keyClicks(edit(), text);
        QTest::keyClick(edit(), Qt::Key_Enter);
        settle();
    }
    click(1);
    EXPECT_EQ(schedule.GetMatch(1)->m_nStatus, 1);
    EXPECT_EQ(schedule.GetMatch(1)->m_nType, 4);
}

// The chooser's Open request asks for csv files named "matches". With the field answer {2, 1}, the
// three loaded matches replace the one already there, in the order 1, 3, 2.
TEST_F(SetupMatches, LoadAndSaveThroughTheChooser)
{
    const QString path = dir.filePath("in.csv");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("Match,Red Team 1,Red Team 2,Blue Team 1,Blue Team 2\n1,1,2,3,4\n2,5,6,7,8\n3,1,2,3,4\n");
    file.close();
    addMatches(1);
    open();
    chosenPath = path;
    fields = {2, 1};
    click(114);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].mode, FileRequest::Mode::Open);
    EXPECT_EQ(requests[0].defaultExtension, "csv");
    EXPECT_EQ(requests[0].defaultName, "matches");
    EXPECT_EQ(requests[0].filter, "Match and Score Files (*.csv;*.txt)|*.csv; *.txt|Match Files (*.csv)|*.csv|"
                                  "Score Files (*.txt)|*.txt|All Files (*.*)|*.*||");
    EXPECT_EQ(labels(), (QStringList{"1", "3", "2"}));
    EXPECT_EQ(currentLabel(), "2");
    EXPECT_TRUE(dialog->modified());

    dialog->table().modified = false;
    // The Save request has no default name and offers only match files. The file is written to the
    // chosen path.
    chosenPath = dir.filePath("out.csv");
    click(198);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].mode, FileRequest::Mode::Save);
    EXPECT_EQ(requests[1].defaultName, "");
    EXPECT_EQ(requests[1].filter, "Match Files (*.csv)|*.csv|All Files (*.*)|*.*||");
    EXPECT_TRUE(QFile::exists(chosenPath));
    EXPECT_FALSE(dialog->modified());

    chosenPath.clear(); // a cancelled chooser does nothing
    click(114);
    EXPECT_EQ(labels(), (QStringList{"1", "3", "2"}));
}

// While integration is off, calling the load handler directly fetches nothing. Once integration is
// on and the command states are refreshed, the button fetches into the path from Services and
// loads the single match numbered 9.
TEST_F(SetupMatches, LoadFromServerOnlyWhileIntegrationIsActive)
{
    QStringList fetched;
    fetch = [&fetched](const QString& local) {
        fetched << local;
        QFile file(local);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write("1|Match Type|Number|RED 1|RED 2|RED 3|BLUE 1|BLUE 2|BLUE 3|F\n1|1|9|1|2|0|3|4|0|F\n");
        return true;
    };
    open();
    EXPECT_FALSE(button(111)->isEnabled());
    dialog->OnLoadFromServer();
    EXPECT_TRUE(fetched.isEmpty());

    integration = true;
    dialog->UpdateCommandStates();
    EXPECT_TRUE(button(111)->isEnabled());
    click(111);
    EXPECT_EQ(fetched, QStringList{dir.filePath("MachList.csv")});
    EXPECT_EQ(labels(), QStringList{"9"});
}

TEST_F(SetupMatches, EveryCommandHasAKeyAndEveryChangeUndoes)
{
    addMatches(3);
    schedule.SetCurrentIndex(1);
    open();
    CMatchListCtrl& list = dialog->list();
    clickCell(0, 0);
    // Sends a key to the list and then settles, so that closed editors and posted events are
    // finished before the next check.
    const auto key = [&list, this](int k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(&list, static_cast<Qt::Key>(k), modifiers);
        settle();
    };
    struct Step {
        QStringList labels;
        QString current;
    };
    // Each entry holds the labels and the current label after one change that can be undone. The
    // undo walk later pops them one by one.
    std::vector<Step> steps{{{"1", "2", "3"}, "2"}};
    const auto expectStep = [&](const char* what) {
        EXPECT_EQ(labels(), steps.back().labels) << what;
        EXPECT_EQ(currentLabel(), steps.back().current) << what;
    };

    // Insert puts "New" before the selected row 0. The selection moves on to "1", now row 1.
    key(Qt::Key_Insert); // before the selected row, as "Insert Match"
    steps.push_back({{"New", "1", "2", "3"}, "2"});
    expectStep("Insert");
    ASSERT_EQ(list.selectedRow(), 1);
    key(Qt::Key_Down, Qt::ControlModifier);
    steps.push_back({{"New", "2", "1", "3"}, "2"});
    expectStep("Ctrl+Down");
    EXPECT_EQ(dialog->currentRow(), 1) << "the current match moves with its row";
    key(Qt::Key_Up, Qt::ControlModifier);
    steps.push_back({{"New", "1", "2", "3"}, "2"});
    key(Qt::Key_Up, Qt::ControlModifier);
    steps.push_back({{"1", "New", "2", "3"}, "2"});
    expectStep("Ctrl+Up twice");
    EXPECT_EQ(list.selectedRow(), 0) << "the moved match stays selected";
    // Nothing moves at the top, and no step is pushed, so the undo walk below expects no entry for
    // it.
    key(Qt::Key_Up, Qt::ControlModifier); // already at the top
    expectStep("Ctrl+Up at the top");

    // F2 edits the focused cell; the label too, which a click never edits.
    for (int i = 0; i < 3; ++i)
        key(Qt::Key_Right);
    // Three Right presses from column 0 put the focus on column 3, which holds the first blue
    // team.
    key(Qt::Key_F2);
    ASSERT_NE(edit(), nullptr);
    EXPECT_EQ(edit()->column(), 3);
    EXPECT_EQ(edit()->text(), "0003");
    QTest::keyClicks(edit(), "77");
    QTest::keyClick(edit(), Qt::Key_Insert); // the edit keeps its keys: no row is inserted
    QTest::keyClick(edit(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(edit()->text(), "0003") << "Ctrl+Z undoes the typing, not a table change";
    QTest::keyClicks(edit(), "77");
    QTest::keyClick(edit(), Qt::Key_Return);
    settle();
    EXPECT_EQ(dialog->table().cell(0, 3), "77");
    // The edit changes a cell and no label, but it is still a separate undo step, so the previous
    // step is repeated.
    steps.push_back(steps.back());
    expectStep("F2 on a team");
    for (int i = 0; i < 3; ++i)
        key(Qt::Key_Left);
    key(Qt::Key_F2);
    ASSERT_NE(edit(), nullptr);
    EXPECT_EQ(edit()->column(), 0);
    QTest::keyClicks(edit(), "Q1");
    QTest::keyClick(edit(), Qt::Key_Return);
    settle();
    steps.push_back({{"Q1", "New", "2", "3"}, "2"});
    expectStep("F2 on the label");

    // Down selects row 1, "New", for the delete. The current match "2" stays current and ends up
    // in row 1.
    key(Qt::Key_Down);
    prompt.answers = {Answer::Ok};
    key(Qt::Key_Delete);
    ASSERT_EQ(prompt.asked.size(), 1);
    EXPECT_TRUE(prompt.asked[0].startsWith("You are deleting:\r\n\r\n Match New\r\n"));
    steps.push_back({{"Q1", "2", "3"}, "2"});
    expectStep("Delete");
    EXPECT_EQ(dialog->currentRow(), 1);

    // Undo walks every step back, the current match with it; redo walks forward.
    const std::vector<Step> forward = steps;
    // forward holds eight steps, so the loop undoes seven times. At size 6 the table is back to
    // just after the team edit, where the cell still reads "77"; one more undo restores "0003".
    for (size_t i = forward.size() - 1; i > 0; --i) {
        key(Qt::Key_Z, Qt::ControlModifier);
        steps.pop_back();
        expectStep("Ctrl+Z");
        if (steps.size() == 6) {
            EXPECT_EQ(dialog->table().cell(0, 3), "77");
        }
    }
    EXPECT_EQ(dialog->table().cell(0, 3), "0003");
    EXPECT_FALSE(dialog->undoStack().canUndo());
    // Two redos from the start reach forward[2]. The ten further Ctrl+Y presses are more than the
    // five steps left, and the extra ones have no effect.
    key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    key(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(labels(), forward[2].labels) << "Ctrl+Shift+Z and Ctrl+Y redo";
    for (int i = 0; i < 10; ++i)
        key(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(labels(), forward.back().labels);
    EXPECT_EQ(dialog->table().cell(0, 3), "77");
    EXPECT_EQ(prompt.asked.size(), 1u) << "redoing a delete does not ask again";

    // OK hands the final rows back, with the edited label and team and with "2" still current.
    click(1);
    ASSERT_EQ(schedule.GetCount(), 3);
    EXPECT_EQ(schedule.GetMatch(0)->m_strNumber, "Q1");
    EXPECT_EQ(schedule.GetMatch(0)->m_strBlue1, "77");
    EXPECT_EQ(schedule.GetCurrentMatch()->m_strNumber, "2");
}

// The first undo reverses remove-all and brings back the loaded rows. The second reverses the load
// and restores the original rows together with their current match "2".
TEST_F(SetupMatches, UndoOfALoadAndOfRemoveAll)
{
    const QString path = dir.filePath("in.csv");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("Match,Red Team 1,Red Team 2,Blue Team 1,Blue Team 2\n7,1,2,3,4\n8,5,6,7,8\n");
    file.close();
    addMatches(2);
    schedule.SetCurrentIndex(1);
    open();
    chosenPath = path;
    click(114);
    EXPECT_EQ(labels(), (QStringList{"7", "8"}));
    click(201);
    EXPECT_TRUE(labels().isEmpty());
    dialog->undoStack().undo();
    EXPECT_EQ(labels(), (QStringList{"7", "8"}));
    dialog->undoStack().undo();
    EXPECT_EQ(labels(), (QStringList{"1", "2"}));
    EXPECT_EQ(currentLabel(), "2");
}

// The autosaved copy sits beside the loaded file, with .autosave placed before the extension.
TEST_F(SetupMatches, UnsavedChangesAreKeptBesideTheFileAndOfferedOnce)
{
    const QString path = dir.filePath("in.csv");
    const QString kept = dir.filePath("in.autosave.csv");
    EXPECT_EQ(MatchAutosave::PathFor(path), kept);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("Match,Red Team 1,Red Team 2,Blue Team 1,Blue Team 2\n1,1,2,3,4\n2,5,6,7,8\n3,1,2,3,4\n");
    file.close();

    open();
    chosenPath = path;
    click(114);
    // No copy is written while the list equals the file. The delete writes a two-row copy, undoing
    // back to the file's state removes it, and redoing writes it again.
    EXPECT_FALSE(QFile::exists(kept)) << "the list is the file as loaded";
    clickCell(0, 0);
    prompt.answers = {Answer::Ok};
    click(196);
    ASSERT_TRUE(QFile::exists(kept));
    {
        MatchTable table;
        MatchFileSettings s;
        MatchFileContext context{prompt, s, {}};
        LoadMatchFile(kept, table, context);
        EXPECT_EQ(table.rowCount(), 2);
    }
    dialog->undoStack().undo();
    EXPECT_FALSE(QFile::exists(kept)) << "undone back to the file";
    dialog->undoStack().redo();
    EXPECT_TRUE(QFile::exists(kept));
    dialog->list().setFocus();
    // With no row selected, Insert appends a row numbered after the last one, which gives 2, 3, 4.
    QTest::keyClick(&dialog->list(), Qt::Key_Insert);
    EXPECT_EQ(labels(), (QStringList{"2", "3", "4"}));

    // The program ends without saving (a crash: neither OK nor Cancel).
    dialog.reset();
    prompt.asked.clear();
    fieldQuestions = 0;

    // Loading the file again asks once; Yes restores the list as it was.
    open();
    prompt.answers = {Answer::Yes};
    click(114);
    ASSERT_EQ(prompt.asked.size(), 1);
    EXPECT_TRUE(prompt.asked[0].startsWith("Changes to the matches of " + path + " were never saved; they were kept in "
                                           + kept + " ("))
        << prompt.asked[0].toStdString();
    EXPECT_EQ(labels(), (QStringList{"2", "3", "4"}));
    EXPECT_EQ(fieldQuestions, 0) << "the kept list is in its field order already";
    EXPECT_TRUE(QFile::exists(kept));

    // Cancel throws away this session's changes, not the list kept before it.
    dialog->list().setFocus();
    QTest::keyClick(&dialog->list(), Qt::Key_Insert);
    prompt.answers = {Answer::Ok};
    click(2);
    dialog.reset();
    prompt.answers = {Answer::Yes};
    open();
    click(114);
    EXPECT_EQ(labels(), (QStringList{"2", "3", "4"}));

    // Saving the list to its file leaves nothing kept.
    chosenPath = path;
    click(198);
    EXPECT_FALSE(QFile::exists(kept));
    dialog->list().setFocus();
    QTest::keyClick(&dialog->list(), Qt::Key_Insert);
    EXPECT_TRUE(QFile::exists(kept));
    dialog.reset();

    // No throws the kept changes away and loads the file.
    prompt.asked.clear();
    // No deletes the copy and loads the file. The file was saved with 2, 3, 4, so those are the
    // rows shown.
    open();
    prompt.answers = {Answer::No};
    click(114);
    EXPECT_EQ(prompt.asked.size(), 1);
    EXPECT_EQ(labels(), (QStringList{"2", "3", "4"}));
    EXPECT_FALSE(QFile::exists(kept));
}

// With no file loaded, the copy is named after Schedule in the same folder. It is offered as soon
// as the dialog opens, not on a load.
TEST_F(SetupMatches, ListBuiltByHandIsKeptAndOfferedWhenTheDialogOpens)
{
    open();
    click(193);
    click(193);
    const QString kept = dir.filePath("Schedule.autosave.csv");
    EXPECT_TRUE(QFile::exists(kept));
    dialog.reset();

    prompt.answers = {Answer::Yes};
    open();
    EXPECT_EQ(prompt.asked.size(), 1);
    EXPECT_EQ(labels(), (QStringList{"1", "2"}));
    click(1);
    EXPECT_EQ(schedule.GetCount(), 2);

    // Cancel throws this session's changes away but keeps what the schedule had.
    open();
    click(193);
    prompt.answers = {Answer::Ok};
    click(2);
    MatchTable table;
    MatchFileSettings s;
    MatchFileContext context{prompt, s, {}};
    LoadMatchFile(kept, table, context);
    EXPECT_EQ(table.rowCount(), 2);
}

}
