/*
 * Finds settings folders and files on a drive root by name without regard to letter case, and
 * builds the paths used to create them or to name them in messages. findEntry does the matching.
 * settingsFolder, findSettingsFile and findSettingsXml chain it from root to folder to file. When
 * the folder lookup comes back empty, the file lookup returns empty too.
 */
#include "wificfg/DriveFiles.h"

#include <QDir>
#include <QFileInfo>

namespace DriveFiles {
namespace {

QString join(const QString& folder, const QString& name)
{
    // Avoids a doubled slash when the folder already ends in one: both "/a/" and "/a" joined with
    // "B" give "/a/B".
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

}

QString findEntry(const QString& folder, const QString& name, Kind kind)
{
    if (folder.isEmpty())
        return {};
    const QDir dir(folder);
    // Links are never followed: they could lead off the drive.
    const QDir::Filters filters = (kind == Kind::Folder ? QDir::Dirs : QDir::Files) | QDir::NoDotAndDotDot
        | QDir::Hidden | QDir::System | QDir::NoSymLinks;
    const QString exact = join(folder, name);
    const QFileInfo exactInfo(exact);
    // The exact spelling wins without listing the folder. A link with that name is not taken here,
    // and the listing below leaves links out too.
    if (exactInfo.exists() && !exactInfo.isSymLink() && (kind == Kind::Folder ? exactInfo.isDir() : exactInfo.isFile()))
        return exact;
    QStringList matches;
    for (const QString& entry : dir.entryList(filters)) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            matches << entry;
    }
    if (matches.isEmpty())
        return {};
    // Sorting by code point makes the pick repeatable when several spellings exist: "SETTINGS"
    // comes before "settings".
    matches.sort();
    return join(folder, matches.first());
}

QString settingsFolder(const QString& root, SettingsRole role)
{
    const QString name = SettingsFolderName(role);
    const QString existing = findEntry(root, name, Kind::Folder);
    // With no folder in any case, the role's name as written is the path a create step would use.
    return existing.isEmpty() ? join(root, name) : existing;
}

QString findSettingsFile(const QString& root, SettingsRole role)
{
    const QString folder = findEntry(root, SettingsFolderName(role), Kind::Folder);
    return findEntry(folder, SettingsFileName, Kind::File);
}

QString findSettingsXml(const QString& root)
{
    const QString folder = findEntry(root, QStringLiteral("Settings"), Kind::Folder);
    return findEntry(folder, QStringLiteral("Settings.xml"), Kind::File);
}

QString settingsFilePath(const QString& root, SettingsRole role)
{
    return join(join(root, SettingsFolderName(role)), SettingsFileName);
}

QString settingsXmlPath(const QString& root)
{
    return join(root, QStringLiteral("Settings/Settings.xml"));
}

}
