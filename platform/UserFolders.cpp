#include "platform/UserFolders.h"

#include "platform/ResourceFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

UserFolders UserFolders::fromSystem()
{
    UserFolders folders;
    // GenericDataLocation is ~/.local/share: the counterpart of local application data.
    folders.localAppData = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    folders.documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The sound and misc folders: beside the program, or share/tervana once installed.
    folders.programDir = ResourceFolder::ForRunningProgram();
    return folders;
}
