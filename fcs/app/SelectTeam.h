#pragma once

#include "fcs/core/TeamListItems.h"

#include <QDialog>
#include <QTimer>
#include <array>
#include <vector>

class CListBoxST;
class ModuleListSource;
class QListWidgetItem;

// "Teams Found": every module discovery has heard, read from its list source
// every 100 ms, from which the operator picks one for a team position.
class CSelectTeam : public QDialog {
    Q_OBJECT

public:
    static constexpr int kRefreshMs = 100;

    // Without a source the list stays as FillList leaves it.
    CSelectTeam(ModuleListSource* modules, bool fakeModuleMode, QWidget* parent = nullptr);

    // The addresses of the main window's four modules, for the in-use texts.
    void SetPositionAddresses(const std::array<QString, 4>& addresses) { m_positionAddresses = addresses; }
    // The chosen discovery index, -1 when nothing that can be chosen was selected.
    int selectedIndex() const { return m_selected; }
    // The team the chosen module names, as its position will name it.
    const QString& selectedTeam() const { return m_selectedTeam; }

    // Brings the list in line with the items of a discovery list of entryCount
    // modules: unchanged texts stay, others are replaced.
    void FillList(const std::vector<TeamList::Item>& items, int entryCount);
    void Refresh();
    CListBoxST* list() const { return m_list; }
    QWidget* control(int id) const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void onSelectionChanged();
    QListWidgetItem* itemFor(int index) const;

    ModuleListSource* m_modules;
    bool m_fakeModuleMode;
    std::array<QString, 4> m_positionAddresses;
    CListBoxST* m_list = nullptr;
    QWidget* m_rescan = nullptr;
    QWidget* m_ok = nullptr;
    QTimer m_timer;
    int m_selected = -1;
    QString m_selectedTeam;
    int m_entryCount = 0;
};
