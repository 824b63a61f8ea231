/*
 * Keeps a per-user INI file in memory: the constructor loads and parses it, reads and writes work
 * on m_current, and sync re-reads the file, merges this run's changes over it and writes the
 * result through PrivateFile::Replace. m_loaded holds the file as last read or written, so merged
 * can tell this run's changes from another program's. m_defaults marks keys that writeDefault only
 * filled in. A problem found at load blocks every later write, and the destructor syncs whatever
 * is still dirty.
 */
#include "platform/QtSettingsStore.h"

#include "platform/PrivateFile.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Mode 0600: the owner may read and write, group and others get nothing.
constexpr mode_t kOwnerOnly = S_IRUSR | S_IWUSR;

QString systemMessage(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// Reads the whole file; false with the system's reason when it cannot.
bool readWhole(const QString& path, QByteArray& bytes, QString& reason)
{
    const QByteArray name = QFile::encodeName(path);
    // O_CLOEXEC keeps the descriptor out of any program this process starts by exec.
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        reason = systemMessage(errno);
        return false;
    }
    char buffer[65536];
    // Reads in 64 KiB pieces until read returns 0 at end of file; an EINTR retries the same read.
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            reason = systemMessage(errno);
            ::close(fd);
            return false;
        }
        // Appends only the n bytes this read returned, so a short read of 100 bytes adds 100.
        bytes.append(buffer, n);
    }
    ::close(fd);
    return true;
}
}

QString QtSettingsStore::DefaultPath()
{
    // With GenericConfigLocation at ~/.config, as it usually is, this gives
    // ~/.config/VANTO/tervofcs.ini.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QLatin1Char('/')
           + QString::fromLatin1(kOrganisation) + QLatin1Char('/') + QString::fromLatin1(kApplication)
           + QStringLiteral(".ini");
}

QtSettingsStore::QtSettingsStore() : QtSettingsStore(DefaultPath()) {}

QtSettingsStore::QtSettingsStore(const QString& iniPath) : m_path(iniPath)
{
    // Loading runs inside the constructor, so problem() and loadNotice() are final once
    // construction returns.
    load();
}

QtSettingsStore::~QtSettingsStore()
{
    // A failed write here leaves only m_writeError set.
    if (m_dirty)
        sync();
}

void QtSettingsStore::load()
{
    // Setting m_problem makes sync refuse to write for the rest of the run; m_loaded and m_current
    // stay empty, so reads give the callers' defaults.
    const auto unusable = [this](const QString& reason) {
        m_problem = QStringLiteral("The preferences file %1 cannot be read: %2.").arg(m_path, reason);
    };
    struct stat info{};
    // ENOENT is a first run and no problem; any other stat error marks the file unusable.
    if (::stat(QFile::encodeName(m_path).constData(), &info) != 0) {
        if (errno != ENOENT)
            unusable(systemMessage(errno));
        return; // a first run: nothing to read yet
    }
    // A folder passes stat, so it is refused here with its own reason.
    if (S_ISDIR(info.st_mode)) {
        unusable(QStringLiteral("it is a folder, not a file"));
        return;
    }
    QByteArray bytes;
    QString reason;
    if (!readWhole(m_path, bytes, reason)) {
        unusable(reason);
        return;
    }
    IniText::Parsed parsed = IniText::parse(bytes);
    // A file that does not parse is kept as it is, rather than being replaced later by this run's
    // values alone.
    if (!parsed.error.isEmpty()) {
        unusable(parsed.error);
        return;
    }
    m_loaded = parsed.text;
    m_current = parsed.text;

    // A file written by hand or by an older program may be open to others.
    if ((info.st_mode & 077) != 0) {
        // Mode 0644 formats in base 8 as "644" and is shown as 0644 after the literal 0.
        const QString mode = QString::number(info.st_mode & 0777, 8);
        if (::chmod(QFile::encodeName(m_path).constData(), kOwnerOnly) == 0)
            m_loadNotice = QStringLiteral("Preferences file %1 could be read by others (mode 0%2); "
                                          "now its owner's alone (0600)")
                               .arg(m_path, mode);
        else
            m_loadNotice = QStringLiteral("Preferences file %1 can be read by others (mode 0%2) and "
                                          "could not be changed: %3")
                               .arg(m_path, mode, systemMessage(errno));
    }
}

