#pragma once

#include "fcs/app/ScoringServerRetry.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <vector>

// What the scoring server is still owed: uploads and removals, kept on disk so
// that neither a server that is away nor a restart of the program loses one.
// Each entry is one file in the queue's folder, named by its number: a header
// line with the action and the remote name, then the bytes to send, copied
// when the upload was asked for: the program's own file is never held open
// while the server is away, and what goes up is what was there when asked. A
// file that is finished for good (a closed per-match debug log) is not copied:
// its entry names it, and each attempt opens it afresh.
//
// Entries go oldest first. One whose transfer failed waits out its own
// back-off while the later ones pass it. A new request for a remote name that
// is still waiting takes that entry's place instead of queueing a second copy.
class ScoringUploadQueue {
public:
    enum class Action { Upload, UploadInPlace, Delete };
    struct Entry {
        quint64 number = 0;
        Action action = Action::Upload;
        QString remoteName;
        QString path;          // the entry's file
        QString sendPath;      // the file whose bytes go up, from sendOffset on
        qint64 sendOffset = 0;
        bool sending = false;
        ScoringServerRetry retry;
    };

    // Loads the entries a previous run left in the folder (created when missing).
    ScoringUploadQueue(QString folder, qint32 firstRetryMs, qint32 maxRetryMs);

    // Copies the local file as an upload to remoteName. Empty on success,
    // otherwise why nothing was queued.
    QString AddUpload(const QString& localPath, const QString& remoteName);
    // A file nobody writes again: sent from where it lies.
    QString AddFinishedUpload(const QString& localPath, const QString& remoteName);
    QString AddDelete(const QString& remoteName);

    // The oldest entry not being sent whose back-off has run out; none when
    // nothing is due.
    Entry* NextDue(qint32 now);
    Entry* Find(quint64 number);
    // The oldest entry for a remote name, sending or not.
    const Entry* FindByName(const QString& remoteName) const;
    // Done with an entry: sent, or never sendable. Its file goes.
    void Remove(quint64 number);

    size_t size() const { return m_entries.size(); }
    bool empty() const { return m_entries.empty(); }
    const std::vector<Entry>& entries() const { return m_entries; }
    const QString& folder() const { return m_folder; }
    // Files in the folder that were not entries this program can read.
    const QStringList& unreadable() const { return m_unreadable; }

    static constexpr const char* kSuffix = ".upload";

private:
    void load();
    QString add(Action action, const QString& remoteName, const QByteArray& payload);
    QString write(Entry& entry, Action action, const QByteArray& payload) const;
    // Where an entry's bytes to send are, from its action and payload.
    static void locate(Entry& entry, const QByteArray& payload, qint64 payloadOffset);
    QString pathOf(quint64 number) const;

    QString m_folder;
    qint32 m_firstRetryMs;
    qint32 m_maxRetryMs;
    std::vector<Entry> m_entries;
    quint64 m_nextNumber = 1;
    QStringList m_unreadable;
};
