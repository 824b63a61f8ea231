#pragma once

#include <QString>

// Paths of files whose names come from outside (a team number, a name read
// from a file or the network) and that must stay directly inside their folder.
namespace FolderFile {

// folder/name, or empty when that would not be a file directly inside the
// folder: an empty folder or name, ".", "..", a name holding a separator or a
// control character, or an existing entry (a symbolic link) that resolves
// outside the folder. Checked before anything is opened, copied or removed.
QString PathIn(const QString& folder, const QString& name);

}
