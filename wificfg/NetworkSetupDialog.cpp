/*
 * Builds the Network Setup window, laid out in dialog units, and connects it to a NetworkSetup
 * that holds the values and runs the flows. Each action copies the typed text into the values with
 * takeTypedValues, runs a flow, then redraws every widget from the values with showValues. Save
 * and load show a searching window and run their flow on a later event-loop turn. m_busy makes
 * further clicks do nothing until that flow ends.
 */
#include "wificfg/NetworkSetupDialog.h"

#include "platform/Prompt.h"
#include "platform/UiQueue.h"
#include "wificfg/AboutBox.h"
#include "wificfg/DialogUnits.h"
#include "wificfg/DriveSelectDialog.h"
#include "wificfg/NetworkName.h"
#include "wificfg/ProgramIcon.h"
#include "wificfg/RemovableDriveSource.h"
#include "wificfg/SearchingWindow.h"
#include "wificfg/WatchWindow.h"
#include "wificfg/WifiText.h"
#include "wificfg/WrappingCheckBox.h"

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>

using namespace WifiText;

NetworkSetupDialog::NetworkSetupDialog(SettingsRole role, const DriveLister& drives, Prompt& prompt, QWidget* parent)
    : QDialog(parent), m_setup(role, drives, prompt), m_prompt(prompt)
{
    setWindowTitle(text(Title));
    setWindowIcon(ProgramIcon());
    buildControls();
    m_searching = new SearchingWindow(this);
    // The flows close the searching window as soon as the drive search ends, before the drive
    // choice or the replace question appears.
    m_setup.setSearchEnded([this] { m_searching->hide(); });
    // This is asked only when more than one drive is found.
    m_setup.setDriveChooser([this](const QStringList& list) { return DriveSelectDialog::choose(list, this); });

    // The About entry: the desktop gives no window menu of our own, so it is
    // the dialog's context menu, after a separator as in a window menu.
    auto* separator = new QAction(this);
    separator->setSeparator(true);
    addAction(separator);
    m_about = new QAction(text(AboutMenu), this);
    connect(m_about, &QAction::triggered, this, &NetworkSetupDialog::showAbout);
    addAction(m_about);
    setContextMenuPolicy(Qt::ActionsContextMenu);

    m_role->setText(text(role == SettingsRole::Primary ? RolePrimary : RoleSecondary));
    showValues();
}

