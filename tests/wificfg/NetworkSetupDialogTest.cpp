/*
 * Drives NetworkSetupDialog as an operator would, over temporary folders that stand in for sticks,
 * and checks what it shows, what it asks and what it writes to DOZODURU/WSETTING.TXT. The
 * fixture's ScriptedPrompt records every message and supplies queued answers, and the dialog's
 * drive chooser is replaced by one that notes the offered list and picks nothing. Save and Load
 * run from posted events, so tests click, call settle, and only then read the file or the prompt.
 * The watch-window test swaps in FakeDriveSource through the dialog's factory; the last tests
 * check DriveSelectDialog alone.
 */
#include "tests/support/ScriptedPrompt.h"
#include "tests/wificfg/FakeDriveSource.h"
#include "tests/wificfg/Printers.h"
#include "wificfg/AboutBox.h"
#include "wificfg/DriveSelectDialog.h"
#include "wificfg/FixedDriveList.h"
#include "wificfg/NetworkSetupDialog.h"
#include "wificfg/SearchingWindow.h"
#include "wificfg/WatchWindow.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Texts in list order, so comparisons check the order of entries, not just their presence.
QStringList items(const QComboBox* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->itemText(i);
    return out;
}

// What the operator does when picking a row from the drop-down list.
void pickRow(QComboBox* list, int row)
{
    // setCurrentIndex alone does not emit activated, which Qt sends only for user choices, so it
    // is emitted by hand to run what the dialog does on a pick.
    list->setCurrentIndex(row);
    emit list->activated(row);
}

bool keyBoxesEnabled(const NetworkSetupDialog& dialog)
{
    // The three key boxes must switch together; a box out of step is reported here while the key
    // edit's state is still returned.
    const bool key = dialog.keyEdit()->isEnabled();
    EXPECT_EQ(dialog.confirmKeyEdit()->isEnabled(), key);
    EXPECT_EQ(dialog.keyIndexBox()->isEnabled(), key);
    return key;
}

