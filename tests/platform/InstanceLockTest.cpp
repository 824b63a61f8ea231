/*
 * Tests the file lock that lets only one process hold a given lock file. A forked child takes a
 * whole-file fcntl write lock and keeps it until the test writes to a release pipe, so the checks
 * run against a real second process. InstanceLock must refuse without an error while the child
 * holds the lock, report the child's pid both directly and through Holders, and succeed once the
 * child is reaped. A lock file that cannot be created is an error with no holder. FieldInstance
 * lock paths ignore the order of the addresses.
 */
#include "platform/FieldInstance.h"
#include "platform/InstanceLock.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Another process that holds a lock on the file until told to end; only
// system calls in the child.
class LockHolder {
public:
    // The constructor returns only after the child has reported over the ready pipe, so locked()
    // is settled before any test step. If either pipe fails, no child is forked and m_pid stays
    // -1.
    explicit LockHolder(const QString& path)
    {
        const QByteArray name = QFile::encodeName(path);
        int ready[2];
        if (::pipe(ready) != 0 || ::pipe(m_release) != 0)
            return;
        m_pid = ::fork();
        // fcntl record locks belong to the process, so this child's lock refuses the parent's
        // F_SETLK on the same file. A zeroed l_len from SEEK_SET covers the whole file. The child
        // then blocks on the release pipe, and _exit ends it without running the test framework's
        // teardown.
        if (m_pid == 0) {
            const int fd = ::open(name.constData(), O_RDWR | O_CREAT, 0600);
            struct flock lock{};
            lock.l_type = F_WRLCK;
            lock.l_whence = SEEK_SET;
            char ok = fd >= 0 && ::fcntl(fd, F_SETLK, &lock) == 0 ? 1 : 0;
            [[maybe_unused]] ssize_t n = ::write(ready[1], &ok, 1);
            char byte;
            n = ::read(m_release[0], &byte, 1);
            ::_exit(0);
        }
        char ok = 0;
        // False unless exactly one byte came back as 1, so a failed open, a refused lock or a
        // child that died first all give false.
        m_locked = ::read(ready[0], &ok, 1) == 1 && ok == 1;
        ::close(ready[0]);
        ::close(ready[1]);
    }
    ~LockHolder() { release(); }
    // waitpid makes sure the child has ended, and so has dropped its lock, before release returns.
    // Setting m_pid to -1 turns the destructor's later call into a no-op.
    void release()
    {
        if (m_pid <= 0)
            return;
        const char byte = 1;
        [[maybe_unused]] const ssize_t n = ::write(m_release[1], &byte, 1);
        ::waitpid(m_pid, nullptr, 0);
        ::close(m_release[0]);
        ::close(m_release[1]);
        m_pid = -1;
    }
    pid_t pid() const { return m_pid; }
    bool locked() const { return m_locked; }

private:
    pid_t m_pid = -1;
    int m_release[2] = {-1, -1};
    bool m_locked = false;
};

TEST(InstanceLock, SecondHolderIsRefusedAndToldWhoHoldsIt)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("tervofcs-field-1-all.lock");
    LockHolder other(path);
    ASSERT_TRUE(other.locked());

    InstanceLock lock(path);
    EXPECT_FALSE(lock.tryLock());
    // Being refused because another process holds the lock is not an error, so error() stays
    // empty.
    EXPECT_TRUE(lock.error().isEmpty()) << lock.error().toStdString();
    EXPECT_EQ(lock.holderPid(), other.pid());
    EXPECT_EQ(InstanceLock::Holders(dir.path(), "tervofcs-field-*.lock"), QList<qint64>{other.pid()});
    EXPECT_TRUE(InstanceLock::Holders(dir.path(), "other-*.lock").isEmpty());

    // The holder ends (as a killed program would): the lock is free at once.
    other.release();
    EXPECT_TRUE(lock.tryLock());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // A successful tryLock leaves the holder's pid in the file, which is what holderPid and
    // Holders report to later contenders.
    EXPECT_EQ(file.readAll().trimmed(), QByteArray::number(::getpid())) << "the holder's id is in the file";
}

TEST(InstanceLock, AFileThatCannotBeMadeIsAnErrorNotAHolder)
{
    InstanceLock lock(QStringLiteral("/nonexistent-folder/x.lock"));
    EXPECT_FALSE(lock.tryLock());
    EXPECT_FALSE(lock.error().isEmpty());
    EXPECT_EQ(lock.holderPid(), 0);
}

TEST(FieldInstance, OneLockPerSetOfListenAddresses)
{
    const QString all = FieldInstance::LockPath({});
    EXPECT_TRUE(all.endsWith(QStringLiteral("-all.lock"))) << all.toStdString();
    // The same addresses in either order give one path, and different addresses give different
    // paths.
    EXPECT_EQ(FieldInstance::LockPath({"10.0.0.2", "10.0.1.2"}), FieldInstance::LockPath({"10.0.1.2", "10.0.0.2"}));
    EXPECT_NE(FieldInstance::LockPath({"10.0.0.2"}), FieldInstance::LockPath({"10.0.0.3"}));
    EXPECT_TRUE(QDir::match(FieldInstance::LockPattern(), QFileInfo(all).fileName()));
}

} // namespace
