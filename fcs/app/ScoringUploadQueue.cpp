/*
 * Keeps the uploads and removals still owed to the scoring server as numbered files in one folder,
 * so they survive restarts. Each file holds a "VERB size remote-name" CR LF header, then the
 * payload: the copied bytes, the local path for an in-place upload, or nothing for a delete. The
 * constructor reloads the entries oldest first and sets aside files it cannot parse. add either
 * rewrites a waiting entry for the same remote name or creates a new one, writing through a
 * temporary file. Callers take work with NextDue, find it again with Find, and drop it with
 * Remove.
 */
#include "fcs/app/ScoringUploadQueue.h"

#include "platform/Text8.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <cstdio>

namespace {

// A longer header line comes back cut short, fails the CR LF check, and the file is set aside as
// unreadable.
constexpr qint64 kMaxHeaderBytes = 4096;

bool renameOver(const QString& from, const QString& to)
{
    // Succeeds only when the C library rename reports 0.
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

using Action = ScoringUploadQueue::Action;
// The actions that load tries when matching a header's verb back to an Action.
constexpr Action kActions[] = {Action::Upload, Action::UploadInPlace, Action::Delete};

QByteArray verbOf(Action action)
{
    switch (action) {
    case Action::Upload: return QByteArrayLiteral("UPLOAD");
    // These verbs are stored in the files on disk. Renaming one makes entries left by an earlier
    // run unreadable.
    case Action::UploadInPlace: return QByteArrayLiteral("UPLOAD-FILE");
    case Action::Delete: return QByteArrayLiteral("DELETE");
    }
    return QByteArray();
}

}

ScoringUploadQueue::ScoringUploadQueue(QString folder, qint32 firstRetryMs, qint32 maxRetryMs)
    : m_folder(std::move(folder)), m_firstRetryMs(firstRetryMs), m_maxRetryMs(maxRetryMs)
{
    QDir().mkpath(m_folder);
    load();
}

QString ScoringUploadQueue::pathOf(quint64 number) const
{
    // Numbers are zero-padded to 12 digits; for example, 7 becomes "000000000007.upload". Name
    // order therefore equals number order.
    return QDir(m_folder).filePath(QStringLiteral("%1").arg(number, 12, 10, QLatin1Char('0'))
                                   + QLatin1String(kSuffix));
}

void ScoringUploadQueue::load()
{
    // Only names of exactly 12 digits plus the suffix count as entries.
    static const QRegularExpression name(QStringLiteral("^(\\d{12})\\.upload$"));
    // Halves of entries a stopped run was writing.
    for (const QString& stale : QDir(m_folder).entryList({QStringLiteral("*.new")}, QDir::Files))
        QFile::remove(QDir(m_folder).filePath(stale));
    // Sorting by name loads the entries oldest first.
    const QStringList files = QDir(m_folder).entryList({QStringLiteral("*") + QLatin1String(kSuffix)}, QDir::Files,
                                                 QDir::Name);
    for (const QString& file : files) {
        const QRegularExpressionMatch match = name.match(file);
        // Files with other names are skipped without being listed as unreadable.
        if (!match.hasMatch())
            continue;
        Entry entry;
        entry.number = match.captured(1).toULongLong();
        entry.path = QDir(m_folder).filePath(file);
        entry.retry = ScoringServerRetry(m_firstRetryMs, m_maxRetryMs);
        QFile in(entry.path);
        QByteArray header;
        // A file that cannot be opened leaves an empty header, which fails the checks below.
        if (in.open(QIODevice::ReadOnly))
            header = in.readLine(kMaxHeaderBytes);
        // Never reused, readable or not.
        m_nextNumber = std::max(m_nextNumber, entry.number + 1);
        // "VERB size remote-name" CR LF, then exactly size bytes.
        const qsizetype first = header.indexOf(' ');
        // For example, "UPLOAD 5 a.txt" CR LF is 16 bytes: the first space is at 6, the second at
        // 8, and the size is 5. The file must then be exactly 21 bytes.
        const qsizetype second = first < 0 ? -1 : header.indexOf(' ', first + 1);
        bool sized = false;
        const qint64 size = second < 0 ? -1 : header.mid(first + 1, second - first - 1).toLongLong(&sized);
        // With no space, first is -1 and left returns the whole header, which matches no verb.
        const QByteArray verb = header.left(first);
        const auto action = std::find_if(std::begin(kActions), std::end(kActions),
                                         [&](Action a) { return verbOf(a) == verb; });
        // A header without CR LF, a bad size, a length mismatch or an unknown verb sets the file
        // aside. Such files stay in the folder.
        if (!header.endsWith("\r\n") || !sized || in.size() != header.size() + size
            || action == std::end(kActions)) {
            m_unreadable << entry.path;
            continue;
        }
        entry.action = *action;
        // Skips the second space and drops the trailing CR LF, hence the 3.
        entry.remoteName = Text8::decode(header.mid(second + 1, header.size() - second - 3));
        // The read continues right after the header. Only an in-place entry needs its payload,
        // which is the local path.
        locate(entry, entry.action == Action::UploadInPlace ? in.read(size) : QByteArray(), header.size());
        m_entries.push_back(std::move(entry));
    }
}

void ScoringUploadQueue::locate(Entry& entry, const QByteArray& payload, qint64 payloadOffset)
{
    if (entry.action == Action::UploadInPlace) {
        // Reverses the encodeName that AddFinishedUpload stored. The named file is sent from its
        // start.
        entry.sendPath = QFile::decodeName(payload);
        entry.sendOffset = 0;
    } else {
        entry.sendPath = entry.path;
        // Copied bytes follow the header, so sending starts at the header's length.
        entry.sendOffset = payloadOffset;
    }
}

QString ScoringUploadQueue::write(Entry& entry, Action action, const QByteArray& payload) const
{
    const QString& path = entry.path;
    const QString& remoteName = entry.remoteName;
    const QByteArray header =
        verbOf(action) + ' ' + QByteArray::number(payload.size()) + ' ' + Text8::encode(remoteName) + "\r\n";
    // Written beside and renamed into place, so a reader never sees half an
    // entry. Not forced to the disk: that would hold the UI thread for tens
    // of milliseconds per megabyte; an entry cut short by a power failure
    // fails its size check when loaded and is set aside.
    const QString temporary = path + QStringLiteral(".new");
    QFile file(temporary);
    const bool written = file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(header) == header.size()
                         && file.write(payload) == payload.size() && file.flush();
    // The error text is taken before close, which could change it.
    const QString problem = file.errorString();
    file.close();
    // On failure the entry keeps its previous action and file, so a replacement that fails leaves
    // the older request queued.
    if (!written || !renameOver(temporary, path)) {
        QFile::remove(temporary);
        return QStringLiteral("Unable to keep %1 for the scoring server: %2").arg(remoteName, problem);
    }
    // The entry's action and send location change only once the new file is in place.
    entry.action = action;
    locate(entry, payload, header.size());
    return QString();
}

QString ScoringUploadQueue::AddUpload(const QString& localPath, const QString& remoteName)
{
    QFile source(localPath);
    if (!source.open(QIODevice::ReadOnly))
        return QStringLiteral("Unable to read %1: %2").arg(localPath, source.errorString());
    // The whole file is copied now, so later changes to it do not alter what is sent.
    const QByteArray bytes = source.readAll();
    if (source.error() != QFileDevice::NoError)
        return QStringLiteral("Unable to read %1: %2").arg(localPath, source.errorString());
    source.close();
    return add(Action::Upload, remoteName, bytes);
}

QString ScoringUploadQueue::AddFinishedUpload(const QString& localPath, const QString& remoteName)
{
    // Only readability is checked here. The bytes are read at each attempt from the path stored as
    // the payload.
    if (!QFileInfo(localPath).isReadable())
        return QStringLiteral("Unable to read %1").arg(localPath);
    return add(Action::UploadInPlace, remoteName, QFile::encodeName(localPath));
}

QString ScoringUploadQueue::AddDelete(const QString& remoteName)
{
    return add(Action::Delete, remoteName, QByteArray());
}

QString ScoringUploadQueue::add(Action action, const QString& remoteName, const QByteArray& payload)
{
    // An entry already being sent is not replaced. A new request for its name queues a separate
    // entry behind it.
    const auto waiting = std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry& e) {
        return !e.sending && e.remoteName == remoteName;
    });
    if (waiting != m_entries.end()) {
        // The newer request wins, in the older one's place in the line.
        return write(*waiting, action, payload);
    }
    Entry entry;
    entry.number = m_nextNumber;
    entry.action = action;
    entry.remoteName = remoteName;
    entry.path = pathOf(entry.number);
    entry.retry = ScoringServerRetry(m_firstRetryMs, m_maxRetryMs);
    // The number is consumed only after a successful write, so a failure leaves no gap.
    const QString problem = write(entry, action, payload);
    if (!problem.isEmpty())
        return problem;
    ++m_nextNumber;
    m_entries.push_back(std::move(entry));
    return QString();
}

ScoringUploadQueue::Entry* ScoringUploadQueue::NextDue(qint32 now)
{
    // Entries stay in number order, since new ones are appended and replacements keep their place.
    // The first due one is therefore the oldest.
    for (Entry& entry : m_entries)
        if (!entry.sending && entry.retry.ready(now))
            return &entry;
    return nullptr;
}

ScoringUploadQueue::Entry* ScoringUploadQueue::Find(quint64 number)
{
    for (Entry& entry : m_entries)
        if (entry.number == number)
            return &entry;
    return nullptr;
}

const ScoringUploadQueue::Entry* ScoringUploadQueue::FindByName(const QString& remoteName) const
{
    for (const Entry& entry : m_entries)
        if (entry.remoteName == remoteName)
            return &entry;
    return nullptr;
}

void ScoringUploadQueue::Remove(quint64 number)
{
    const auto found = std::find_if(m_entries.begin(), m_entries.end(),
                                    [number](const Entry& e) { return e.number == number; });
    if (found == m_entries.end())
        return;
    // Only the entry's own file is removed. The file an in-place upload names stays where it is.
    QFile::remove(found->path);
    m_entries.erase(found);
}