class NetworkSetupDialogTest : public ::testing::Test {
protected:
    QString drive(const QString& name)
    {
        // mkpath also succeeds for an existing folder, so the same name can be asked for twice.
        QDir().mkpath(dir.filePath(name));
        return dir.filePath(name);
    }
    QByteArray read(const QString& relative)
    {
        QFile file(dir.filePath(relative));
        // A missing file reads as empty, so checks on its content fail instead of stopping the
        // test.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    std::unique_ptr<NetworkSetupDialog> open(const FixedDriveList& drives, SettingsRole role = SettingsRole::Secondary)
    {
        // prompt is passed in so the test can queue answers and read what was asked.
        auto dialog = std::make_unique<NetworkSetupDialog>(role, drives, prompt);
        // The chooser is consulted only when several drives are found; this one records the list
        // and returns no drive, as if the operator cancelled.
        dialog->setDriveChooser([this](const QStringList& list) {
            offered << list;
            return std::optional<QString>();
        });
        dialog->show();
        return dialog;
    }
    // Lets the posted save or load run.
    static void settle() { QApplication::processEvents(); }

    QTemporaryDir dir;
    ScriptedPrompt prompt;
    QList<QStringList> offered;
    // An empty drive list for tests that never reach a drive.
    const FixedDriveList noDrives{{}};
};

TEST_F(NetworkSetupDialogTest, FreshStartShowsEmptyListsAndDisabledKeyBoxes)
{
    auto dialog = open(noDrives);
    EXPECT_EQ(dialog->windowTitle(), "Tervana Network Setup");
    EXPECT_EQ(dialog->roleLabel()->text(), "Secondary");
    EXPECT_EQ(items(dialog->authenticationList()), (QStringList{"Open", "Shared", "WPA-PSK", "WPA2-PSK"}));
    EXPECT_EQ(dialog->authenticationList()->currentIndex(), -1);
    EXPECT_EQ(items(dialog->encryptionList()), (QStringList{"Disabled", "WEP"}));
    EXPECT_EQ(dialog->encryptionList()->currentIndex(), -1);
    EXPECT_FALSE(keyBoxesEnabled(*dialog));
    EXPECT_EQ(dialog->ssidEdit()->text(), "");
    EXPECT_EQ(dialog->keyIndexBox()->value(), 1);
    EXPECT_EQ(dialog->keyIndexBox()->minimum(), 1);
    EXPECT_EQ(dialog->keyIndexBox()->maximum(), 4);
    EXPECT_FALSE(dialog->adHocBox()->isChecked());
    EXPECT_FALSE(dialog->searchingWindow()->isVisible());
    // No button is default or auto-default, which keeps Enter from pressing a button the focus is
    // not on.
    for (const QPushButton* button : dialog->findChildren<QPushButton*>())
        EXPECT_FALSE(button->isDefault() || button->autoDefault()) << button->text().toStdString();
}

TEST_F(NetworkSetupDialogTest, PrimaryRoleIsShown)
{
    auto dialog = open(noDrives, SettingsRole::Primary);
    EXPECT_EQ(dialog->roleLabel()->text(), "Primary");
}

TEST_F(NetworkSetupDialogTest, ChoosingOpenThenWepEnablesTheKeyBoxes)
{
    auto dialog = open(noDrives);
    pickRow(dialog->authenticationList(), 0);
    EXPECT_FALSE(keyBoxesEnabled(*dialog));
    // Open alone leaves the key boxes off; they turn on only once WEP is picked.
    pickRow(dialog->encryptionList(), 1);
    EXPECT_TRUE(keyBoxesEnabled(*dialog));
    // Choosing WPA-PSK swaps the encryption list for AES and TKIP and picks TKIP; returning to
    // Open with Disabled turns the key boxes off again.
    pickRow(dialog->authenticationList(), 2);
    EXPECT_EQ(items(dialog->encryptionList()), (QStringList{"AES", "TKIP"}));
    EXPECT_EQ(dialog->encryptionList()->currentText(), "TKIP");
    pickRow(dialog->authenticationList(), 0);
    pickRow(dialog->encryptionList(), 0);
    EXPECT_FALSE(keyBoxesEnabled(*dialog));
}

TEST_F(NetworkSetupDialogTest, TickingAdHocOnWpa2PskLeavesOpenAndShared)
{
    auto dialog = open(noDrives);
    dialog->show();
    pickRow(dialog->authenticationList(), 3);
    pickRow(dialog->encryptionList(), 0);
    // The click lands near the top-left corner, where the check box's indicator is.
    QTest::mouseClick(dialog->adHocBox(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(dialog->adHocBox()->isChecked());
    // Ad hoc leaves only Open and Shared and resets the choice to Open with Disabled, so the
    // WPA2-PSK pick is dropped and the key boxes go off.
    EXPECT_EQ(items(dialog->authenticationList()), (QStringList{"Open", "Shared"}));
    EXPECT_EQ(dialog->authenticationList()->currentText(), "Open");
    EXPECT_EQ(items(dialog->encryptionList()), (QStringList{"Disabled", "WEP"}));
    EXPECT_EQ(dialog->encryptionList()->currentText(), "Disabled");
    EXPECT_FALSE(keyBoxesEnabled(*dialog));
}

// Enter never saves by accident: it presses the button that has the focus,
// and in a text box it does nothing.
TEST_F(NetworkSetupDialogTest, EnterPressesOnlyTheFocusedButton)
{
    // A single drive, so a save writes straight to it without the chooser.
    const FixedDriveList drives({drive("stick")});
    enum Expect { Nothing, Saved, Loaded, Closed };
    const struct {
        const char* name;
        QWidget* (*focus)(const NetworkSetupDialog&);
        int key;
        Qt::KeyboardModifiers modifiers;
        Expect expect;
    } cases[] = {
        {"network name", [](const NetworkSetupDialog& d) -> QWidget* { return d.ssidEdit(); }, Qt::Key_Return, {},
         Nothing},
        {"confirm key", [](const NetworkSetupDialog& d) -> QWidget* { return d.confirmKeyEdit(); }, Qt::Key_Enter,
         Qt::KeypadModifier, Nothing},
        {"key index", [](const NetworkSetupDialog& d) -> QWidget* { return d.keyIndexBox(); }, Qt::Key_Return, {},
         Nothing},
        {"ad hoc", [](const NetworkSetupDialog& d) -> QWidget* { return d.adHocBox(); }, Qt::Key_Return, {}, Nothing},
        {"Load", [](const NetworkSetupDialog& d) -> QWidget* { return d.loadButton(); }, Qt::Key_Return, {}, Loaded},
        {"Exit", [](const NetworkSetupDialog& d) -> QWidget* { return d.exitButton(); }, Qt::Key_Return, {}, Closed},
        {"Save", [](const NetworkSetupDialog& d) -> QWidget* { return d.saveButton(); }, Qt::Key_Return, {}, Saved},
    };
    for (const auto& test : cases) {
        // The file and the messages are cleared each round, so a save in an earlier case cannot
        // make a later one look saved.
        QFile::remove(dir.filePath("stick/DOZODURU/WSETTING.TXT"));
        prompt.asked.clear();
        auto dialog = open(drives);
        // Shared with Disabled needs no key check, and the Shared line in the file is what marks a
        // save by this round.
        pickRow(dialog->authenticationList(), 1);
        pickRow(dialog->encryptionList(), 0);
        dialog->ssidEdit()->setText("lab");
        dialog->keyEdit()->setText("ABCDEFGHIJKLM");
        dialog->confirmKeyEdit()->setText("ABCDEFGHIJKLM");
        QWidget* focus = test.focus(*dialog);
        focus->setFocus();
        // Key_Enter with KeypadModifier is the keypad's Enter, tried besides the main Return key.
        QTest::keyClick(focus, Qt::Key(test.key), test.modifiers);
        settle();
        const bool saved = read("stick/DOZODURU/WSETTING.TXT").contains("Network Authentication Type: Shared\r\n");
        EXPECT_EQ(saved, test.expect == Saved) << test.name;
        EXPECT_EQ(dialog->isVisible(), test.expect != Closed) << test.name;
        // Save reports where it wrote, Load with no settings file gives its no-drives message, and
        // every other key says nothing.
        const QStringList said = test.expect == Saved ? QStringList{"Configuration written to " + dir.filePath("stick")}
            : test.expect == Loaded                    ? QStringList{"No Flash Drives detected to load config from"}
                                                       : QStringList{};
        EXPECT_EQ(prompt.asked, said) << test.name;
    }
}

// Writing over a stick that holds other settings needs a yes that names
// both networks; the same settings again are written without a question.
TEST_F(NetworkSetupDialogTest, SavingOverOtherSettingsAsksWithBothNetworkNames)
{
    const QString stick = drive("stick");
    QDir().mkpath(stick + "/DOZODURU");
    QFile old(stick + "/DOZODURU/WSETTING.TXT");
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("Network Name (SSID): pits\r\nNetwork Authentication Type: Open\r\n");
    old.close();
    const FixedDriveList drives({stick});
    auto dialog = open(drives);
    pickRow(dialog->authenticationList(), 0);
    pickRow(dialog->encryptionList(), 0);
    dialog->ssidEdit()->setText(QString::fromUtf8("Caf\xc3\xa9"));
    // The question names the stick, the name already in its file and the new name.
    const QString question = stick
        + " already holds the settings for the network \"pits\".\n\n"
          "Replace them with the settings for the network \""
        + QString::fromUtf8("Caf\xc3\xa9") + "\"?";

    // No leaves the old file in place.
    prompt.answers = {Prompt::Answer::No};
    QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(prompt.asked, QStringList{question});
    EXPECT_TRUE(read("stick/DOZODURU/WSETTING.TXT").startsWith("Network Name (SSID): pits\r\n"));

    prompt.asked.clear();
    prompt.answers = {Prompt::Answer::Yes};
    // Yes writes, after which the usual written message follows the question.
    QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(prompt.asked, (QStringList{question, "Configuration written to " + stick}));
    EXPECT_TRUE(read("stick/DOZODURU/WSETTING.TXT").contains("Network Name (SSID): Caf\xc3\xa9\r\n"));

    // The stick now holds these same settings, so the third save writes without asking.
    prompt.asked.clear();
    QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(prompt.asked, QStringList{"Configuration written to " + stick});
}

// The name typed is written as the UTF-8 bytes stations use, and the key is
// derived from those bytes (the key wpa_passphrase gives for "Café").
TEST_F(NetworkSetupDialogTest, TypedNetworkNamesAreWrittenAsUtf8WithTheirStationsKey)
{
    const FixedDriveList drives({drive("stick")});
    auto dialog = open(drives);
    // Index 3 is WPA2-PSK, and 0 is then AES in the swapped list.
    pickRow(dialog->authenticationList(), 3);
    pickRow(dialog->encryptionList(), 0);
    dialog->ssidEdit()->setText(QString::fromUtf8("Caf\xc3\xa9"));
    dialog->keyEdit()->setText("field password 2026");
    dialog->confirmKeyEdit()->setText("field password 2026");
    // Ok answers the conversion question, since the key is a passphrase.
    prompt.answers = {Prompt::Answer::Ok};
    QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
    settle();
    const QByteArray file = read("stick/DOZODURU/WSETTING.TXT");
    EXPECT_TRUE(file.contains("Network Name (SSID): Caf\xc3\xa9\r\n")) << file.data();
    EXPECT_TRUE(file.contains("Network Key (WEP/WPA Key): "
                              "14c713f2511209e9586b80f0bb52bf0ea95234abd2d44519b4a4c4256a4df621\r\n"));
    // The edit box keeps the typed text; the UTF-8 bytes appear only in the file.
    EXPECT_EQ(dialog->ssidEdit()->text(), QString::fromUtf8("Caf\xc3\xa9"));
}

// A file written before names were UTF-8 holds "Café" as ISO 8859-1 bytes:
// it loads as "Café" and, left as it is, is written back byte for byte, its
// key still the one for those bytes.
TEST_F(NetworkSetupDialogTest, OlderEightBitNamesLoadAndStayAsTheyAre)
{
    const QString stick = drive("stick");
    QDir().mkpath(stick + "/DOZODURU");
    const QByteArray psk = "fc7ba64f5640bf125346413617fb8fdccd166ea7d3da780dccb64a3ec4547a6f";
    QFile old(stick + "/DOZODURU/WSETTING.TXT");
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    // The name ends in a single 8-bit byte, and the type is in the file's own spelling WPA2PSK,
    // not the list's WPA2-PSK.
    old.write("Network Name (SSID): Caf\xe9\r\nNetwork Key (WEP/WPA Key): " + psk
              + "\r\nNetwork Authentication Type: WPA2PSK\r\nData Encryption Type: AES\r\n");
    old.close();
    const FixedDriveList drives({stick});
    auto dialog = open(drives);
    QTest::mouseClick(dialog->loadButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(dialog->ssidEdit()->text(), QString::fromUtf8("Caf\xc3\xa9"));
    // Yes is queued for any question the save puts; the key is already 64 characters, so no
    // conversion is asked.
    prompt.answers = {Prompt::Answer::Yes};
    QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
    settle();
    const QByteArray file = read("stick/DOZODURU/WSETTING.TXT");
    // The name is written back as the single byte it was loaded as, not as the UTF-8 form it is
    // shown in.
    EXPECT_TRUE(file.contains("Network Name (SSID): Caf\xe9\r\nNetwork Key (WEP/WPA Key): " + psk)) << file.data();
}

// The production line in the dialog: the values are checked and the key
// converted once, then each stick inserted gets a row.
TEST_F(NetworkSetupDialogTest, WriteEveryInsertedStickListsEachDrive)
{
    auto dialog = open(noDrives);
    FakeDriveSource* source = nullptr;
    // Once returned, the fake is owned by the dialog; the raw pointer lets the test insert drives
    // into it.
    dialog->setDriveSourceFactory([&source] {
        auto fake = std::make_unique<FakeDriveSource>();
        source = fake.get();
        return fake;
    });
    pickRow(dialog->authenticationList(), 3);
    pickRow(dialog->encryptionList(), 0);
    dialog->keyEdit()->setText("field password 2026");
    dialog->confirmKeyEdit()->setText("field password 2026");
    // Without a name the passphrase cannot be converted, so the watch is refused before any drive
    // source is made.
    QTest::mouseClick(dialog->watchButton(), Qt::LeftButton);
    EXPECT_EQ(prompt.asked, QStringList{"Enter the Network Name (SSID) before the PassPhrase is converted"});
    EXPECT_FALSE(source);

    dialog->ssidEdit()->setText("IEEE");
    prompt.asked.clear();
    prompt.answers = {Prompt::Answer::Ok};
    // With a name, Ok to the conversion question starts the watch: the source is made, the window
    // shows and the key box holds the PSK.
    QTest::mouseClick(dialog->watchButton(), Qt::LeftButton);
    ASSERT_TRUE(source);
    ASSERT_TRUE(dialog->watchWindow());
    EXPECT_TRUE(dialog->watchWindow()->isVisible());
    EXPECT_EQ(prompt.asked.size(), 1); // the conversion question
    const QByteArray psk = "7ac81a0d21ee5728a45db0eb7cfd5dacea66811e680d129e3a4e3ef131ab8bde";
    EXPECT_EQ(dialog->keyEdit()->text(), psk);

    const QString stick = drive("stick");
    // The first field is the id that eject records and the last the mount point, here a temporary
    // folder; the two middle ones make up the row's label.
    source->insert({"/block/sdb1", "/drive/sdb", "ROBOT7", "S7", stick});
    QListWidget* rows = dialog->watchWindow()->list();
    ASSERT_EQ(rows->count(), 1);
    EXPECT_EQ(rows->item(0)->text(), "ROBOT7 S7: OK");
    EXPECT_EQ(dialog->watchWindow()->countLabel()->text(), "1 sticks written");
    // The written stick is ejected by its id.
    EXPECT_EQ(source->ejected, QStringList{"/block/sdb1"});
    EXPECT_TRUE(read("stick/DOZODURU/WSETTING.TXT").contains("Network Key (WEP/WPA Key): " + psk + "\r\n"));

    QTest::mouseClick(dialog->watchWindow()->stopButton(), Qt::LeftButton);
    // Stop schedules the window's deletion; delivering the deferred-delete events runs it, after
    // which watchWindow() returns null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(dialog->watchWindow());
}

TEST_F(NetworkSetupDialogTest, AFolderThatIsNoRemovableDriveIsRefused)
{
    const FixedDriveList drives({drive("folder")});
    auto dialog = open(drives);
    // A non-empty message refuses the folder; it is shown as it is and nothing is created there.
    dialog->setTargetCheck([](const QString& root) { return root + " is not a removable drive"; });
    pickRow(dialog->authenticationList(), 0);
    pickRow(dialog->encryptionList(), 0);
    dialog->ssidEdit()->setText("lab");
    QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(prompt.asked, QStringList{dir.filePath("folder") + " is not a removable drive"});
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("folder/DOZODURU")));
}

TEST_F(NetworkSetupDialogTest, RefusedKeysSearchNothingAndStayTyped)
{
    const FixedDriveList drives({drive("stick")});
    auto dialog = open(drives);
    pickRow(dialog->authenticationList(), 0);
    pickRow(dialog->encryptionList(), 1);
    dialog->ssidEdit()->setText("lab");
    dialog->keyEdit()->setText("012345678g");
    dialog->confirmKeyEdit()->setText("012345678g");
    QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
    // The searching window never appears, even before settle, because the key is refused before
    // any search starts.
    EXPECT_FALSE(dialog->searchingWindow()->isVisible());
    settle();
    EXPECT_EQ(prompt.asked, QStringList{"WEP key contains non-hex characters (0-9 A-F)"});
    // Refused values stay as typed so the operator can correct them.
    EXPECT_EQ(dialog->keyEdit()->text(), "012345678g");
    EXPECT_EQ(dialog->ssidEdit()->text(), "lab");
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("stick/DOZODURU")));
}

