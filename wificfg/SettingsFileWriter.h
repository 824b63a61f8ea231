#pragma once

#include "wificfg/NetworkSettings.h"

#include <QByteArray>
#include <QString>
#include <optional>

class FileApi;

// Puts WSETTING.TXT on a drive so that "written" means on the drive: the
// bytes go to a new file beside the old one, which is synced and closed with
// both results checked, then renamed over the old one; then the folder is
// synced (and the drive's top folder when the settings folder was made).
// Any failure leaves the old file and names the cause. Nothing is written
// through a link: a settings folder or file that is one is refused.
class SettingsFileWriter {
public:
    explicit SettingsFileWriter(FileApi& files);

    // Whether the file is on the drive; otherwise failure() says why.
    bool write(const QString& root, SettingsRole role, const QByteArray& bytes);
    const QString& failure() const { return m_failure; }

    // The settings file's bytes as the drive holds them, read past the
    // system's cache where it allows; nothing when there is no such file.
    static std::optional<QByteArray> readBack(const QString& root, SettingsRole role);

private:
    bool fail(int id, const QString& folder, int error);
    bool refuseLink(const QString& path);
    int openFolder(int parent, const QString& parentPath, const QString& name, bool create, bool* created);

    FileApi& m_files;
    QString m_failure;
};
