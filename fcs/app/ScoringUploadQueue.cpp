#include "fcs/app/ScoringUploadQueue.h"

#include "platform/Text8.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <algorithm>

namespace {

constexpr qint64 kMaxHeaderBytes = 4096;

QByteArray verbOf(ScoringUploadQueue::Action action)
{
    return action == ScoringUploadQueue::Action::Upload ? QByteArrayLiteral("UPLOAD")
                                                        : QByteArrayLiteral("DELETE");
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
    return QDir(m_folder).filePath(QStringLiteral("%1").arg(number, 12, 10, QLatin1Char('0'))
                                   + QLatin1String(kSuffix));
}

void ScoringUploadQueue::load()
{
    static const QRegularExpression name(QStringLiteral("^(\\d{12})\\.upload$"));
    const QStringList files = QDir(m_folder).entryList({QStringLiteral("*") + QLatin1String(kSuffix)}, QDir::Files,
                                                 QDir::Name);
    for (const QString& file : files) {
        const QRegularExpressionMatch match = name.match(file);
        if (!match.hasMatch())
            continue;
        Entry entry;
        entry.number = match.captured(1).toULongLong();
        entry.path = QDir(m_folder).filePath(file);
        entry.retry = ScoringServerRetry(m_firstRetryMs, m_maxRetryMs);
        QFile in(entry.path);
        QByteArray header;
        if (in.open(QIODevice::ReadOnly))
            header = in.readLine(kMaxHeaderBytes);
        const qsizetype space = header.indexOf(' ');
        const QByteArray verb = header.left(space);
        if (!header.endsWith("\r\n") || space <= 0
            || (verb != verbOf(Action::Upload) && verb != verbOf(Action::Delete))) {
            m_unreadable << entry.path;
            continue;
        }
        entry.action = verb == verbOf(Action::Upload) ? Action::Upload : Action::Delete;
        entry.remoteName = Text8::decode(header.mid(space + 1, header.size() - space - 3));
        entry.payloadOffset = header.size();
        m_nextNumber = std::max(m_nextNumber, entry.number + 1);
        m_entries.push_back(std::move(entry));
    }
}

QString ScoringUploadQueue::write(const QString& path, Action action, const QString& remoteName,
                                  const QByteArray& payload, qint64& payloadOffset) const
{
    const QByteArray header = verbOf(action) + ' ' + Text8::encode(remoteName) + "\r\n";
    // Whole or not at all: a half-written entry would send half a file.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(header) != header.size()
        || file.write(payload) != payload.size() || !file.commit())
        return QStringLiteral("Unable to keep %1 for the scoring server: %2").arg(remoteName, file.errorString());
    payloadOffset = header.size();
    return QString();
}

QString ScoringUploadQueue::AddUpload(const QString& localPath, const QString& remoteName)
{
    QFile source(localPath);
    if (!source.open(QIODevice::ReadOnly))
        return QStringLiteral("Unable to read %1: %2").arg(localPath, source.errorString());
    const QByteArray bytes = source.readAll();
    if (source.error() != QFileDevice::NoError)
        return QStringLiteral("Unable to read %1: %2").arg(localPath, source.errorString());
    source.close();
    return add(Action::Upload, remoteName, bytes);
}

QString ScoringUploadQueue::AddDelete(const QString& remoteName)
{
    return add(Action::Delete, remoteName, QByteArray());
}

QString ScoringUploadQueue::add(Action action, const QString& remoteName, const QByteArray& payload)
{
    const auto waiting = std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry& e) {
        return !e.sending && e.remoteName == remoteName;
    });
    if (waiting != m_entries.end()) {
        // The newer request wins, in the older one's place in the line.
        const QString problem = write(waiting->path, action, remoteName, payload, waiting->payloadOffset);
        if (problem.isEmpty())
            waiting->action = action;
        return problem;
    }
    Entry entry;
    entry.number = m_nextNumber;
    entry.action = action;
    entry.remoteName = remoteName;
    entry.path = pathOf(entry.number);
    entry.retry = ScoringServerRetry(m_firstRetryMs, m_maxRetryMs);
    const QString problem = write(entry.path, action, remoteName, payload, entry.payloadOffset);
    if (!problem.isEmpty())
        return problem;
    ++m_nextNumber;
    m_entries.push_back(std::move(entry));
    return QString();
}

ScoringUploadQueue::Entry* ScoringUploadQueue::NextDue(qint32 now)
{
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
    QFile::remove(found->path);
    m_entries.erase(found);
}
