/*
 * Puts the settings bytes into the role's folder on a drive without ever losing the old file. It
 * writes a temporary file, syncs and closes it, renames it over the settings file, and then syncs
 * the folder, and also the drive's top when the folder was new. Every step goes through FileApi on
 * folder descriptors and refuses links below the drive's top. On any failure the message is kept
 * for failure() and write returns false; readBack then lets the caller reread the file from the
 * drive.
 */
#include "wificfg/SettingsFileWriter.h"

#include "wificfg/DriveFiles.h"
#include "wificfg/FileApi.h"
#include "wificfg/WifiText.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Where a file left from an interrupted write would be; replaced each time.
const QByteArray TemporaryName = "WSETTING.TMP";
// readBack reads at most one byte past this, so a result longer than the limit means the file is
// larger.
constexpr qint64 MaxSettingsFileBytes = 64 * 1024;

// Groups the common errno values into a few plain causes; any other value gets the system's own
// text.
QString causeOf(int error)
{
    using namespace WifiText;
    switch (error) {
    case EROFS: return text(CauseReadOnly);
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return text(CauseFull);
    case EIO:
    case ENODEV:
    case ENXIO:
    case ESTALE: return text(CauseGone);
    case EACCES:
    case EPERM: return text(CauseNoAccess);
    default: return QString::fromLocal8Bit(std::strerror(error));
    }
}

// The entry of folder whose name equals name without regard to case,
// preferring the exact spelling; empty when there is none.
QString entryNamed(const QString& folder, const QString& name)
{
    // Hidden and system entries are listed too, so an existing file of any kind is found.
    const QStringList entries =
        QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    if (entries.contains(name))
        return name;
    QStringList matches;
    for (const QString& entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            matches << entry;
    }
    // With no exact spelling, the sorted first match is used: "WSETTING.txt" comes before
    // "wsetting.txt", because uppercase letters sort first.
    matches.sort();
    return matches.isEmpty() ? QString() : matches.first();
}

QString joined(const QString& folder, const QString& name)
{
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

// Closes a folder on every way out.
class OpenFolder {
public:
    // A negative descriptor, from a failed open, is never closed.
    OpenFolder(FileApi& files, int descriptor) : m_files(files), m_descriptor(descriptor) {}
    ~OpenFolder()
    {
        if (m_descriptor >= 0)
            m_files.close(m_descriptor);
    }
    OpenFolder(const OpenFolder&) = delete;
    OpenFolder& operator=(const OpenFolder&) = delete;
    int descriptor() const { return m_descriptor; }

private:
    FileApi& m_files;
    int m_descriptor;
};

}

SettingsFileWriter::SettingsFileWriter(FileApi& files) : m_files(files)
{
}

bool SettingsFileWriter::fail(int id, const QString& folder, int error)
{
    using namespace WifiText;
    // The folder message is wrapped together with the cause.
    m_failure = format(WithCause, {format(id, {folder}), causeOf(error)});
    return false;
}

bool SettingsFileWriter::refuseLink(const QString& path)
{
    m_failure = WifiText::format(WifiText::LinkRefused, {path});
    return false;
}

