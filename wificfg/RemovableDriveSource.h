#pragma once

#include "wificfg/RemovableDrive.h"

#include <QObject>

// Where inserted flash drives come from, and how they are mounted and
// ejected. The program uses udisks2; tests use a fake.
class RemovableDriveSource : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // Starts watching: first reports each drive already there with
    // alreadyThere, then each one inserted later with inserted. False, with
    // the reason, when drives cannot be watched.
    virtual bool start(QString& error) = 0;
    // The drive's mount point, mounting it when needed; empty, with the
    // reason, when it cannot be mounted.
    virtual QString mount(const RemovableDrive& drive, QString& error) = 0;
    // Unmounts the drive, which writes out whatever the system still holds
    // for it, and powers it off, so it may be pulled.
    virtual bool eject(const RemovableDrive& drive, QString& error) = 0;

signals:
    void alreadyThere(const RemovableDrive& drive);
    void inserted(const RemovableDrive& drive);
};
