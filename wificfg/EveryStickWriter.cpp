/*
 * Writes one prepared settings file to each newly inserted drive and reports each drive as one
 * line through the reported signal. The source's inserted signal leads to write, which mounts,
 * writes, reads back, compares and then ejects. A drive reported by alreadyThere is only reported.
 * The written and failed counters rise as drives pass or fail. start hands over to the source to
 * begin watching.
 */
#include "wificfg/EveryStickWriter.h"

#include "wificfg/RemovableDriveSource.h"
#include "wificfg/SettingsFileWriter.h"
#include "wificfg/WifiText.h"

using namespace WifiText;

namespace {

QString labelOf(const RemovableDrive& drive)
{
    // An empty label or serial gets a placeholder text, so each report line names both.
    return drive.label.isEmpty() ? text(WatchNoLabel) : drive.label;
}

QString serialOf(const RemovableDrive& drive)
{
    return drive.serial.isEmpty() ? text(WatchNoSerial) : drive.serial;
}

}

EveryStickWriter::EveryStickWriter(RemovableDriveSource& source, SettingsRole role, QByteArray fileBytes,
                                   FileApi& files, QObject* parent)
    : QObject(parent), m_source(source), m_role(role), m_bytes(std::move(fileBytes)), m_files(files)
{
    connect(&m_source, &RemovableDriveSource::alreadyThere, this, [this](const RemovableDrive& drive) {
        report(format(WatchAlreadyThere, {labelOf(drive), serialOf(drive)}), true);
    });
    connect(&m_source, &RemovableDriveSource::inserted, this, &EveryStickWriter::write);
}

bool EveryStickWriter::start(QString& error)
{
    return m_source.start(error);
}

void EveryStickWriter::write(const RemovableDrive& drive)
{
    const QString label = labelOf(drive);
    const QString serial = serialOf(drive);
    // Each failure path counts the drive and reports it as not ok, and returns before the eject,
    // so the drive stays mounted.
    auto failure = [&](const QString& reason) {
        ++m_failed;
        report(format(WatchFailed, {label, serial, reason}), false);
    };
    QString error;
    const QString root = m_source.mount(drive, error);
    if (root.isEmpty())
        return failure(error);
    SettingsFileWriter writer(m_files);
    if (!writer.write(root, m_role, m_bytes))
        return failure(writer.failure());
    // A drive that does not give back what it was given keeps the operator's
    // attention: it stays in.
    if (SettingsFileWriter::readBack(root, m_role) != m_bytes)
        return failure(text(WatchVerifyFailed));
    // Counted as written before the eject. A drive that then fails to eject is still counted as
    // written, and is reported as ok together with the eject error.
    ++m_written;
    if (!m_source.eject(drive, error)) {
        report(format(WatchNotEjected, {label, serial, error}), true);
        return;
    }
    report(format(WatchOk, {label, serial}), true);
}

void EveryStickWriter::report(const QString& line, bool ok)
{
    emit reported(line, ok);
}