void NetworkSetupDialog::buildControls()
{
    const DialogUnits units(fontMetrics());
    // All geometry is given in dialog units and converted with the dialog's font, so the layout
    // scales with the font.
    auto place = [&](QWidget* widget, int x, int y, int w, int h) { widget->setGeometry(units.rect(x, y, w, h)); };
    auto label = [&](int id, int x, int y, int w, int h, QWidget* parent) {
        auto* widget = new QLabel(text(id), parent);
        place(widget, x, y, w, h);
        return widget;
    };

    m_role = new QLabel(this);
    place(m_role, 7, 11, 68, 8);
    QLabel* ssidLabel = label(SsidLabel, 7, 21, 70, 8, this);
    m_ssid = new QLineEdit(this);
    place(m_ssid, 83, 15, 158, 14);
    ssidLabel->setBuddy(m_ssid);

    auto* group = new QGroupBox(text(KeyGroup), this);
    place(group, 7, 36, 234, 125);
    // Children of the group box are placed in dialog coordinates.
    auto inGroup = [&](QWidget* widget, int x, int y, int w, int h) {
        // Subtracting the group's own origin (7, 36) turns dialog coordinates into the group's.
        // For example, the authentication list at (116, 66) sits at (109, 30) inside the group.
        widget->setGeometry(units.rect(x, y, w, h).translated(-units.x(7), -units.y(36)));
    };
    auto groupLabel = [&](int id, int x, int y, int w, int h) {
        auto* widget = new QLabel(text(id), group);
        inGroup(widget, x, y, w, h);
        return widget;
    };
    groupLabel(KeyRequiredLabel, 14, 51, 143, 8);
    QLabel* authLabel = groupLabel(AuthLabel, 14, 68, 79, 8);
    m_authentication = new QComboBox(group);
    inGroup(m_authentication, 116, 66, 116, 12);
    authLabel->setBuddy(m_authentication);
    QLabel* encLabel = groupLabel(EncLabel, 14, 85, 55, 8);
    m_encryption = new QComboBox(group);
    inGroup(m_encryption, 116, 83, 116, 12);
    encLabel->setBuddy(m_encryption);
    QLabel* keyLabel = groupLabel(KeyLabel, 14, 104, 44, 8);
    m_key = new QLineEdit(group);
    inGroup(m_key, 88, 102, 144, 12);
    keyLabel->setBuddy(m_key);
    groupLabel(ConfirmKeyLabel, 14, 121, 70, 8);
    m_confirmKey = new QLineEdit(group);
    inGroup(m_confirmKey, 88, 119, 144, 12);
    QLabel* indexLabel = groupLabel(KeyIndexLabel, 14, 140, 71, 8);
    // The index edit and its up-down control in one box, range 1-4.
    m_keyIndex = new QSpinBox(group);
    m_keyIndex->setRange(1, 4);
    inGroup(m_keyIndex, 88, 138, 51, 14);
    indexLabel->setBuddy(m_keyIndex);
    for (QWidget* widget : {static_cast<QWidget*>(m_authentication), static_cast<QWidget*>(m_encryption)})
        widget->setMinimumHeight(0);

    m_adHoc = new WrappingCheckBox(text(AdHocCheck), this);
    place(m_adHoc, 7, 167, 223, 18);

    m_load = new QPushButton(text(LoadButton), this);
    place(m_load, 7, 198, 49, 17);
    m_save = new QPushButton(text(SaveButton), this);
    place(m_save, 98, 199, 50, 16);
    m_exit = new QPushButton(text(ExitButton), this);
    place(m_exit, 191, 199, 50, 16);
    m_watch = new QPushButton(text(WatchButton), this);
    place(m_watch, 7, 220, 120, 16);
    // No default button, not even one chosen by the dialog when it opens:
    // Enter on Load or Exit must not write over a stick (see keyPressEvent).
    for (QPushButton* button : {m_load, m_save, m_exit, m_watch}) {
        button->setDefault(false);
        button->setAutoDefault(false);
    }
    // The size is fixed because every control has a set place.
    setFixedSize(units.size(248, 241));

    // The tab order runs top to bottom as laid out and ends at the Watch button.
    setTabOrder(m_ssid, m_authentication);
    setTabOrder(m_authentication, m_encryption);
    setTabOrder(m_encryption, m_key);
    setTabOrder(m_key, m_confirmKey);
    setTabOrder(m_confirmKey, m_keyIndex);
    setTabOrder(m_keyIndex, m_adHoc);
    setTabOrder(m_adHoc, m_load);
    setTabOrder(m_load, m_save);
    setTabOrder(m_save, m_exit);
    setTabOrder(m_exit, m_watch);

    // User actions only: the lists are also refilled from code.
    connect(m_adHoc, &QCheckBox::clicked, this, [this](bool checked) {
        m_setup.choices().setAdHoc(checked);
        // Both lists, the check box and the key boxes' enablement are redrawn from the choices
        // after the change.
        showLists();
    });
    connect(m_authentication, &QComboBox::activated, this, [this](int row) {
        m_setup.choices().selectAuthentication(row);
        showLists();
    });
    connect(m_encryption, &QComboBox::activated, this, [this](int row) {
        m_setup.choices().selectEncryption(row);
        // Only the encryption changed, so the lists stay as they are and only the enablement of
        // the key boxes is redrawn.
        showEnablement();
    });
    connect(m_load, &QPushButton::clicked, this, &NetworkSetupDialog::load);
    connect(m_save, &QPushButton::clicked, this, &NetworkSetupDialog::save);
    connect(m_exit, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_watch, &QPushButton::clicked, this, &NetworkSetupDialog::writeEveryStick);
}

void NetworkSetupDialog::keyPressEvent(QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Keypad Enter counts as Enter. With Ctrl, Shift or another modifier held, the key goes to
    // QDialog's own handling.
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        // Enter presses the button that has the focus, and nothing else.
        if (auto* button = qobject_cast<QPushButton*>(focusWidget()); button && button->isEnabled())
            button->click();
        // Enter is consumed even when no button has the focus, so QDialog's own Enter handling
        // never runs for it.
        return;
    }
    QDialog::keyPressEvent(event);
}

