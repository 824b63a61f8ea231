/*
 * Builds folder/name paths for names that come from outside. It refuses names that could leave the
 * folder, and existing symbolic links whose target lies in another folder.
 */
#include "platform/FolderFile.h"

#include <QDir>
#include <QFileInfo>

namespace FolderFile {

namespace {
bool isPlainName(const QString& name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar c : name) {
        // Backslash is refused as well as '/', as are the control characters 0x00 to 0x1F and
        // 0x7F.
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20 || c.unicode() == 0x7F)
            return false;
    }
    return true;
}
}

QString PathIn(const QString& folder, const QString& name)
{
    if (folder.isEmpty() || !isPlainName(name))
        return QString();
    const QString path = QDir(folder).filePath(name);
    const QFileInfo entry(path);
    // A link planted in the folder would carry a write or a removal elsewhere.
    if (entry.isSymLink()) {
        const QString target = entry.canonicalFilePath();
        // A dangling link has an empty canonical path and is refused. A link to a file in the same
        // folder is accepted.
        if (target.isEmpty() || QFileInfo(target).absolutePath() != QDir(folder).canonicalPath())
            return QString();
    }
    return path;
}

}
