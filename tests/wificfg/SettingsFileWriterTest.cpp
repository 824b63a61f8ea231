/*
 * Tests the writer of the drive's settings file against a FaultyFileApi that records every file
 * call and can make a chosen one fail. A failed step must leave the old file untouched, leave
 * nothing beside it, and give a message naming the cause. A successful write must sync the file
 * before the rename and the folders after it. Links on the drive are neither written through nor
 * read through, and readBack returns what a write left for its role.
 */
#include "tests/support/ScriptedPrompt.h"
#include "tests/wificfg/FaultyFileApi.h"
#include "tests/wificfg/Printers.h"
#include "wificfg/SettingsFile.h"
#include "wificfg/SettingsFileWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using Call = FaultyFileApi::Call;

// The bytes most tests write; each old file holds different text, so a test can tell which one is
// on disk.
const QByteArray NewFile = "the new settings\r\n";

// drive is the temporary folder used as the drive's top; elsewhere lies outside it and serves as a
// link target. files records calls for tests that need no failure.
class SettingsFileWriterTest : public ::testing::Test {
protected:
    QString root() const { return drive.path(); }
    QString path(const QString& relative) const { return drive.filePath(relative); }
    QString folder() const { return path("DOZODURU"); }
    // Returns "<missing>" when the file cannot be opened, so a comparison fails visibly instead of
    // matching empty bytes.
    QByteArray read(const QString& file) const
    {
        QFile in(file);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray("<missing>");
    }
    // Parent folders are made first. An ASSERT inside a void helper returns from the helper only,
    // not from the test.
    void put(const QString& file, const QByteArray& bytes) const
    {
        QDir().mkpath(QFileInfo(file).path());
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    }
    // Hidden and system entries are listed too, so that a leftover temporary file of any kind is
    // seen.
    QStringList entries(const QString& relative) const
    {
        return QDir(path(relative)).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }

    QTemporaryDir drive;
    QTemporaryDir elsewhere; // outside the drive
    FaultyFileApi files;
};

// Each step that can fail on a failing drive is made to fail: the old file
// stays, nothing is left beside it, and the cause is named.
TEST_F(SettingsFileWriterTest, AFailedStepKeepsTheOldFileAndNamesTheCause)
{
    // nth counts calls of that kind from one. With the folder present the Opens are the drive's
    // top, the folder and the new file, so nth 3 hits the new file and nth 1 the drive's top. The
    // first Fsync is the file's.
    const struct {
        const char* name;
        Call call;
        int nth;
        int error;
        const char* message; // after the folder path
    } cases[] = {
        {"file sync, drive gone", Call::Fsync, 1, EIO, "Unable to write %1/WSETTING.TXT: the drive is gone or failing"},
        {"close, drive gone", Call::Close, 1, EIO, "Unable to write %1/WSETTING.TXT: the drive is gone or failing"},
        {"close, full", Call::Close, 1, ENOSPC, "Unable to write %1/WSETTING.TXT: the drive is full"},
        {"write, full", Call::Write, 1, ENOSPC, "Unable to write %1/WSETTING.TXT: the drive is full"},
        {"write, quota", Call::Write, 1, EDQUOT, "Unable to write %1/WSETTING.TXT: the drive is full"},
        {"rename, read-only", Call::Rename, 1, EROFS, "Unable to write %1/WSETTING.TXT: the drive is read-only"},
        {"new file, read-only", Call::Open, 3, EROFS, "Unable to open %1/WSETTING.TXT: the drive is read-only"},
        {"drive top, gone", Call::Open, 1, ENODEV, "Unable to open %1/WSETTING.TXT: the drive is gone or failing"},
    };
    for (const auto& test : cases) {
        // The old file is put back each round, and a fresh FaultyFileApi starts its call counts
        // from zero.
        put(path("DOZODURU/WSETTING.TXT"), "the old file");
        FaultyFileApi failing;
        failing.failOn(test.call, test.nth, test.error);
        SettingsFileWriter writer(failing);
        EXPECT_FALSE(writer.write(root(), SettingsRole::Secondary, NewFile)) << test.name;
        EXPECT_EQ(writer.failure(), QString::fromLatin1(test.message).arg(folder())) << test.name;
        EXPECT_EQ(read(path("DOZODURU/WSETTING.TXT")), "the old file") << test.name;
        // Only the old name may remain: the temporary file of a failed write must be gone.
        EXPECT_EQ(entries("DOZODURU"), QStringList{"WSETTING.TXT"}) << test.name;
    }
}

// After the rename the name is only safe once the folder is synced, and a
// new folder only once the drive's top is: a failure there is no success.
TEST_F(SettingsFileWriterTest, AFailedFolderSyncIsNoSuccess)
{
    const struct {
        const char* name;
        bool folderExists;
        // Which Fsync fails. With the folder present, 2 is the folder's sync after the rename.
        // With a new folder the syncs run file, folder, top, so 3 is the drive's top.
        int failingSync;
    } cases[] = {
        {"settings folder", true, 2},
        {"drive top after a new folder", false, 3},
    };
    for (const auto& test : cases) {
        // Removed so that the writer must make the folder when folderExists is false.
        QDir(folder()).removeRecursively();
        if (test.folderExists)
            QDir().mkpath(folder());
        FaultyFileApi failing;
        failing.failOn(Call::Fsync, test.failingSync, EIO);
        SettingsFileWriter writer(failing);
        EXPECT_FALSE(writer.write(root(), SettingsRole::Secondary, NewFile)) << test.name;
        EXPECT_EQ(writer.failure(), "Unable to write " + folder() + "/WSETTING.TXT: the drive is gone or failing")
            << test.name;
    }
}

