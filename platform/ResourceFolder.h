#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QString>

// Where the "images", "sound" and "misc" folders of a program lie: beside the
// executable in a build tree, or in ../share/tervana from it once installed
// (bin/ and share/tervana/ under the same prefix, wherever that prefix is).
namespace ResourceFolder {

inline QString InstalledFolder(const QString& programDir)
{
    return QDir::cleanPath(QDir(programDir).filePath(QStringLiteral("../share/tervana")));
}

// The folder beside the program when it holds the pictures, else the
// installed one when that does; else the folder beside the program, so that
// a missing picture is reported where a build puts it.
inline QString Find(const QString& programDir)
{
    const QString images = QStringLiteral("images");
    if (QDir(programDir).exists(images))
        return programDir;
    const QString installed = InstalledFolder(programDir);
    if (QDir(installed).exists(images))
        return installed;
    return programDir;
}

// The folder of the running executable; usable before the application object exists.
inline QString ProgramDir()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(QLatin1Char('/'), 0, -2);
}

inline QString ForRunningProgram()
{
    return Find(ProgramDir());
}

}