TEST_F(NetworkSetupDialogTest, ConvertedPassphraseShowsInBothKeyBoxes)
{
    const FixedDriveList drives({drive("stick")});
    auto dialog = open(drives);
    pickRow(dialog->authenticationList(), 3);
    pickRow(dialog->encryptionList(), 0);
    dialog->ssidEdit()->setText("IEEE");
    dialog->keyEdit()->setText("password");
    dialog->confirmKeyEdit()->setText("password");
    prompt.answers = {Prompt::Answer::Ok};
    QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
    settle();
    const QString psk = "f42c6fc52df0ebef9ebb4b90b38a5f902e83fe1b135a70e23aed762e9710a12e";
    EXPECT_EQ(dialog->keyEdit()->text(), psk);
    EXPECT_EQ(dialog->confirmKeyEdit()->text(), psk);
    EXPECT_TRUE(read("stick/DOZODURU/WSETTING.TXT").contains("Network Key (WEP/WPA Key): " + psk.toLatin1()));
    // Converting the key leaves the authentication choice alone.
    EXPECT_EQ(dialog->authenticationList()->currentText(), "WPA2-PSK");
}

TEST_F(NetworkSetupDialogTest, TwoDrivesAskAndCancelWritesNothing)
{
    const FixedDriveList drives({drive("usb2"), drive("usb1")});
    auto dialog = open(drives);
    pickRow(dialog->authenticationList(), 0);
    pickRow(dialog->encryptionList(), 0);
    dialog->ssidEdit()->setText("lab");
    QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
    settle();
    // The drives are offered sorted, whatever order they were given in; the chooser picks none, so
    // nothing is written.
    EXPECT_EQ(offered, (QList<QStringList>{{dir.filePath("usb1"), dir.filePath("usb2")}}));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("usb1/DOZODURU")));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("usb2/DOZODURU")));
    EXPECT_FALSE(dialog->searchingWindow()->isVisible());
}