TEST_F(SettingsFileWriterTest, SyncsTheFileBeforeTheRenameAndTheFoldersAfterIt)
{
    ASSERT_TRUE(SettingsFileWriter(files).write(root(), SettingsRole::Secondary, NewFile));
    EXPECT_EQ(read(path("DOZODURU/WSETTING.TXT")), NewFile);
    // A new folder: the file, its folder and the drive's top are synced.
    EXPECT_EQ(files.calls,
              (QList<Call>{Call::Open, Call::MakeFolder, Call::Open, Call::Open, Call::Write, Call::Fsync, Call::Close,
                           Call::Rename, Call::Fsync, Call::Fsync, Call::Close, Call::Close}));
    // Cleared so the second write's calls are compared alone. With the folder there, it has no
    // MakeFolder and one sync after the rename.
    files.calls.clear();
    ASSERT_TRUE(SettingsFileWriter(files).write(root(), SettingsRole::Secondary, "again\r\n"));
    EXPECT_EQ(files.calls, (QList<Call>{Call::Open, Call::Open, Call::Open, Call::Write, Call::Fsync, Call::Close,
                                        Call::Rename, Call::Fsync, Call::Close, Call::Close}));
    EXPECT_EQ(entries("DOZODURU"), QStringList{"WSETTING.TXT"});
}

TEST_F(SettingsFileWriterTest, ALeftoverFileFromAnInterruptedWriteIsReplaced)
{
    // A temporary file left by an earlier interrupted write must not survive the next one.
    put(path("DOZODURU/WSETTING.TMP"), "half a file");
    ASSERT_TRUE(SettingsFileWriter(files).write(root(), SettingsRole::Secondary, NewFile));
    EXPECT_EQ(entries("DOZODURU"), QStringList{"WSETTING.TXT"});
}

TEST_F(SettingsFileWriterTest, ShowsTheCauseInTheDialogsMessage)
{
    // The first Fsync (the file's) fails, and the dialog must show the writer's message word for
    // word.
    files.failOn(Call::Fsync, 1, EIO);
    ScriptedPrompt prompt;
    NetworkSettings settings;
    settings.ssid = "lab";
    settings.authentication = "Open";
    settings.encryption = "Disabled";
    EXPECT_FALSE(WriteSettingsFile(root(), SettingsRole::Secondary, settings, "", prompt, files));
    EXPECT_EQ(prompt.asked, QStringList{"Unable to write " + folder() + "/WSETTING.TXT: the drive is gone or failing"});
}

// A link on the drive could send the settings anywhere on this computer.
TEST_F(SettingsFileWriterTest, WritesNothingThroughALink)
{
    const QString outsideFile = elsewhere.filePath("precious.txt");
    const struct {
        const char* name;
        QString link;   // made on the drive
        QString target; // outside it
        QString refused;
    } cases[] = {
        {"settings folder", "DOZODURU", elsewhere.path(), path("DOZODURU")},
        {"settings folder in another case", "dozoduru", elsewhere.path(), path("dozoduru")},
        {"settings file", "DOZODURU/WSETTING.TXT", outsideFile, path("DOZODURU/WSETTING.TXT")},
        {"settings file in another case", "DOZODURU/wsetting.txt", outsideFile, path("DOZODURU/wsetting.txt")},
    };
    for (const auto& test : cases) {
        QDir(folder()).removeRecursively();
        // Links from the previous case are removed under either spelling; removing a link leaves
        // its target alone.
        QFile::remove(path("dozoduru"));
        QFile::remove(path("DOZODURU"));
        put(outsideFile, "not the drive's");
        // A link to the file needs the real folder to sit in.
        if (test.link.contains('/'))
            QDir().mkpath(folder());
        ASSERT_TRUE(QFile::link(test.target, path(test.link))) << test.name;
        SettingsFileWriter writer(files);
        EXPECT_FALSE(writer.write(root(), SettingsRole::Secondary, NewFile)) << test.name;
        // The refused path is spelled as the link was, so a case-variant name is caught too.
        EXPECT_EQ(writer.failure(), test.refused + " is a link: TervoCfg writes nothing through a link, so nothing "
                                                   "outside the drive is changed")
            << test.name;
        // Nothing outside the drive may change, and the link itself stays in place.
        EXPECT_EQ(read(outsideFile), "not the drive's") << test.name;
        EXPECT_EQ(QDir(elsewhere.path()).entryList(QDir::Files), QStringList{"precious.txt"}) << test.name;
        EXPECT_TRUE(QFileInfo(path(test.link)).isSymLink()) << test.name;
    }
}

TEST_F(SettingsFileWriterTest, ReadsNothingThroughALink)
{
    // The folder is a link to elsewhere, which holds a settings file; every reader must come back
    // empty.
    put(elsewhere.filePath("WSETTING.TXT"), "Network Name (SSID): outside\r\n");
    ASSERT_TRUE(QFile::link(elsewhere.path(), path("DOZODURU")));
    ScriptedPrompt prompt;
    EXPECT_FALSE(ReadSettingsFile(root(), SettingsRole::Secondary, {}, prompt));
    EXPECT_FALSE(SettingsFileWriter::readBack(root(), SettingsRole::Secondary));
    EXPECT_FALSE(SettingsFileSsid(root(), SettingsRole::Secondary));
}

TEST_F(SettingsFileWriterTest, ReadsBackTheBytesOnTheDrive)
{
    ASSERT_TRUE(SettingsFileWriter(files).write(root(), SettingsRole::Primary, NewFile));
    EXPECT_EQ(SettingsFileWriter::readBack(root(), SettingsRole::Primary), NewFile);
    // Only the role written has bytes to read back.
    EXPECT_FALSE(SettingsFileWriter::readBack(root(), SettingsRole::Secondary));
}

}
