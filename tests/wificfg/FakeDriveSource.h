#pragma once

#include "wificfg/RemovableDriveSource.h"

#include <QStringList>

// Drives that a test inserts by hand; temporary folders stand in for their
// mount points. Ejecting only takes note.
class FakeDriveSource : public RemovableDriveSource {
public:
    bool start(QString& error) override
    {
        // The drives are announced before the error is set, so listeners see them even when start
        // reports a failure.
        for (const RemovableDrive& drive : present)
            emit alreadyThere(drive);
        error = startError;
        return startError.isEmpty();
    }
    QString mount(const RemovableDrive& drive, QString& error) override
    {
        if (drive.mountPoint.isEmpty())
            error = QStringLiteral("cannot mount it (no file system)");
        return drive.mountPoint;
    }
    bool eject(const RemovableDrive& drive, QString& error) override
    {
        if (!ejectError.isEmpty()) {
            error = ejectError;
            return false;
        }
        ejected << drive.id;
        return true;
    }
    void insert(const RemovableDrive& drive) { emit inserted(drive); }

    QList<RemovableDrive> present;
    QString startError;
    QString ejectError;
    QStringList ejected;
};
