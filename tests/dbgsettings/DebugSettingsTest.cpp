/*
 * Follows settings through the debug dialog: DebugSettings::Load reads a store, the dialog shows
 * and edits the values, accept() checks them, and settings().Save() writes them back. The store is
 * either in memory or a file shared with PreferencesStore. Error reporting and file choosing are
 * injected, so no real box or file dialog opens. Notice() builds the text shown above the fields.
 */
#include "tests/support/MemorySettingsStore.h"
#include "tests/support/FakeClock.h"

#include "dbgsettings/DebugSettingsDialog.h"
#include "fcs/app/PreferencesStore.h"
#include "platform/QtSettingsStore.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The section in which every value read or written here lives.
const QString kSec = QStringLiteral("Preferences");

TEST(DebugSettings, FreshStoreShowsDefaultsAndOkCreatesTheFourValues)
{
    MemorySettingsStore store;
    DebugSettingsDialog dialog(DebugSettings::Load(store));
    EXPECT_TRUE(dialog.pathEdit()->text().isEmpty());
    EXPECT_EQ(dialog.frequencyEdit()->text(), QStringLiteral("30"));
    EXPECT_FALSE(dialog.replyCheck()->isChecked());
    dialog.accept();
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    dialog.settings().Save(store);
    // Even from an empty store, Save writes all four keys, each at its default.
    EXPECT_EQ(store.values.size(), 4);
    EXPECT_EQ(store.readInt(kSec, "Joystick Frequency", 0), 30);
    // Reading with -1 as the fallback shows that 0 was actually written, not just returned as the
    // default.
    EXPECT_EQ(store.readInt(kSec, "Debug Fake Messaging", -1), 0);
}

TEST(DebugSettings, EditedValuesAndHiddenFakeMessagingSurvive)
{
    MemorySettingsStore store;
    store.writeInt(kSec, "Joystick Frequency", 50);
    // No field on the dialog is touched for this key, yet its 1 must survive Save.
    store.writeInt(kSec, "Debug Fake Messaging", 1);
    DebugSettingsDialog dialog(DebugSettings::Load(store));
    EXPECT_EQ(dialog.frequencyEdit()->text(), QStringLiteral("50"));
    dialog.pathEdit()->setText("/tmp/field.log");
    dialog.replyCheck()->setChecked(true);
    dialog.accept();
    dialog.settings().Save(store);
    EXPECT_EQ(store.readInt(kSec, "Joystick Frequency", 0), 50);
    EXPECT_EQ(store.readInt(kSec, "Joystick Reply Required", 0), 1);
    EXPECT_EQ(store.readInt(kSec, "Debug Fake Messaging", 0), 1);
    EXPECT_EQ(store.readString(kSec, "Debug Log", {}), QStringLiteral("/tmp/field.log"));
}

TEST(DebugSettings, NonIntegerFrequencyIsRefusedAndTheDialogStays)
{
    MemorySettingsStore store;
    DebugSettingsDialog dialog(DebugSettings::Load(store));
    QStringList reported;
    // Errors go into this list rather than a message box.
    dialog.setErrorReporter([&](const QString& text) { reported << text; });
    // Shown first, so isVisible() afterwards tells whether the refused accept left the dialog
    // open.
    dialog.show();
    dialog.frequencyEdit()->clear();
    dialog.accept();
    EXPECT_EQ(reported, QStringList{QStringLiteral("Please enter an integer.")});
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    // The edit drops the non-digit, so typing "7x5" gives "75".
    QTest::keyClicks(dialog.frequencyEdit(), "7x5");
    EXPECT_EQ(dialog.frequencyEdit()->text(), QStringLiteral("75")) << "digits only";
}

