#pragma once

#include <QString>

class DriveLister;

// Why root is no place to write the settings to: empty when it is the top
// of a mounted removable drive, else the reason (not a removable drive at
// all, or a folder on one, where the modules would not look).
QString NotARemovableDriveReason(const QString& root, const DriveLister& removableDrives);
