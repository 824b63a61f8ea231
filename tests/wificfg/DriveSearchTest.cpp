/*
 * Tests how drives are found and chosen. MountTableDrives reads a mount table and a sysfs-like
 * tree, both built inside a temporary folder, and returns mount points of removable disks.
 * FindSettingsDrives filters and sorts a drive list by role and by whether settings are being
 * loaded. NotARemovableDriveReason decides whether a path may be written. The fixture helpers
 * create the files, disks and mount folders these readers see.
 */
#include "tests/wificfg/Printers.h"
#include "wificfg/FixedDriveList.h"
#include "wificfg/MountTableDrives.h"
#include "wificfg/RemovableTarget.h"
#include "wificfg/SettingsDrives.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class DriveSearchTest : public ::testing::Test {
protected:
    QString path(const QString& relative) const { return dir.filePath(relative); }
    void put(const QString& relative, const QByteArray& bytes = "Network Name (SSID): x\r\n") const
    {
        // Parent folders are created first. The file is closed when the QFile goes out of scope,
        // and the ASSERT only leaves this helper, not the test.
        QDir().mkpath(QFileInfo(path(relative)).path());
        QFile file(path(relative));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // A disk in the fake sysfs, with its partitions.
    void disk(const QString& name, const char* removable, const QStringList& partitions = {}) const
    {
        // The removable flag is written with a newline, as a real sysfs attribute reads; each
        // partition is just a subfolder of the disk.
        put("sys/" + name + "/removable", QByteArray(removable) + "\n");
        for (const QString& partition : partitions)
            QDir().mkpath(path("sys/" + name + "/" + partition));
    }
    QString mount(const QString& name) const
    {
        // The folder must exist, because the searches skip drives whose mount point is missing.
        QDir().mkpath(path("media/" + name));
        return path("media/" + name);
    }

    QTemporaryDir dir;
};

TEST_F(DriveSearchTest, OffersMountedRemovableDisksOnly)
{
    disk("sdx", "1", {"sdx1", "sdx2"});
    disk("sdw", "0", {"sdw1"});
    disk("fd0", "1");
    disk("sr0", "1");
    disk("mmcblk7", "1", {"mmcblk7p1"});
    const QString stick = mount("stick");
    const QString spaced = mount("usb stick");
    const QString card = mount("card");
    // The mount table writes a space in a field as the octal escape \040, so the reader must undo
    // it to match spaced.
    const QByteArray spacedField = QFile::encodeName(spaced).replace(" ", "\\040");
    put("mounts", "/dev/sdw1 / ext4 rw,relatime 0 0\n"
                  "proc /proc proc rw 0 0\n"
                  "tmpfs " + QFile::encodeName(mount("tmp")) + " tmpfs rw 0 0\n"
                  "/dev/sdx1 " + QFile::encodeName(stick) + " vfat rw,uid=1000 0 0\n"
                  "/dev/sdx2 " + spacedField + " vfat rw 0 0\n"
                  "/dev/fd0 " + QFile::encodeName(mount("floppy")) + " vfat rw 0 0\n"
                  "/dev/sr0 " + QFile::encodeName(mount("cdrom")) + " iso9660 ro 0 0\n"
                  "/dev/mmcblk7p1 " + QFile::encodeName(card) + " exfat rw 0 0\n"
                  "/dev/nosuch1 " + QFile::encodeName(mount("ghost")) + " vfat rw 0 0\n"
                  "garbled line\n");
    // Only sdx1, sdx2 and mmcblk7p1 qualify. sdw is not removable, proc and tmpfs are no block
    // devices, fd0 and sr0 are left out although marked removable, nosuch1 has no sysfs entry, and
    // the garbled line is skipped. Table order is kept here, but FindSettingsDrives sorts: card,
    // stick, then usb stick.
    const MountTableDrives drives(path("mounts"), path("sys"));
    EXPECT_EQ(drives.removableMountPoints(), (QStringList{stick, spaced, card}));
    // Sorted by mount point for the drive selection.
    EXPECT_EQ(FindSettingsDrives(drives, SettingsRole::Secondary, false), (QStringList{card, stick, spaced}));
}