TEST_F(NetworkSetupDialogTest, LoadShowsTheValuesRead)
{
    const QString stick = drive("stick");
    QDir().mkpath(stick + "/DOZODURU");
    QFile file(stick + "/DOZODURU/WSETTING.TXT");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("Network Name (SSID): pits\r\nNetwork Key (WEP/WPA Key): 0123456789\r\n"
               "Network Authentication Type: Open\r\nData Encryption Type: WEP\r\nConnection Type: IBSS\r\n"
               "Key Index: 3\r\n");
    file.close();
    const FixedDriveList drives({stick});
    auto dialog = open(drives);
    QTest::mouseClick(dialog->loadButton(), Qt::LeftButton);
    // The searching window shows while the posted load waits and is hidden once it has run.
    EXPECT_TRUE(dialog->searchingWindow()->isVisible());
    settle();
    EXPECT_FALSE(dialog->searchingWindow()->isVisible());
    EXPECT_TRUE(prompt.asked.isEmpty());
    EXPECT_EQ(dialog->ssidEdit()->text(), "pits");
    EXPECT_EQ(dialog->keyEdit()->text(), "0123456789");
    EXPECT_EQ(dialog->confirmKeyEdit()->text(), "0123456789");
    // Connection Type IBSS ticks ad hoc, which narrows the authentication list to Open and Shared.
    EXPECT_TRUE(dialog->adHocBox()->isChecked());
    EXPECT_EQ(items(dialog->authenticationList()), (QStringList{"Open", "Shared"}));
    EXPECT_EQ(dialog->authenticationList()->currentText(), "Open");
    EXPECT_EQ(dialog->encryptionList()->currentText(), "WEP");
    EXPECT_EQ(dialog->keyIndexBox()->value(), 3);
    EXPECT_TRUE(keyBoxesEnabled(*dialog));
}