TEST(DebugSettings, BrowseReplacesThePathAndUndoesOtherEdits)
{
    MemorySettingsStore store;
    store.writeInt(kSec, "Joystick Frequency", 40);
    DebugSettingsDialog dialog(DebugSettings::Load(store));
    dialog.setFileChooser([](QWidget*, const QString&) { return QStringLiteral("/logs/new.log"); });
    dialog.frequencyEdit()->setText("99");
    // Browse sets the path and also reloads the other fields: the typed 99 goes back to the stored
    // 40.
    dialog.browseButton()->click();
    EXPECT_EQ(dialog.pathEdit()->text(), QStringLiteral("/logs/new.log"));
    EXPECT_EQ(dialog.frequencyEdit()->text(), QStringLiteral("40"));

    // An empty return counts as a cancel.
    dialog.setFileChooser([](QWidget*, const QString&) { return QString(); });
    dialog.browseButton()->click();
    EXPECT_EQ(dialog.pathEdit()->text(), QStringLiteral("/logs/new.log")) << "cancel changes nothing";
}

// Both programs use one store file: what one writes, the other reads.
TEST(SharedStore, TervoDbLgAndTervofcsSeeEachOthersValues)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("tervofcs.ini");
    // Kept from the first load, to check later that DebugSettings::Save leaves the password alone.
    QString password;
    {
        QtSettingsStore store(path);
        Preferences prefs = PreferencesStore::load(store, 3, 0);
        password = prefs.password;
        prefs.joystickFrequency = 45;
        prefs.joystickReplyRequired = 1;
        PreferencesStore::save(store, prefs);
    }
    {
        QtSettingsStore store(path);
        DebugSettings settings = DebugSettings::Load(store);
        EXPECT_EQ(settings.joystickFrequency, 45);
        EXPECT_EQ(settings.joystickReplyRequired, 1);
        settings.joystickFrequency = 60;
        settings.Save(store);
    }
    QtSettingsStore store(path);
    const Preferences prefs = PreferencesStore::load(store, 3, 0);
    EXPECT_EQ(prefs.joystickFrequency, 60);
    EXPECT_EQ(prefs.password, password) << "TervoDbLg leaves the field password alone";

    // And the default location of both is VANTO/tervofcs.
    EXPECT_TRUE(QtSettingsStore::DefaultPath().endsWith(QStringLiteral("VANTO/tervofcs.ini")));
}

TEST(DebugSettings, NoticeWhenTheFileCannotBeReadOrTervofcsRuns)
{
    MemorySettingsStore fine;
    // With a readable store and no process id the notice is empty; a process id alone produces the
    // running message.
    EXPECT_EQ(DebugSettings::Notice(fine, {}), QString());
    EXPECT_EQ(DebugSettings::Notice(fine, {4242}),
              QStringLiteral("tervofcs is running (process 4242). What you save here takes effect when it is next "
                             "started."));

    QTemporaryDir dir;
    const QString path = dir.filePath("tervofcs.ini");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // A key line without a value, which makes the file unreadable to the store.
        file.write("[Preferences]\nJoystick Frequency\n");
    }
    QtSettingsStore broken(path);
    const QString notice = DebugSettings::Notice(broken, {4242});
    EXPECT_TRUE(notice.contains(path)) << notice.toStdString();
    EXPECT_TRUE(notice.contains(QStringLiteral("OK saves nothing"))) << notice.toStdString();

    // Shown above the boxes; OK then leaves the file as it was.
    DebugSettingsDialog dialog(DebugSettings::Load(broken));
    dialog.setNotice(notice);
    EXPECT_FALSE(dialog.noticeLabel()->isHidden());
    // The unreadable file gives the default frequency of 30.
    EXPECT_EQ(dialog.frequencyEdit()->text(), QStringLiteral("30"));
    dialog.accept();
    dialog.settings().Save(broken);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Save against the broken store leaves the file byte for byte as it was.
    EXPECT_EQ(file.readAll(), QByteArray("[Preferences]\nJoystick Frequency\n"));

    DebugSettingsDialog quiet(DebugSettings::Load(fine));
    // An empty notice keeps the label hidden.
    quiet.setNotice({});
    EXPECT_TRUE(quiet.noticeLabel()->isHidden());
}

} // namespace
