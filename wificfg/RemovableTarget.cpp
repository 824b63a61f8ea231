/*
 * Decides whether a path is the top of a mounted removable drive by comparing canonical paths with
 * each mount point the lister reports.
 */
#include "wificfg/RemovableTarget.h"

#include "wificfg/DriveLister.h"
#include "wificfg/WifiText.h"

#include <QFileInfo>

QString NotARemovableDriveReason(const QString& root, const DriveLister& removableDrives)
{
    using namespace WifiText;
    // The canonical path is empty when root does not exist.
    const QString target = QFileInfo(root).canonicalFilePath();
    if (target.isEmpty())
        return format(NotARemovableDrive, {root});
    for (const QString& mountPoint : removableDrives.removableMountPoints()) {
        const QString drive = QFileInfo(mountPoint).canonicalFilePath();
        if (drive.isEmpty())
            continue;
        if (drive == target)
            return {};
        // The added slash keeps a target under /media/usb10 from matching the drive /media/usb1.
        if (target.startsWith(drive.endsWith(QLatin1Char('/')) ? drive : drive + QLatin1Char('/')))
            return format(FolderOnDrive, {root, mountPoint});
    }
    return format(NotARemovableDrive, {root});
}
