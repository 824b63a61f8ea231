#pragma once

#include "wificfg/NetworkSettings.h"
#include "wificfg/RemovableDrive.h"

#include <QByteArray>
#include <QObject>

class FileApi;
class RemovableDriveSource;

// The production line for an event: every flash drive inserted gets the
// settings file, which is read back from the drive and compared; a drive
// that passes is ejected, one that fails stays in and is reported. One line
// per drive; drives already there when the line starts are left alone.
class EveryStickWriter : public QObject {
    Q_OBJECT

public:
    EveryStickWriter(RemovableDriveSource& source, SettingsRole role, QByteArray fileBytes, FileApi& files,
                     QObject* parent = nullptr);

    // False, with the reason, when the drives cannot be watched.
    bool start(QString& error);

    int written() const { return m_written; }
    int failed() const { return m_failed; }

signals:
    // ok: the drive holds the file and may be pulled.
    void reported(const QString& line, bool ok);

private:
    void write(const RemovableDrive& drive);
    void report(const QString& line, bool ok);

    RemovableDriveSource& m_source;
    SettingsRole m_role;
    QByteArray m_bytes;
    FileApi& m_files;
    int m_written = 0;
    int m_failed = 0;
};