TEST_F(NetworkSetupDialogTest, ExitClosesWithoutSaving)
{
    const FixedDriveList drives({drive("stick")});
    auto dialog = open(drives);
    dialog->show();
    QTest::mouseClick(dialog->exitButton(), Qt::LeftButton);
    // Exit rejects the dialog, and no file is written.
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("stick/DOZODURU")));
}

TEST_F(NetworkSetupDialogTest, EscapeClosesWithoutSaving)
{
    const FixedDriveList drives({drive("stick")});
    auto dialog = open(drives);
    dialog->ssidEdit()->setFocus();
    // Escape in a text box closes the dialog the same way, unlike Enter, which does nothing there.
    QTest::keyClick(dialog->ssidEdit(), Qt::Key_Escape);
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("stick/DOZODURU")));
}

TEST_F(NetworkSetupDialogTest, AboutEntryFollowsASeparator)
{
    auto dialog = open(noDrives);
    const QList<QAction*> actions = dialog->actions();
    // The context menu holds exactly a separator, then the About action.
    ASSERT_EQ(actions.size(), 2);
    EXPECT_TRUE(actions[0]->isSeparator());
    EXPECT_EQ(actions[1], dialog->aboutAction());
    EXPECT_EQ(actions[1]->text(), "&About TervoCfg...");
    EXPECT_EQ(dialog->contextMenuPolicy(), Qt::ActionsContextMenu);

    // The About box has the version line and a single button.
    const AboutBox about;
    QStringList texts;
    for (const QLabel* label : about.findChildren<QLabel*>())
        texts << label->text();
    EXPECT_TRUE(texts.contains("TervoCfg Version 1.0"));
    EXPECT_EQ(about.findChildren<QPushButton*>().size(), 1);
}