void NetworkSetupDialog::showValues()
{
    const NetworkSettings& values = m_setup.values();
    // The SSID bytes are shown as characters. takeTypedValues keeps the old bytes when this same
    // text comes back unchanged.
    m_ssid->setText(NetworkName::shown(values.ssid));
    m_key->setText(values.key);
    m_confirmKey->setText(values.confirmKey);
    m_keyIndex->setValue(values.keyIndex);
    showLists();
}

void NetworkSetupDialog::takeTypedValues()
{
    NetworkSettings& values = m_setup.values();
    values.ssid = NetworkName::keepOrRetype(values.ssid, m_ssid->text());
    values.key = m_key->text();
    values.confirmKey = m_confirmKey->text();
    // Commits a number typed into the spin box but not yet confirmed, so value() matches the text.
    m_keyIndex->interpretText();
    values.keyIndex = m_keyIndex->value();
}

void NetworkSetupDialog::showLists()
{
    const NetworkChoices& choices = m_setup.choices();
    auto fill = [](QComboBox* list, const QList<NetworkChoices::Entry>& entries, int position) {
        // Signals are blocked while the list is refilled, and only activated is connected, so
        // filling never feeds back into the choices.
        const QSignalBlocker blocker(list);
        list->clear();
        for (const auto& entry : entries)
            list->addItem(entry.text, entry.id);
        list->setCurrentIndex(position);
    };
    {
        const QSignalBlocker blocker(m_adHoc);
        m_adHoc->setChecked(choices.adHoc());
    }
    fill(m_authentication, choices.authEntries(), choices.authPosition());
    fill(m_encryption, choices.encEntries(), choices.encPosition());
    showEnablement();
}

void NetworkSetupDialog::showEnablement()
{
    const bool enabled = m_setup.choices().keyBoxesEnabled();
    m_key->setEnabled(enabled);
    m_confirmKey->setEnabled(enabled);
    m_keyIndex->setEnabled(enabled);
}

void NetworkSetupDialog::save()
{
    // Clicks are ignored while a save or load is still waiting on the event queue.
    if (m_busy)
        return;
    takeTypedValues();
    // A refusal has already been explained by a prompt, and no search starts.
    if (!m_setup.takeValues())
        return;
    m_busy = true;
    m_searching->showNow();
    // The search runs once the window is on the screen.
    postToUi(this, [this] {
        m_setup.saveFlow();
        m_searching->hide();
        // The flow's result is not used: showValues redraws whatever the flow left, including a
        // PSK made from a passphrase.
        showValues();
        m_busy = false;
    });
}

void NetworkSetupDialog::load()
{
    if (m_busy)
        return;
    // What is typed stays unless the file names something else.
    takeTypedValues();
    m_busy = true;
    m_searching->showNow();
    postToUi(this, [this] {
        // The result is ignored here too; when nothing is read, the values are redrawn as they
        // were typed.
        m_setup.loadFlow();
        m_searching->hide();
        showValues();
        m_busy = false;
    });
}

void NetworkSetupDialog::writeEveryStick()
{
    // A new line cannot start while a save or load is pending or while m_watchWindow is set.
    if (m_busy || m_watchWindow)
        return;
    takeTypedValues();
    if (!m_setup.takeValues())
        return;
    const std::optional<QByteArray> file = m_setup.fileForEveryDrive();
    // Redrawn before any return, so a passphrase converted to its PSK shows in the key boxes even
    // when no window opens.
    showValues();
    // A cancelled conversion, or no drive source factory, opens no window.
    if (!file || !m_driveSources)
        return;
    auto* window = new WatchWindow(m_driveSources(), m_setup.role(), *file, this);
    // The window frees itself when the operator closes it.
    window->setAttribute(Qt::WA_DeleteOnClose);
    QString error;
    if (!window->start(error)) {
        // A window that cannot start watching is deleted at once, and its reason is shown.
        delete window;
        m_prompt.show(error, Prompt::Icon::Warning);
        return;
    }
    m_watchWindow = window;
    // Modal to this dialog, but not a nested loop: the drives keep coming.
    window->open();
}

void NetworkSetupDialog::showAbout()
{
    // The About box runs in a nested loop, unlike the watch window.
    AboutBox box(this);
    box.exec();
}
