/*
 * Writes the bytes into a temporary file made by mkostemp in the target's own folder, flushes it
 * to disk with fsync, then renames it over the path. On any failure the temporary file is removed
 * and the strerror text is returned.
 */
#include "platform/PrivateFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace PrivateFile {

QString Replace(const QString& path, const QByteArray& bytes,
                const std::function<void(const QString&)>& beforeReplace)
{
    const auto systemMessage = [](int error) { return QString::fromLocal8Bit(std::strerror(error)); };
    // Any missing folders on the way are made first.
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return QStringLiteral("its folder cannot be made");
    // mkstemp makes the file 0600 whatever the umask.
    QByteArray temporary = QFile::encodeName(path) + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return systemMessage(errno);
    const auto fail = [&](int error) {
        ::close(fd);
        ::unlink(temporary.constData());
        return systemMessage(error);
    };
    qsizetype done = 0;
    // Keeps writing after a partial write and retries after EINTR.
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return fail(errno);
        done += n;
    }
    // fsync comes before the rename, so the name never points at a file whose bytes are not yet on
    // disk.
    if (::fchmod(fd, S_IRUSR | S_IWUSR) != 0 || ::fsync(fd) != 0)
        return fail(errno);
    ::close(fd);
    if (beforeReplace)
        beforeReplace(QFile::decodeName(temporary));
    // The temporary file sits in the same folder, so rename replaces the old file in one step. If
    // it fails, the old file is left as it was.
    if (::rename(temporary.constData(), QFile::encodeName(path).constData()) != 0) {
        const int error = errno;
        ::unlink(temporary.constData());
        return systemMessage(error);
    }
    return QString();
}

}
