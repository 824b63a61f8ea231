/*
 * Runs file transfers to and from the scoring server on one worker thread. Enqueue appends to a
 * mutex-guarded deque and wakes the worker. run takes one job at a time, calls Execute outside the
 * lock and posts each outcome, with its id, to the receiver's thread. For fetches, Execute also
 * checks the data and replaces the local file. Stop clears the queue, raises the abort flag the
 * running transfer watches, and joins the thread.
 */
#include "fcs/app/ScoringServerTransfers.h"

#include "platform/PrivateFile.h"
#include "platform/UiQueue.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace {

// Text as a match list: not empty, and no bytes that text files do not hold
// (NUL and the other control characters but tab, line and page ends and ^Z).
QString textProblem(const QString& remoteName, const QByteArray& data)
{
    // An empty fetch counts as a problem, so a text-only fetch never replaces a local file with
    // nothing.
    if (data.isEmpty())
        return QStringLiteral("The file %1 on the scoring server is empty.").arg(remoteName);
    for (const char byte : data) {
        const auto c = static_cast<unsigned char>(byte);
        // Tab, LF, CR, form feed and 0x1A are allowed. Every other code below 0x20, and 0x7F,
        // makes the data non-text. Bytes of 0x80 and up pass.
        if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != 0x1A) || c == 0x7F)
            return QStringLiteral("The file %1 on the scoring server is not a text file.").arg(remoteName);
    }
    return QString();
}

// A configuration block's "Password" line: its leading token, ahead of any
// of space, tab, ":" and ",", is the key.
bool carriesPassword(const QByteArray& data)
{
    // Checks each line separately. A trailing CR is kept out of the token by the scan below.
    for (const QByteArray& line : data.split('\n')) {
        qsizetype start = 0;
        const auto separator = [](char c) { return c == ' ' || c == '\t' || c == ':' || c == ','; };
        // Leading separators are skipped. For example, "  password: x" yields the token
        // "password", which matches case-insensitively, while "Passwords" does not match.
        while (start < line.size() && separator(line[start]))
            ++start;
        qsizetype end = start;
        while (end < line.size() && !separator(line[end]) && line[end] != '\r')
            ++end;
        if (line.mid(start, end - start).compare("Password", Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Replaces the local file only once every byte is on disk; a file with the
// field password in it is its owner's alone from its first byte.
QString writeLocal(const QString& path, const QByteArray& data)
{
    // Data carrying a password goes through PrivateFile::Replace instead of QSaveFile.
    if (carriesPassword(data)) {
        const QString error = PrivateFile::Replace(path, data);
        return error.isEmpty() ? QString() : QStringLiteral("Unable to write %1: %2").arg(path, error);
    }
    // Creates the parent folder first. QSaveFile only writes into an existing directory.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    // A failed open, a short write or a failed commit leaves the old file as it was; QSaveFile
    // only replaces it on a successful commit.
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit())
        return QStringLiteral("Unable to write %1: %2").arg(path, file.errorString());
    return QString();
}

}

ScoringServerTransfers::ScoringServerTransfers(QObject* receiver, Report report)
    : m_receiver(receiver), m_report(std::move(report))
{
    // The thread starts only after every member is constructed, since it runs in the constructor
    // body.
    m_thread = std::thread([this] { run(); });
}

ScoringServerTransfers::~ScoringServerTransfers()
{
    // Stops and joins the thread so it never runs on a destroyed object.
    Stop();
}

quint64 ScoringServerTransfers::Enqueue(TransferJob job)
{
    std::lock_guard lock(m_mutex);
    // Returns 0 once stopped. Ids start at 1, so 0 never names a real job.
    if (m_stopping)
        return 0;
    const quint64 id = m_nextId++;
    m_queue.emplace_back(id, std::move(job));
    m_wake.notify_one();
    return id;
}

void ScoringServerTransfers::Stop()
{
    {
        std::lock_guard lock(m_mutex);
        // All flags are set under the lock, so the worker's wait predicate sees them together with
        // the wake-up.
        m_stopping = true;
        m_queue.clear();
        // The running Execute receives this flag and can give up its transfer.
        m_abort = true;
        m_wake.notify_one();
    }
    // After a first Stop the thread is no longer joinable, so the destructor's second call skips
    // the join.
    if (m_thread.joinable())
        m_thread.join();
    std::lock_guard lock(m_mutex);
    // The worker may have left m_busy true when it returned mid-job, so it is cleared here.
    m_busy = false;
}

size_t ScoringServerTransfers::pending() const
{
    std::lock_guard lock(m_mutex);
    // The job being executed counts as pending alongside the queued ones.
    return m_queue.size() + (m_busy ? 1 : 0);
}

void ScoringServerTransfers::run()
{
    while (true) {
        std::pair<quint64, TransferJob> next;
        {
            std::unique_lock lock(m_mutex);
            // Cleared before waiting, so pending() drops as soon as the previous job is reported.
            m_busy = false;
            m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
            // Stopping wins even if jobs remain.
            if (m_stopping)
                return;
            next = std::move(m_queue.front());
            m_queue.pop_front();
            m_busy = true;
        }
        // Runs without the lock, so Enqueue and pending() never wait for the server.
        TransferOutcome outcome = Execute(next.second, &m_abort);
        outcome.id = next.first;
        // An aborted job returns without a report. The thread ends here, not at the wait.
        if (outcome.aborted)
            return; // shutting down: nobody waits for the answer
        // Copies of the report function and the outcome travel with the call, so nothing is shared
        // with the worker afterwards.
        postToUi(m_receiver, [report = m_report, outcome] { report(outcome); });
    }
}

TransferOutcome ScoringServerTransfers::Execute(const TransferJob& job, const std::atomic<bool>* abort)
{
    TransferOutcome outcome;
    outcome.kind = job.kind;
    outcome.remoteName = job.remoteName;
    outcome.localPath = job.localPath;
    // A service is built per job from the job's own settings copy.
    const ScoringFileService service(job.settings, abort);
    FileServiceResult result;
    switch (job.kind) {
    case TransferKind::Fetch: result = service.Fetch(job.remoteName); break;
    case TransferKind::Upload: result = service.Upload(job.localPath, job.remoteName, job.offset); break;
    case TransferKind::Delete: result = service.Delete(job.remoteName); break;
    }
    outcome.ok = result.ok;
    outcome.loggedIn = result.loggedIn;
    outcome.aborted = result.aborted;
    outcome.localFailure = result.localFailure;
    outcome.loginRefused = result.loginRefused;
    outcome.error = result.error;
    // Only a successful fetch touches the local disk. Uploads and deletes report the service
    // result as it is.
    if (outcome.ok && job.kind == TransferKind::Fetch) {
        QString problem = job.textOnly ? textProblem(job.remoteName, result.data) : QString();
        if (problem.isEmpty()) {
            problem = writeLocal(job.localPath, result.data);
            // localFailure is set only for a failed write. A text problem keeps the service's
            // value.
            outcome.localFailure = !problem.isEmpty();
        }
        if (!problem.isEmpty()) {
            outcome.ok = false;
            outcome.error = problem;
        }
    }
    return outcome;
}
