#pragma once

#include <QString>
#include <QStringList>

// A lock that one process at a time holds on a file, with the holder's
// process id written inside. The system releases it when the holder ends in
// any way, killed included, so no stale lock is ever left to clear by hand.
class InstanceLock {
public:
    explicit InstanceLock(QString path);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // Takes the lock without waiting. False when another process holds it
    // (holderPid() then names it) or the file cannot be used (error()).
    bool tryLock();
    bool isLocked() const { return m_fd >= 0; }
    // The process that holds the lock; 0 when it is not known.
    qint64 holderPid() const { return m_holderPid; }
    QString error() const { return m_error; }
    QString path() const { return m_path; }

    // The user's own folder for such files: $XDG_RUNTIME_DIR, or a folder of
    // the user's alone under /tmp.
    static QString RuntimeFolder();
    // The process ids holding a lock on any file of the folder whose name
    // matches the wildcard pattern.
    static QList<qint64> Holders(const QString& folder, const QString& pattern);

private:
    QString m_path;
    int m_fd = -1;
    qint64 m_holderPid = 0;
    QString m_error;
};
