#include "platform/InstanceLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
QString systemMessage(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

struct flock wholeFile(short type)
{
    struct flock lock{};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;
    return lock;
}

// Asks the system who holds the lock (without taking it); the pid written in
// the file when the system cannot tell (another pid namespace).
qint64 holderOf(int fd)
{
    struct flock lock = wholeFile(F_WRLCK);
    if (::fcntl(fd, F_GETLK, &lock) != 0 || lock.l_type == F_UNLCK)
        return -1;
    return lock.l_pid > 0 ? lock.l_pid : 0;
}

qint64 readPid(int fd)
{
    char buffer[32] = {};
    const ssize_t n = ::pread(fd, buffer, sizeof buffer - 1, 0);
    if (n <= 0)
        return 0;
    bool ok = false;
    const qint64 pid = QByteArray(buffer, static_cast<qsizetype>(n)).trimmed().toLongLong(&ok);
    return ok && pid > 0 ? pid : 0;
}
}

InstanceLock::InstanceLock(QString path) : m_path(std::move(path)) {}

InstanceLock::~InstanceLock()
{
    // The file stays: removing it could let two processes hold locks on two
    // different files of the same name.
    if (m_fd >= 0)
        ::close(m_fd);
}

bool InstanceLock::tryLock()
{
    if (m_fd >= 0)
        return true;
    m_holderPid = 0;
    m_error.clear();
    const int fd = ::open(QFile::encodeName(m_path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        m_error = systemMessage(errno);
        return false;
    }
    struct flock lock = wholeFile(F_WRLCK);
    if (::fcntl(fd, F_SETLK, &lock) != 0) {
        const int error = errno;
        if (error == EAGAIN || error == EACCES) {
            const qint64 holder = holderOf(fd);
            m_holderPid = holder > 0 ? holder : readPid(fd);
        } else {
            m_error = systemMessage(error);
        }
        ::close(fd);
        return false;
    }
    const QByteArray pid = QByteArray::number(static_cast<qint64>(::getpid())) + '\n';
    if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, pid.constData(), static_cast<size_t>(pid.size()), 0) != pid.size()) {
        m_error = systemMessage(errno);
        ::close(fd);
        return false;
    }
    m_fd = fd;
    return true;
}

QString InstanceLock::RuntimeFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir())
        return runtime;
    const QString folder = QStringLiteral("/tmp/tervana-%1").arg(::getuid());
    const QByteArray name = QFile::encodeName(folder);
    ::mkdir(name.constData(), 0700);
    struct stat info{};
    // Only a folder of this user's alone: another user could otherwise hold the locks.
    if (::lstat(name.constData(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid()
        && (info.st_mode & 077) == 0)
        return folder;
    return QDir::homePath();
}

QList<qint64> InstanceLock::Holders(const QString& folder, const QString& pattern)
{
    QList<qint64> pids;
    const QStringList names = QDir(folder).entryList({pattern}, QDir::Files);
    for (const QString& name : names) {
        const int fd = ::open(QFile::encodeName(QDir(folder).filePath(name)).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        // Only asked, never taken: a program starting now is not held back.
        if (const qint64 holder = holderOf(fd); holder >= 0)
            pids << (holder > 0 ? holder : readPid(fd));
        ::close(fd);
    }
    return pids;
}
