#pragma once

#include "fcs/schedule/FileChooser.h"
#include "fcs/schedule/MatchAutosave.h"
#include "fcs/schedule/MatchFile.h"
#include "fcs/schedule/MatchTable.h"

#include <QDialog>
#include <QHash>
#include <functional>

class CMatchArray;
class CMatchListCtrl;
class MatchTableModel;
class QLabel;
class QPushButton;
class QUndoStack;
class Prompt;

// "Setup Matches": edits a copy of the schedule; OK replaces the schedule
// with it, Cancel leaves the schedule as it was. Every change can be undone
// (Ctrl+Z) and redone (Ctrl+Y), every command has a key on the list (Insert,
// Delete, Ctrl+Up and Ctrl+Down to move a match, F2 to edit a cell), and
// changes not yet saved to the match file are kept beside it (MatchAutosave).
class CSetupMatches : public QDialog {
    Q_OBJECT

public:
    struct Services {
        Prompt& prompt;
        // Lengths and password that a configuration block in a loaded file replaces.
        MatchFileSettings& settings;
        // Scoring-server seam: Load From Server works only while this says so.
        std::function<bool()> integrationActive;
        // Fetches the server's "Matches.txt" into the local path; true on success.
        std::function<bool(const QString& localPath)> fetchServerMatches;
        // The local copy of the server's match file. A list built here before
        // any file is loaded or saved keeps its unsaved changes in that folder.
        QString serverMatchesPath;
    };

    CSetupMatches(CMatchArray& schedule, Services services, QWidget* parent = nullptr);
    ~CSetupMatches() override;

    QWidget* control(int id) const { return m_controls.value(id); }
    CMatchListCtrl& list() { return *m_list; }
    MatchTable& table() { return m_table; }
    QUndoStack& undoStack() { return *m_undo; }
    const MatchAutosave& autosave() const { return m_autosave; }
    bool modified() const { return m_table.modified; }
    int currentRow() const { return m_table.currentRow; }

    void setFileChooser(FileChooser chooser) { m_chooseFile = std::move(chooser); }
    void setFieldChooser(FieldAllocationChooser chooser) { m_chooseFields = std::move(chooser); }

    void OnLoadFromServer();
    void OnLoadFromFile();
    void OnSaveToFile();
    void OnAddMatch();
    void OnDeleteMatch();
    void OnSetCurrent();
    void OnRemoveAllMatches();
    // Moves the selected match up (-1) or down (+1); it stays selected.
    void OnMoveMatch(int step);
    // Edits the focused cell in place.
    void OnEditCell();
    void UpdateCommandStates();
    void ShowCurrentRow();

public slots:
    void accept() override;
    void reject() override;

private:
    void buildControls();
    void buildKeys();
    void loadFile(const QString& path);
    void tableChanged();
    void offerUnsavedList();
    QString unsavedListFile() const;
    FieldAllocation askFieldAllocation();

    CMatchArray& m_schedule;
    Services m_services;
    MatchTable m_table;
    MatchTableModel* m_model = nullptr;
    QUndoStack* m_undo = nullptr;
    MatchAutosave m_autosave;
    CMatchListCtrl* m_list = nullptr;
    QLabel* m_currentLabel = nullptr;
    QPushButton* m_addButton = nullptr;
    QHash<int, QWidget*> m_controls;
    FileChooser m_chooseFile = ChooseFileWithDialog;
    FieldAllocationChooser m_chooseFields;
};
