/*
 * Builds resource paths as ProgramDir/folder/name.extension, with the folder, name and extension
 * taken from the string table through Str. ProgramDir is the folder given to SetProgramDir when
 * one is set, else the one from ResourceFolder.
 */
#include "fcs/display/ImageLookup.h"

#include "fcs/display/DisplayPictureIds.h"
#include "fcs/resources/StringTable.h"
#include "platform/ResourceFolder.h"

#include <QDir>

namespace {
QString& overrideDir()
{
    // An empty folder means there is no override, so calling SetProgramDir with an empty string
    // restores the default.
    static QString folder;
    return folder;
}
}

namespace ImageLookup {

QString ProgramDir()
{
    if (!overrideDir().isEmpty())
        return overrideDir();
    // Beside the program in a build, share/tervana once installed.
    return ResourceFolder::ForRunningProgram();
}

void SetProgramDir(const QString& folder)
{
    overrideDir() = folder;
}

QString ResourcePath(int folderId, const QString& name, int extensionId)
{
    const QString file = name + QLatin1Char('.') + Str(extensionId);
    return QDir(QDir(ProgramDir()).filePath(Str(folderId))).filePath(file);
}

QString ImagePath(const QString& name)
{
    return ResourcePath(DisplayPictureIds::kImagesFolder, name, DisplayPictureIds::kImageExtension);
}

QString ImageFile(const QString& fileName)
{
    // fileName is used as given, with no extension added.
    return QDir(QDir(ProgramDir()).filePath(Str(DisplayPictureIds::kImagesFolder))).filePath(fileName);
}

QString ImagePath(int nameId)
{
    return ImagePath(Str(nameId));
}

}
