/*
 * Shows the team modules reported by a ModuleListSource and lets the operator pick one. While the
 * dialog is shown, a timer calls Refresh, which fetches a listing and merges it into the list by
 * the index held in each row's item data. Rows are replaced only when their text changes, and a
 * replaced row keeps its selection. onSelectionChanged maps the selected row through
 * TeamList::ChoosableIndex to m_selected and m_selectedTeam, and OK is enabled only once something
 * choosable has been picked. control returns widgets by numeric id.
 */
#include "fcs/app/SelectTeam.h"

#include "fcs/controls/ListBoxST.h"
#include "fcs/core/ModuleListSource.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// The ids that control() answers to.
constexpr int kList = 223;
constexpr int kRescan = 159;
constexpr int kOk = 1;
// Beside the item data (Qt::UserRole): the team the module names.
constexpr int kTeamRole = Qt::UserRole + 1;
}

CSelectTeam::CSelectTeam(ModuleListSource* modules, bool fakeModuleMode, QWidget* parent)
    : QDialog(parent), m_modules(modules), m_fakeModuleMode(fakeModuleMode)
{
    setWindowTitle(QStringLiteral("Teams Found"));
    auto* layout = new QVBoxLayout(this);
    m_list = new CListBoxST(this);
    m_list->setAccessibleName(QStringLiteral("Teams found"));
    // Rows are sorted, so they are found by the index in their data, never by row number.
    m_list->setSortingEnabled(true);
    m_list->setMinimumSize(320, 260);
    layout->addWidget(m_list, 1);

    auto* buttons = new QHBoxLayout;
    auto* rescan = new QPushButton(QStringLiteral("&Rescan"), this);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->addWidget(rescan);
    buttons->addStretch(1);
    buttons->addWidget(box);
    layout->addLayout(buttons);
    m_rescan = rescan;
    m_ok = box->button(QDialogButtonBox::Ok);
    // Nothing is bound until the operator picks a module: Enter alone chooses nothing.
    m_ok->setEnabled(false);

    connect(rescan, &QPushButton::clicked, this, [this] {
        if (m_modules)
            m_modules->rescan();
    });
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The selection, not the current item: a list that takes the focus makes
    // its first row current without anyone having picked it.
    connect(m_list, &QListWidget::itemSelectionChanged, this, [this] { onSelectionChanged(); });
    // A double-click accepts only when the clicked entry has produced a choice.
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this] {
        onSelectionChanged();
        if (m_selected != -1)
            accept();
    });
    connect(&m_timer, &QTimer::timeout, this, &CSelectTeam::Refresh);
}

QWidget* CSelectTeam::control(int id) const
{
    switch (id) {
    case kList: return m_list;
    case kRescan: return m_rescan;
    case kOk: return m_ok;
    default: return nullptr;
    }
}

void CSelectTeam::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Polling runs only while the dialog is shown; hideEvent stops it.
    m_timer.start(kRefreshMs);
    if (m_modules)
        m_modules->rescan();
    Refresh();
}

void CSelectTeam::hideEvent(QHideEvent* event)
{
    m_timer.stop();
    QDialog::hideEvent(event);
}

void CSelectTeam::Refresh()
{
    if (!m_modules)
        return;
    TeamList::Context context;
    context.fakeModuleMode = m_fakeModuleMode;
    context.positionAddresses = m_positionAddresses;
    const TeamList::Listing listing = m_modules->list(context);
    FillList(listing.items, listing.entryCount);
}

QListWidgetItem* CSelectTeam::itemFor(int index) const
{
    for (int row = 0; row < m_list->count(); ++row) {
        QListWidgetItem* item = m_list->item(row);
        // The item data also carries flags, so only the bits under kIndexMask are compared with
        // the index.
        if ((item->data(Qt::UserRole).toInt() & TeamList::kIndexMask) == index)
            return item;
    }
    return nullptr;
}

void CSelectTeam::FillList(const std::vector<TeamList::Item>& items, int entryCount)
{
    m_entryCount = entryCount;
    for (const TeamList::Item& wanted : items) {
        const int index = wanted.data & TeamList::kIndexMask;
        QListWidgetItem* present = itemFor(index);
        // When the text is unchanged, the row is updated in place, so its selection and position
        // are untouched.
        if (present && present->text() == wanted.text) {
            // The text is the same; the flags may still have changed with it unchanged.
            if (present->data(Qt::UserRole).toInt() != wanted.data)
                present->setData(Qt::UserRole, wanted.data);
            present->setData(kTeamRole, wanted.team);
            continue;
        }
        const bool wasSelected = present && present->isSelected();
        // Deleting the item takes it out of the list; a null present is harmless.
        delete present;
        QListWidgetItem* added = m_list->AddItem(wanted.text, wanted.data);
        added->setData(kTeamRole, wanted.team);
        // The new row takes over the old row's selection, so a changed text does not drop the
        // operator's pick.
        if (wasSelected)
            m_list->setCurrentItem(added, QItemSelectionModel::ClearAndSelect);
    }
    // Runs again because changed flags can make the selected row choosable.
    onSelectionChanged();
}

void CSelectTeam::onSelectionChanged()
{
    // A module that cannot be chosen leaves the earlier choice as it was.
    const QList<QListWidgetItem*> selected = m_list->selectedItems();
    if (!selected.isEmpty()) {
        // ChoosableIndex gives -1 for an entry that cannot be chosen, and then the earlier choice
        // stands.
        const int index = TeamList::ChoosableIndex(selected.front()->data(Qt::UserRole).toInt(), m_entryCount);
        if (index != -1) {
            m_selected = index;
            m_selectedTeam = selected.front()->data(kTeamRole).toString();
        }
    }
    // m_selected is never reset here, so clearing the selection leaves OK enabled for the earlier
    // choice.
    m_ok->setEnabled(m_selected != -1);
}