int QtSettingsStore::readInt(const QString& section, const QString& key, int defaultValue) const
{
    const QString text = m_current.value(section, key).trimmed();
    if (text.isEmpty())
        return defaultValue;
    bool ok = false;
    // A "0x" prefix in either case means hex, else decimal; "0xFFFFFFFF" parses to 4294967295,
    // whose low 32 bits give -1.
    const qlonglong number = text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)
                                 ? text.mid(2).toLongLong(&ok, 16)
                                 : text.toLongLong(&ok, 10);
    // Registry numbers are 32 bits: keep the low 32 bits as the store would.
    return ok ? static_cast<int>(static_cast<quint32>(number)) : defaultValue;
}

QString QtSettingsStore::readString(const QString& section, const QString& key,
                                    const QString& defaultValue) const
{
    const QString value = m_current.value(section, key);
    // Only a null value falls back to the default; an empty but non-null value is returned as it
    // is.
    return value.isNull() ? defaultValue : value;
}

bool QtSettingsStore::contains(const QString& section, const QString& key) const
{
    return m_current.contains(section, key);
}

void QtSettingsStore::writeInt(const QString& section, const QString& key, int value)
{
    writeString(section, key, QString::number(value));
}

void QtSettingsStore::writeString(const QString& section, const QString& key, const QString& value)
{
    m_current.setValue(section, key, value);
    // An explicit write drops any default mark, so merged puts this value over the file's even
    // when the file gained one meanwhile.
    m_defaults.remove(section + QLatin1Char('/') + key);
    m_dirty = true;
}

void QtSettingsStore::writeDefault(const QString& section, const QString& key, const QString& value)
{
    // A key already present, from the file or an earlier write, is left alone and not marked as a
    // default.
    if (m_current.contains(section, key))
        return;
    m_current.setValue(section, key, value);
    m_defaults.insert(section + QLatin1Char('/') + key);
    m_dirty = true;
}

IniText QtSettingsStore::merged(const IniText& onDisk) const
{
    // Starts from the file as it is now, so keys this run never touched, including ones another
    // program added, survive.
    IniText out = onDisk;
    for (const IniText::Section& section : m_current.sections())
        for (const IniText::Entry& entry : section.entries) {
            const QString before = m_loaded.value(section.name, entry.name);
            // Unchanged here but changed in the file: the other program's value stays.
            if (!before.isNull() && before == entry.value && onDisk.contains(section.name, entry.name))
                continue;
            // A default filled in here, but the file got a value meanwhile: that one stays.
            if (m_defaults.contains(section.name + QLatin1Char('/') + entry.name)
                && onDisk.contains(section.name, entry.name))
                continue;
            // Values changed here, and keys the file lacks, go over the file's.
            out.setValue(section.name, entry.name, entry.value);
        }
    return out;
}

void QtSettingsStore::sync()
{
    if (!m_dirty)
        return;
    // m_dirty stays true, so the destructor asks again and gets the same refusal.
    if (!m_problem.isEmpty()) {
        m_writeError = QStringLiteral("%1 was not written: it could not be read at start").arg(m_path);
        return;
    }
    // When the file has vanished meanwhile, the last known content is the base, so the file is
    // written anew with it.
    IniText onDisk = m_loaded;
    if (QFileInfo::exists(m_path)) {
        QByteArray bytes;
        QString reason;
        // A file that can no longer be read or parsed is left alone; m_dirty stays true, so a
        // later sync tries again.
        if (!readWhole(m_path, bytes, reason)) {
            m_writeError = QStringLiteral("%1 was not written: it can no longer be read (%2)").arg(m_path, reason);
            return;
        }
        IniText::Parsed parsed = IniText::parse(bytes);
        if (!parsed.error.isEmpty()) {
            m_writeError = QStringLiteral("%1 was not written: it was changed into something that cannot be "
                                          "read (%2)")
                               .arg(m_path, parsed.error);
            return;
        }
        onDisk = parsed.text;
    }
    const IniText next = merged(onDisk);
    // On failure writeFile has set m_writeError, and the store stays dirty.
    if (!writeFile(next.serialize()))
        return;
    m_writeError.clear();
    // The merged text becomes both baseline and view, so values another program wrote become
    // visible to reads.
    m_loaded = next;
    m_current = next;
    m_defaults.clear();
    m_dirty = false;
}

bool QtSettingsStore::writeFile(const QByteArray& bytes)
{
    // A new file of the owner's alone: the password is never readable by
    // others, not even for a moment.
    const QString error = PrivateFile::Replace(m_path, bytes, m_beforeReplace);
    // An empty reason from PrivateFile::Replace means the file was written.
    if (error.isEmpty())
        return true;
    m_writeError = QStringLiteral("%1 was not written: %2").arg(m_path, error);
    return false;
}
