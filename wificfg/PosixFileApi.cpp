/*
 * Forwards each FileApi call to the matching POSIX call, most of them relative to an open folder
 * descriptor, passing the name bytes through unchanged; system() returns one function-local static
 * instance that is shared by every caller that does not pass its own FileApi.
 */
#include "wificfg/PosixFileApi.h"

#include <fcntl.h>
#include <unistd.h>

FileApi& FileApi::system()
{
    static PosixFileApi posix;
    return posix;
}

int PosixFileApi::openAt(int folder, const QByteArray& name, int flags, mode_t mode)
{
    // O_CLOEXEC is added to every open, so these descriptors are closed in any program started
    // through exec.
    return ::openat(folder, name.constData(), flags | O_CLOEXEC, mode);
}

ssize_t PosixFileApi::write(int file, const char* data, size_t size)
{
    return ::write(file, data, size);
}

int PosixFileApi::fsync(int file)
{
    return ::fsync(file);
}

int PosixFileApi::close(int file)
{
    return ::close(file);
}

int PosixFileApi::makeFolderAt(int folder, const QByteArray& name, mode_t mode)
{
    return ::mkdirat(folder, name.constData(), mode);
}

int PosixFileApi::renameAt(int fromFolder, const QByteArray& from, int toFolder, const QByteArray& to)
{
    return ::renameat(fromFolder, from.constData(), toFolder, to.constData());
}

int PosixFileApi::removeAt(int folder, const QByteArray& name)
{
    return ::unlinkat(folder, name.constData(), 0);
}

int PosixFileApi::statAt(int folder, const QByteArray& name, struct stat* status)
{
    // AT_SYMLINK_NOFOLLOW makes a link describe itself (S_ISLNK) rather than its target, which is
    // what lets the writer refuse links.
    return ::fstatat(folder, name.constData(), status, AT_SYMLINK_NOFOLLOW);
}
