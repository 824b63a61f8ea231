#pragma once

#include <QMetaType>
#include <QString>

// A removable drive as a drive source knows it.
struct RemovableDrive {
    QString id;         // the source's own name for the volume
    QString driveId;    // and for the whole drive it is on
    QString label;      // the volume's label; may be empty
    QString serial;     // the drive's serial number; may be empty
    QString mountPoint; // where it is mounted; empty when it is not
};
Q_DECLARE_METATYPE(RemovableDrive)
