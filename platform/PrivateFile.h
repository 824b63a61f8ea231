#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

// Files that hold a password: written as a new file of mode 0600 (whatever
// the umask) beside the old one, which it then replaces whole. Nobody else
// can read the bytes at any moment, and a crash leaves the old file intact.
namespace PrivateFile {

// Empty on success, otherwise the system's reason. beforeReplace (tests)
// gets the new file's path once every byte is on disk.
QString Replace(const QString& path, const QByteArray& bytes,
                const std::function<void(const QString&)>& beforeReplace = {});

}