bool SettingsFileWriter::write(const QString& root, SettingsRole role, const QByteArray& bytes)
{
    using namespace WifiText;
    // Cleared so that failure() only describes this call.
    m_failure.clear();
    const QString folderName = entryNamed(root, SettingsFolderName(role));
    // An existing folder's spelling is reused; otherwise the role's name is created.
    const QString folderPath = joined(root, folderName.isEmpty() ? SettingsFolderName(role) : folderName);

    // The top of the drive may be reached through a link (a mount point
    // named by one); nothing below it is.
    const OpenFolder top(m_files, m_files.openAt(AT_FDCWD, QFile::encodeName(root), O_RDONLY | O_DIRECTORY));
    if (top.descriptor() < 0)
        return fail(UnableToOpenSettingsFile, folderPath, errno);

    bool created = false;
    // Only the last component, which is the name relative to top.
    const QByteArray folderBytes = QFile::encodeName(QDir(folderPath).dirName());
    struct stat status {};
    if (m_files.statAt(top.descriptor(), folderBytes, &status) == 0) {
        // statAt does not follow links, so a link shows as one and is refused; any other
        // non-folder is reported as ENOTDIR.
        if (S_ISLNK(status.st_mode))
            return refuseLink(folderPath);
        if (!S_ISDIR(status.st_mode))
            return fail(UnableToOpenSettingsFile, folderPath, ENOTDIR);
    } else if (errno != ENOENT) {
        return fail(UnableToOpenSettingsFile, folderPath, errno);
    } else if (m_files.makeFolderAt(top.descriptor(), folderBytes, 0777) == 0) {
        created = true;
    } else if (errno != EEXIST) {
        return fail(UnableToOpenSettingsFile, folderPath, errno);
    }
    const OpenFolder folder(m_files,
                            m_files.openAt(top.descriptor(), folderBytes, O_RDONLY | O_DIRECTORY | O_NOFOLLOW));
    if (folder.descriptor() < 0)
        return errno == ELOOP ? refuseLink(folderPath) : fail(UnableToOpenSettingsFile, folderPath, errno);

    const QString fileName = entryNamed(folderPath, DriveFiles::SettingsFileName);
    const QByteArray target = QFile::encodeName(fileName.isEmpty() ? DriveFiles::SettingsFileName : fileName);
    // A missing target is fine; an existing one must be a regular file.
    if (m_files.statAt(folder.descriptor(), target, &status) == 0) {
        if (S_ISLNK(status.st_mode))
            return refuseLink(joined(folderPath, QFile::decodeName(target)));
        if (!S_ISREG(status.st_mode))
            return fail(UnableToOpenSettingsFile, folderPath, S_ISDIR(status.st_mode) ? EISDIR : EINVAL);
    }

    // A temporary file left by an interrupted write is removed first, so that the O_EXCL open
    // below can create a new one.
    if (m_files.statAt(folder.descriptor(), TemporaryName, &status) == 0)
        m_files.removeAt(folder.descriptor(), TemporaryName);
    const int file = m_files.openAt(folder.descriptor(), TemporaryName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0666);
    if (file < 0)
        return fail(UnableToOpenSettingsFile, folderPath, errno);
    // Closes and removes the temporary file, so the old settings file stays as it was.
    auto abandon = [&](int error) {
        m_files.close(file);
        m_files.removeAt(folder.descriptor(), TemporaryName);
        return fail(UnableToWriteSettingsFile, folderPath, error);
    };
    // Partial writes continue from done, and EINTR is retried; a write of zero bytes is taken as
    // ENOSPC so the loop cannot spin.
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t wrote = m_files.write(file, bytes.constData() + done, size_t(bytes.size() - done));
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return abandon(wrote < 0 ? errno : ENOSPC);
        done += wrote;
    }
    // A write-back error shows only here: the bytes are not on the drive.
    if (m_files.fsync(file) != 0)
        return abandon(errno);
    if (m_files.close(file) != 0) {
        // errno is saved before removeAt can change it.
        const int error = errno;
        m_files.removeAt(folder.descriptor(), TemporaryName);
        return fail(UnableToWriteSettingsFile, folderPath, error);
    }
    // The old settings file is replaced only here, in one rename within the folder.
    if (m_files.renameAt(folder.descriptor(), TemporaryName, folder.descriptor(), target) != 0) {
        const int error = errno;
        m_files.removeAt(folder.descriptor(), TemporaryName);
        return fail(UnableToWriteSettingsFile, folderPath, error);
    }
    // The new name, and a new folder, are on the drive only once their
    // folders are.
    if (m_files.fsync(folder.descriptor()) != 0)
        return fail(UnableToWriteSettingsFile, folderPath, errno);
    // The drive's top only gained an entry if this call made the folder.
    if (created && m_files.fsync(top.descriptor()) != 0)
        return fail(UnableToWriteSettingsFile, folderPath, errno);
    return true;
}

std::optional<QByteArray> SettingsFileWriter::readBack(const QString& root, SettingsRole role)
{
    const QString path = DriveFiles::findSettingsFile(root, role);
    if (path.isEmpty())
        return std::nullopt;
    // The path is opened directly and without following a link.
    const int file = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (file < 0)
        return std::nullopt;
    // The file is synced, so its cached pages are clean and may be dropped:
    // the read then comes from the drive itself.
    ::posix_fadvise(file, 0, 0, POSIX_FADV_DONTNEED);
    // Filled until full or end of file, then cut to what was read.
    QByteArray bytes(MaxSettingsFileBytes + 1, Qt::Uninitialized);
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t got = ::read(file, bytes.data() + done, size_t(bytes.size() - done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            ::close(file);
            return std::nullopt;
        }
        if (got == 0)
            break;
        done += got;
    }
    ::close(file);
    bytes.truncate(done);
    return bytes;
}
