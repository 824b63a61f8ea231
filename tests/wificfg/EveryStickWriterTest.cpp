/*
 * Tests EveryStickWriter, the writer behind the production-line mode. It takes drives from a
 * source, writes the settings file into the Primary folder JRVNTKY, reads it back, ejects the
 * drive, and emits one reported line with an ok flag per stick. FakeDriveSource supplies drives
 * already present, inserted drives, eject records and start or eject errors. FaultyFileApi injects
 * fsync failures and corrupted writes. The checks right after each insert show that a stick has
 * been fully handled and reported by the time insert returns.
 */
#include "tests/wificfg/FakeDriveSource.h"
#include "tests/wificfg/FaultyFileApi.h"
#include "tests/wificfg/Printers.h"
#include "wificfg/EveryStickWriter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QByteArray Settings = "Network Name (SSID): lab\r\n";

class EveryStickWriterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Lines and flags are stored in arrival order, so index i of oks belongs to line i.
        QObject::connect(&writer, &EveryStickWriter::reported, [this](const QString& line, bool ok) {
            lines << line;
            oks << ok;
        });
    }
    RemovableDrive stick(const QString& name, const QString& label, const QString& serial)
    {
        QDir().mkpath(sticks.filePath(name));
        // The first field is what gets ejected, as the /block/ names in source.ejected show; the
        // last is the mount point the file goes under.
        return {"/block/" + name, "/drive/" + name, label, serial, sticks.filePath(name)};
    }
    QByteArray fileOn(const QString& name) const
    {
        QFile file(sticks.filePath(name + "/JRVNTKY/WSETTING.TXT"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    QTemporaryDir sticks;
    FakeDriveSource source;
    FaultyFileApi files;
    // sticks, source and files are declared before writer, so they already exist when writer is
    // built with references to them. The Primary role is why fileOn looks in JRVNTKY.
    EveryStickWriter writer{source, SettingsRole::Primary, Settings, files};
    QStringList lines;
    QList<bool> oks;
};

TEST_F(EveryStickWriterTest, WritesChecksAndEjectsEachStickInserted)
{
    QString error;
    ASSERT_TRUE(writer.start(error));
    source.insert(stick("a", "ROBOT1", "AA11"));
    source.insert(stick("b", "", ""));
    // A drive with an empty label and serial is named (no label) (no serial) in its line.
    EXPECT_EQ(lines, (QStringList{"ROBOT1 AA11: OK", "(no label) (no serial): OK"}));
    EXPECT_EQ(fileOn("a"), Settings);
    EXPECT_EQ(fileOn("b"), Settings);
    EXPECT_EQ(source.ejected, (QStringList{"/block/a", "/block/b"}));
    EXPECT_EQ(writer.written(), 2);
    EXPECT_EQ(writer.failed(), 0);
}

TEST_F(EveryStickWriterTest, SticksAlreadyThereAreLeftAlone)
{
    source.present = {stick("mine", "OPERATOR", "X1")};
    QString error;
    ASSERT_TRUE(writer.start(error));
    // A drive present at start is only reported: it gets no file and is not ejected.
    EXPECT_EQ(lines, QStringList{"OPERATOR X1: already inserted, left as it is"});
    EXPECT_EQ(fileOn("mine"), "<missing>");
    EXPECT_TRUE(source.ejected.isEmpty());
    EXPECT_EQ(writer.written(), 0);
}

// A stick that fails is reported and stays in; the line goes on.
TEST_F(EveryStickWriterTest, AFailedStickStaysInAndTheLineGoesOn)
{
    QString error;
    ASSERT_TRUE(writer.start(error));
    // The fsync fault is armed before the first stick, and corruptWrites is on only around the
    // second insert. Clearing the mount point makes the third stick an unmountable one. Only the
    // last stick passes, so it alone is ejected, and the counters come to 1 written and 3 failed.
    files.failOn(FaultyFileApi::Call::Fsync, 1, EIO);
    source.insert(stick("gone", "GONE", "G1"));
    files.corruptWrites = true;
    source.insert(stick("liar", "LIAR", "L1"));
    files.corruptWrites = false;
    RemovableDrive unmountable = stick("raw", "RAW", "R1");
    unmountable.mountPoint.clear();
    source.insert(unmountable);
    source.insert(stick("good", "GOOD", "OK1"));
    EXPECT_EQ(lines, (QStringList{"GONE G1: FAILED, Unable to write " + sticks.filePath("gone/JRVNTKY")
                                      + "/WSETTING.TXT: the drive is gone or failing",
                                  "LIAR L1: FAILED, the file read back differs from the one written; the drive was "
                                  "not ejected",
                                  "RAW R1: FAILED, cannot mount it (no file system)", "GOOD OK1: OK"}));
    EXPECT_EQ(oks, (QList<bool>{false, false, false, true}));
    EXPECT_EQ(source.ejected, QStringList{"/block/good"});
    EXPECT_EQ(writer.written(), 1);
    EXPECT_EQ(writer.failed(), 3);
}

TEST_F(EveryStickWriterTest, AStickThatWillNotEjectIsWrittenButSaysSo)
{
    QString error;
    ASSERT_TRUE(writer.start(error));
    // A failed eject still counts as written, because the file was written and checked before the
    // eject was tried.
    source.ejectError = "cannot unmount it (target is busy)";
    source.insert(stick("busy", "BUSY", "B1"));
    EXPECT_EQ(lines, QStringList{"BUSY B1: written and checked, but not ejected: cannot unmount it (target is busy)"});
    EXPECT_EQ(fileOn("busy"), Settings);
    EXPECT_EQ(writer.written(), 1);
}

TEST_F(EveryStickWriterTest, ASourceThatCannotStartSaysWhy)
{
    source.startError = "udisks2 does not answer";
    QString error;
    // The source's start error is copied unchanged into the caller's error string.
    EXPECT_FALSE(writer.start(error));
    EXPECT_EQ(error, "udisks2 does not answer");
}

}