TEST_F(DriveSearchTest, FloppiesAreNeverOfferedEvenWithSettings)
{
    disk("fd0", "1");
    const QString floppy = mount("floppy");
    put("media/floppy/DOZODURU/WSETTING.TXT");
    put("mounts", "/dev/fd0 " + QFile::encodeName(floppy) + " vfat rw 0 0\n");
    const MountTableDrives drives(path("mounts"), path("sys"));
    // Both loading and saving are checked, so the settings file on the floppy does not bring it
    // back.
    EXPECT_TRUE(FindSettingsDrives(drives, SettingsRole::Secondary, true).isEmpty());
    EXPECT_TRUE(FindSettingsDrives(drives, SettingsRole::Secondary, false).isEmpty());
}

TEST_F(DriveSearchTest, NoMountTableMeansNoDrives)
{
    // A missing table gives an empty list rather than an error.
    const MountTableDrives drives(path("no-such-table"), path("sys"));
    EXPECT_TRUE(drives.removableMountPoints().isEmpty());
}

TEST(MountTableField, UndoesOctalEscapes)
{
    // \040 is a space, \011 a tab and \134 a backslash. The incomplete escape \04 at the end is
    // left as it stands.
    EXPECT_EQ(MountTableDrives::unescapeField("/media/usb\\040stick\\011x\\134y"), "/media/usb stick\tx\\y");
    EXPECT_EQ(MountTableDrives::unescapeField("/media/a\\04"), "/media/a\\04");
}

TEST_F(DriveSearchTest, SavingOffersEveryExistingDriveOnce)
{
    const QString b = mount("b");
    const QString a = mount("a");
    // When saving, the missing folder and the empty path are dropped, the duplicate b is kept
    // once, and the result is sorted; the role makes no difference.
    const FixedDriveList drives({b, a, path("media/missing"), b, ""});
    EXPECT_EQ(FindSettingsDrives(drives, SettingsRole::Secondary, false), (QStringList{a, b}));
    EXPECT_EQ(FindSettingsDrives(drives, SettingsRole::Primary, false), (QStringList{a, b}));
}

TEST_F(DriveSearchTest, LoadingOffersDrivesWithTheRolesFile)
{
    const QString empty = mount("empty");
    const QString secondary = mount("secondary");
    const QString primary = mount("primary");
    const QString xml = mount("xml");
    const QString mixedCase = mount("mixed");
    const QString folderOnly = mount("folder");
    put("media/secondary/DOZODURU/WSETTING.TXT");
    put("media/primary/JRVNTKY/WSETTING.TXT");
    put("media/xml/Settings/Settings.xml", "WirelessSSID=lab\r\n");
    // Primary finds its folder and file regardless of letter case, so mixed counts. The
    // Settings.xml drive counts only for Secondary, and a folder named like the file counts for
    // neither.
    put("media/mixed/jrvntky/Wsetting.txt");
    QDir().mkpath(folderOnly + "/DOZODURU/WSETTING.TXT"); // a folder, not the file
    const FixedDriveList drives({empty, secondary, primary, xml, mixedCase, folderOnly});
    EXPECT_EQ(FindSettingsDrives(drives, SettingsRole::Secondary, true), (QStringList{secondary, xml}));
    EXPECT_EQ(FindSettingsDrives(drives, SettingsRole::Primary, true), (QStringList{mixedCase, primary}));
}

// Settings go to the top of a removable drive: not to a folder on one, where
// the modules would not look, and not to this computer's own disk.
TEST_F(DriveSearchTest, OnlyTheTopOfARemovableDriveIsATarget)
{
    const QString stick = mount("stick");
    QDir().mkpath(stick + "/sub");
    const QString disk = mount("disk");
    // QFile::link makes a symbolic link. The link is accepted because it resolves to the stick,
    // while an empty reason means the path may be written.
    QFile::link(stick, path("link-to-stick"));
    const FixedDriveList removable({stick});
    EXPECT_EQ(NotARemovableDriveReason(stick, removable), "");
    EXPECT_EQ(NotARemovableDriveReason(path("link-to-stick"), removable), "");
    EXPECT_EQ(NotARemovableDriveReason(stick + "/sub", removable),
              stick + "/sub is a folder on the drive " + stick
                  + ", not the drive itself: the modules look for their settings at the top of the drive (start "
                    "TervoCfg with --any-folder to write there anyway)");
    for (const QString& other : {disk, path("media/missing")})
        EXPECT_EQ(NotARemovableDriveReason(other, removable),
                  other + " is not a removable drive: TervoCfg writes only to USB flash drives (start it with "
                          "--any-folder to write to a plain folder)");
}

}