TEST(DriveSelectDialog, ListsSortedWithTheTopSelected)
{
    // The list is sorted and its top row selected before any click.
    DriveSelectDialog dialog({"/media/zeta", "/media/alpha", "/media/mid"});
    EXPECT_EQ(dialog.windowTitle(), "Select Wireless Config");
    ASSERT_EQ(dialog.list()->count(), 3);
    EXPECT_EQ(dialog.list()->item(0)->text(), "/media/alpha");
    EXPECT_EQ(dialog.list()->item(2)->text(), "/media/zeta");
    EXPECT_EQ(dialog.selectedDrive(), "/media/alpha");
}

TEST(DriveSelectDialog, DoubleClickChoosesThatDrive)
{
    DriveSelectDialog dialog({"/media/b", "/media/a"});
    dialog.show();
    // After sorting, row 1 is /media/b; the click selects it and the double-click accepts with it.
    QListWidgetItem* item = dialog.list()->item(1);
    const QPoint at = dialog.list()->visualItemRect(item).center();
    QTest::mouseClick(dialog.list()->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(dialog.list()->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.selectedDrive(), "/media/b");
}

TEST(DriveSelectDialog, CancelChoosesNone)
{
    DriveSelectDialog dialog({"/media/a", "/media/b"});
    dialog.show();
    // Escape rejects, so no drive is chosen.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

}
