/*
 * Appends one row per position to a CSV log and an HTML log, and copies and opens the report page
 * that presents the HTML log. WriteMatchLogRow queues rows, pump and takeNext hand them to submit
 * one at a time, and submit runs appendRow either inline or on the writer's thread. onAttempt then
 * acts on the outcome on the caller's thread: it asks Retry, offers to rename an old HTML log,
 * reports a refusing folder once, or holds the row. finish ends each row and calls pump again.
 * Held rows stay in order at the front of m_held until RetryHeldRows, a later row or FlushHeldRows
 * gets them written or into the debug log.
 */
#include "fcs/app/MatchLog.h"

#include "fcs/app/DataFolders.h"
#include "fcs/app/LogSink.h"
#include "fcs/app/MatchLogWriter.h"
#include "fcs/resources/StringTable.h"
#include "platform/Clock.h"
#include "platform/DesktopOpener.h"
#include "platform/Prompt.h"
#include "platform/Text8.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QStringList>
#include <QUrl>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr int kMatchLogFolder = 265;
constexpr int kMatchLogName = 267;
constexpr int kCsv = 266;
constexpr int kHtml = 453;
constexpr int kReportName = 456;
constexpr int kMiscFolder = 457;
constexpr int kCsvInUse = 259;
constexpr int kCsvUnrecoverable = 270;
constexpr int kHtmlInUse = 454;
constexpr int kHtmlUnrecoverable = 455;
constexpr int kSendFail = 258;
constexpr int kRenameOld = 465;
constexpr int kFolderRefuses = 5003;
// Least time between two held-row retries started by RetryHeldRows.
constexpr qint32 kHeldRetryMs = 5000;
// At exit, how long the writer is given to finish what it has.
constexpr int kFlushWaitMs = 3000;

// std::filesystem takes the path in the local 8-bit encoding that QFile would use.
std::filesystem::path fsPath(const QString& path)
{
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

// The old-format HTML log moves aside to "<name>_old", replacing an older one
// there; 0, or the cause it could not.
int renameOldHtml(const QString& path)
{
    // A missing "_old" file makes remove fail, but rename reuses and resets error, so only the
    // rename's outcome is returned.
    const QString oldPath = path + QStringLiteral("_old");
    std::error_code error;
    std::filesystem::remove(fsPath(oldPath), error);
    std::filesystem::rename(fsPath(path), fsPath(oldPath), error);
    return error ? error.value() : 0;
}
}


// The defaults are the real lock-taking opener and the desktop's URL opener; setFileOpener and
// setUrlOpener replace them.
MatchLog::MatchLog(const Clock& clock, const DataFolders& folders, LogSink& log, Prompt& prompt)
    : m_clock(clock),
      m_folders(folders),
      m_log(log),
      m_prompt(prompt),
      m_openFile(&MatchLog::OpenLogFile),
      m_openUrl([](const QUrl& url, std::function<void(const QString& why)> failed) {
          DesktopOpener::Open(url, std::move(failed));
      })
{
}

// Defined here because the header only forward-declares MatchLogWriter, which unique_ptr needs
// complete to delete.
MatchLog::~MatchLog() = default;

QString MatchLog::csvPath() const
{
    // appendRow builds the same two paths itself from the folders it is given, so the two must
    // stay alike.
    return m_folders.DataPath(kMatchLogFolder, Str(kMatchLogName), kCsv);
}

QString MatchLog::htmlPath() const
{
    return m_folders.DataPath(kMatchLogFolder, Str(kMatchLogName), kHtml);
}

QString MatchLog::reportTemplatePath() const
{
    return m_folders.DataPath(kMiscFolder, Str(kReportName), kHtml);
}

QString MatchLog::reportPath() const
{
    return m_folders.DataPath(kMatchLogFolder, Str(kReportName), kHtml);
}

bool MatchLog::IsInUseCause(int cause)
{
    // EAGAIN also stands for a lock held elsewhere, as OpenLogFile reports it; for EACCES and
    // EPERM, FolderRefusal is consulted first, so they count as in use only when the folder is not
    // to blame.
    return cause == EACCES || cause == EPERM || cause == EROFS || cause == EAGAIN
           || cause == EWOULDBLOCK;
}

std::unique_ptr<QFile> MatchLog::OpenLogFile(const QString& path, OpenMode mode, int& cause)
{
    const QByteArray native = QFile::encodeName(path);
    // O_CREAT applies to reads too, so reading a missing log creates it empty, and a read of its
    // head then finds no old format.
    const int flags = (mode == OpenMode::Append ? O_WRONLY | O_APPEND : O_RDONLY) | O_CREAT | O_CLOEXEC;
    const int fd = ::open(native.constData(), flags, 0666);
    if (fd < 0) {
        cause = errno;
        return nullptr;
    }
    if (mode == OpenMode::Append) {
        // Our own lock keeps two writers apart; a spreadsheet or editor that
        // holds a record lock on the file is in use just the same.
        struct flock probe{};
        // With l_start and l_len zero, the probe covers the whole file; F_GETLK leaves l_type at
        // F_UNLCK only when no other process holds a conflicting record lock.
        probe.l_type = F_WRLCK;
        probe.l_whence = SEEK_SET;
        int failure = 0;
        // flock fails with EWOULDBLOCK while another descriptor holds the lock; it is released
        // when the descriptor closes, which QFile does through AutoCloseHandle.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
            failure = errno;
        else if (::fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK)
            failure = EAGAIN;
        if (failure != 0) {
            ::close(fd);
            cause = failure;
            return nullptr;
        }
    }
    auto file = std::make_unique<QFile>();
    const QIODevice::OpenMode qtMode =
        mode == OpenMode::Append ? QIODevice::WriteOnly | QIODevice::Append : QIODevice::ReadOnly;
    if (!file->open(fd, qtMode, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        // EIO is not an in-use cause, so a file that Qt will not wrap is reported as
        // unrecoverable.
        cause = EIO;
        return nullptr;
    }
    return file;
}

int MatchLog::FolderRefusal(const QString& path, int cause)
{
    const QString folder = QFileInfo(path).absolutePath();
    const QByteArray native = QFile::encodeName(folder);
    // Example: ENOENT with no folder leads to mkdir. Success or EEXIST means the folder is now
    // fine, so 0 is returned and the cause is judged as usual. Any other mkdir errno, such as
    // EACCES, is the refusal.
    if (cause == ENOENT && !QFileInfo::exists(folder)) {
        // The folder could not be made; making it again tells why.
        if (::mkdir(native.constData(), 0777) == 0 || errno == EEXIST)
            return 0;
        return errno;
    }
    if (cause == EROFS)
        return cause;
    if (cause != EACCES && cause != EPERM)
        return 0;
    // A file that exists in a folder that can be written is held by someone: in use.
    if (QFileInfo::exists(path) && ::access(native.constData(), W_OK) == 0)
        return 0;
    return cause;
}

std::unique_ptr<QFile> MatchLog::openWithRetry(const QString& path, OpenMode mode, int inUseText,
                                               int unrecoverableText)
{
    // Interactive, on the caller's thread, for CheckHtmlLog: it loops only while the operator
    // answers Retry to an in-use cause.
    for (;;) {
        int cause = 0;
        std::unique_ptr<QFile> file = m_openFile(path, mode, cause);
        if (file)
            return file;
        const QString failure = QStringLiteral("Unable to open \"%1\" - Cause=%2").arg(path).arg(cause);
        if (const int refusal = FolderRefusal(path, cause); refusal != 0) {
            // Asking Retry per row and per file would not mend a folder.
            m_log.LogEvent(-1, failure);
            // Reset only after a row reaches the CSV file, so a refusing folder is shown once
            // however many rows and files hit it.
            if (!m_refusalReported) {
                m_refusalReported = true;
                m_prompt.show(FormatMessage(kFolderRefuses, {QDir::toNativeSeparators(QFileInfo(path).absolutePath()),
                                                             QString::fromLocal8Bit(std::strerror(refusal))}),
                              Prompt::Icon::Warning);
            }
            return nullptr;
        }
        if (IsInUseCause(cause)) {
            if (m_prompt.ask(Str(inUseText), Prompt::Buttons::RetryCancel, Prompt::Icon::Warning)
                == Prompt::Answer::Retry)
                continue;
        } else {
            m_prompt.show(Str(unrecoverableText), Prompt::Icon::Error);
        }
        m_log.LogEvent(-1, failure);
        return nullptr;
    }
}

// appendRow fills one of these on the writer's thread and onAttempt reads it on the caller's. A
// shared_ptr gives the work and follow-up lambdas the same object.
struct MatchLog::Attempt {
    enum class Result { Written, NotWritten, InUse, Refused, Unrecoverable, OldFormatHtml };
    Result result = Result::Written;
    bool html = false; // the result is about the HTML log, else the CSV log
    QString path;
    int cause = 0;
    int refusal = 0;    // how the folder refuses the file (Refused)
    QStringList events; // for the debug log
};

void MatchLog::setWriter(std::unique_ptr<MatchLogWriter> writer)
{
    m_writer = std::move(writer);
}

bool MatchLog::Drain(int limitMs)
{
    // Without a writer, every row was written within its call, so there is never anything to wait
    // for.
    return !m_writer || m_writer->drain(limitMs);
}

void MatchLog::WriteMatchLogRow(const MatchLogRow& row)
{
    // Rows that come while the operator is asked about the log go first once
    // it is answered; rows that only wait for the disk keep their order.
    if (m_asking)
        m_queue.push_front(row);
    else
        m_queue.push_back(row);
    // This does nothing while a write is out or a pump is already running; finish's pump later
    // takes the row.
    pump();
}

void MatchLog::RetryHeldRows()
{
    // A running write reaches the held rows itself: takeNext offers them before any queued row.
    if (m_held.empty() || m_writing)
        return;
    const qint32 now = m_clock.nowMs();
    if (m_lastRetry != 0 && now - m_lastRetry < kHeldRetryMs)
        return;
    // 0 is kept to mean never retried, which skips the interval check, so a clock reading of 0 is
    // stored as 1.
    m_lastRetry = now != 0 ? now : 1;
    // Makes takeNext offer held rows even when the queue is empty.
    m_retrying = true;
    pump();
}

void MatchLog::FlushHeldRows()
{
    // The first drain brings in the result of a row already with the writer. Clearing m_lastRetry
    // then lets the retry bypass the interval, and the second drain waits for that retry.
    Drain(kFlushWaitMs);
    m_lastRetry = 0;
    RetryHeldRows();
    Drain(kFlushWaitMs);
    std::deque<MatchLogRow> left = std::move(m_held);
    // A held in-flight row is still at the front of m_held, so only a queued one is added here,
    // which avoids listing a row twice.
    if (m_inFlight && !m_inFlight->held)
        left.push_back(m_inFlight->row);
    left.insert(left.end(), m_queue.begin(), m_queue.end());
    for (const MatchLogRow& row : left)
        m_log.LogEvent(-1, QStringLiteral("Match log row not written: ") + MatchLogFormat::CsvLine(row).trimmed());
    m_held.clear();
    m_queue.clear();
}

void MatchLog::pump()
{
    // Reached again from finish when a row completes inside submit (no writer, or a refusal by the
    // writer); returning here keeps the stack flat, and the outer loop goes on because finish
    // cleared m_writing.
    if (m_pumping)
        return; // the loop below goes on once the running write is done with
    m_pumping = true;
    while (!m_writing) {
        std::optional<Pending> next = takeNext();
        if (!next)
            break;
        submit(std::move(*next));
    }
    m_pumping = false;
}

std::optional<MatchLog::Pending> MatchLog::takeNext()
{
    for (;;) {
        if (m_retrying) {
            // A held row is offered without being removed; finish pops it once it is done, so its
            // place is kept when it is held again.
            if (!m_held.empty() && !m_refusedThisRound)
                return Pending{m_held.front(), true};
            m_retrying = false;
        }
        if (m_queue.empty()) {
            // An empty queue ends the round, so the next row or retry tries the held rows again.
            m_refusedThisRound = false;
            return std::nullopt;
        }
        // Held rows are older than anything queued: they go first.
        if (!m_held.empty()) {
            if (!m_refusedThisRound)
                return Pending{m_held.front(), true};
            // Example: held [A] and queue [B, C]; A is refused, so B and C move behind A untried,
            // and the round ends with held [A, B, C].
            m_held.push_back(std::move(m_queue.front()));
            m_queue.pop_front();
            continue;
        }
        Pending next{std::move(m_queue.front()), false};
        m_queue.pop_front();
        return next;
    }
}

void MatchLog::submit(Pending pending)
{
    m_writing = true;
    // Kept so FlushHeldRows can log a queued row whose write never came back.
    m_inFlight = pending;
    auto attempt = std::make_shared<Attempt>();
    // The lines made here and the opener as it is now: the writer's thread
    // only opens and writes.
    auto work = [attempt, &folders = m_folders, open = m_openFile, oldHtml = pending.oldHtml,
                 csvLine = Text8::encodeForFile(MatchLogFormat::CsvLine(pending.row)),
                 htmlLine = Text8::encodeForFile(MatchLogFormat::HtmlLine(pending.row))] {
        *attempt = appendRow(folders, open, csvLine, htmlLine, oldHtml);
    };
    auto followUp = [this, attempt, pending] { onAttempt(pending, *attempt); };
    if (!m_writer) {
        work();
        followUp();
        return;
    }
    if (!m_writer->submit(std::move(work), std::move(followUp))) {
        // No room: the row waits with the held ones for the retry between matches.
        m_log.LogEvent(-1, QStringLiteral("Match log writer busy; row held to be written later: ")
                               + MatchLogFormat::CsvLine(pending.row).trimmed());
        // Queued rows after this one then join the held rows untried for the rest of the round.
        m_refusedThisRound = true;
        finish(pending, true);
    }
}

void MatchLog::onAttempt(Pending pending, const Attempt& attempt)
{
    // Events gathered on the writer's thread reach the debug log only here, on the caller's.
    for (const QString& event : attempt.events)
        m_log.LogEvent(-1, event);
    const QString failure = QStringLiteral("Unable to open \"%1\" - Cause=%2").arg(attempt.path).arg(attempt.cause);
    switch (attempt.result) {
    case Attempt::Result::Written: {
        m_refusalReported = false;
        const qint32 now = m_clock.nowMs();
        // Only a row that reached the CSV file stamps an upload; the HTML write's failure shows
        // only as an event.
        m_pendingUpload = now != 0 ? now : 1; // 0 means nothing pending
        if (m_written)
            m_written(m_pendingUpload);
        finish(pending, false);
        return;
    }
    case Attempt::Result::NotWritten:
        m_refusalReported = false;
        // The CSV write failed, so there is nothing new to upload; the row is dropped, not held.
        finish(pending, false); // only the CSV file is uploaded
        return;
    case Attempt::Result::Refused:
        // Asking Retry per row and per file would not mend a folder.
        m_log.LogEvent(-1, failure);
        if (!m_refusalReported) {
            m_refusalReported = true;
            m_prompt.show(FormatMessage(kFolderRefuses,
                                        {QDir::toNativeSeparators(QFileInfo(attempt.path).absolutePath()),
                                         QString::fromLocal8Bit(std::strerror(attempt.refusal))}),
                          Prompt::Icon::Warning);
        }
        m_refusedThisRound = true;
        finish(pending, true);
        return;
    case Attempt::Result::InUse:
        if (ask(Str(attempt.html ? kHtmlInUse : kCsvInUse), Prompt::Buttons::RetryCancel, Prompt::Icon::Warning)
            == Prompt::Answer::Retry) {
            // Resubmitting keeps pending.held, so a held row keeps its place at the front of
            // m_held.
            submit(std::move(pending));
            return;
        }
        m_log.LogEvent(-1, failure);
        // Cancel drops the row; for a held row, finish pops it from m_held.
        finish(pending, false);
        return;
    case Attempt::Result::Unrecoverable:
        m_prompt.show(Str(attempt.html ? kHtmlUnrecoverable : kCsvUnrecoverable), Prompt::Icon::Error);
        m_log.LogEvent(-1, failure);
        finish(pending, false);
        return;
    case Attempt::Result::OldFormatHtml:
        if (ask(FormatMessage(kRenameOld, {attempt.path}), Prompt::Buttons::OkCancel, Prompt::Icon::Question)
            == Prompt::Answer::Ok) {
            // The choice travels with the row, so appendRow does not ask again on the resubmit.
            pending.oldHtml = OldHtml::Rename;
        } else {
            m_log.LogEvent(-1, QStringLiteral("Old format \"%1\" file.").arg(attempt.path));
            pending.oldHtml = OldHtml::Keep; // the row goes on after the old rows, as ever
        }
        submit(std::move(pending));
        return;
    }
}

Prompt::Answer MatchLog::ask(const QString& text, Prompt::Buttons buttons, Prompt::Icon icon)
{
    // Restoring the earlier value, rather than clearing it, keeps a nested question marked as
    // still open.
    const bool wasAsking = m_asking;
    m_asking = true;
    const Prompt::Answer answer = m_prompt.ask(text, buttons, icon);
    m_asking = wasAsking;
    return answer;
}

void MatchLog::finish(const Pending& pending, bool keep)
{
    m_inFlight.reset();
    if (pending.held) {
        // A held row in flight is always m_held's front, since takeNext only offers the front, so
        // dropping it pops the front and keeping it leaves it there.
        if (!keep && !m_held.empty())
            m_held.pop_front();
    } else if (keep) {
        // A queued row that is kept goes behind the held ones, so the oldest are written first.
        m_held.push_back(pending.row);
    }
    m_writing = false;
    pump();
}

MatchLog::Attempt MatchLog::appendRow(const DataFolders& folders, const FileOpener& open, const QByteArray& csvLine,
                                      const QByteArray& htmlLine, OldHtml oldHtml)
{
    Attempt attempt;
    auto failed = [&attempt](bool html, const QString& path, int cause) {
        attempt.html = html;
        attempt.path = path;
        attempt.cause = cause;
        attempt.refusal = FolderRefusal(path, cause);
        // Order matters: a folder that refuses outranks an in-use cause, and anything else is
        // unrecoverable.
        attempt.result = attempt.refusal != 0  ? Attempt::Result::Refused
                         : IsInUseCause(cause) ? Attempt::Result::InUse
                                               : Attempt::Result::Unrecoverable;
        return attempt;
    };
    folders.FolderPath(kMatchLogFolder);
    const QString csv = folders.DataPath(kMatchLogFolder, Str(kMatchLogName), kCsv);
    const QString html = folders.DataPath(kMatchLogFolder, Str(kMatchLogName), kHtml);
    int cause = 0;
    // The CSV file stays open and locked while the HTML log is checked and opened, and it closes
    // unwritten if that fails.
    std::unique_ptr<QFile> csvFile = open(csv, OpenMode::Append, cause);
    if (!csvFile)
        return failed(false, csv, cause);
    // An HTML log of the old format is renamed, or written on, as the operator said.
    if (std::unique_ptr<QFile> head = open(html, OpenMode::Read, cause)) {
        // An HTML log that starts with "<script" is the old format.
        const bool oldFormat = head->read(7) == QByteArrayLiteral("<script");
        head.reset();
        if (oldFormat && oldHtml == OldHtml::Ask) {
            attempt.result = Attempt::Result::OldFormatHtml;
            attempt.path = html;
            return attempt;
        }
        if (oldFormat && oldHtml == OldHtml::Rename)
            if (const int error = renameOldHtml(html); error != 0)
                attempt.events << QStringLiteral("Unable to rename \"%1\" - Cause=%2").arg(html).arg(error);
    }
    // The read open may have set cause, which would then be reported for the append open.
    cause = 0;
    std::unique_ptr<QFile> htmlFile = open(html, OpenMode::Append, cause);
    if (!htmlFile)
        return failed(true, html, cause); // nothing has been written to the CSV file yet

    // Each file gets its part in one write, so a failure cannot leave half a row.
    const QByteArray csvBytes =
        csvFile->size() == 0 ? Text8::encodeForFile(MatchLogFormat::CsvHeader()) + csvLine : csvLine;
    auto writeAll = [&attempt](QFile& file, const QString& path, const QByteArray& bytes) {
        // A short write or a failed flush counts as failure, and the file's error text goes into
        // the events.
        if (file.write(bytes) == bytes.size() && file.flush())
            return true;
        attempt.events << QStringLiteral("Unable to write \"%1\" - %2").arg(path, file.errorString());
        return false;
    };
    const bool csvWritten = writeAll(*csvFile, csv, csvBytes);
    writeAll(*htmlFile, html, htmlLine);
    csvFile->close();
    htmlFile->close();
    attempt.result = csvWritten ? Attempt::Result::Written : Attempt::Result::NotWritten;
    return attempt;
}

bool MatchLog::CheckHtmlLog()
{
    const QString path = htmlPath();
    // Unlike appendRow, this runs on the caller's thread and may ask Retry.
    std::unique_ptr<QFile> file = openWithRetry(path, OpenMode::Read, kHtmlInUse, kHtmlUnrecoverable);
    if (!file)
        return false;
    const QByteArray head = file->read(7);
    file.reset();
    // Any other start, including an empty file, means the log may be used as it is.
    if (head != QByteArrayLiteral("<script"))
        return true;

    const QString oldFormat = QStringLiteral("Old format \"%1\" file.").arg(path);
    if (m_prompt.ask(FormatMessage(kRenameOld, {path}), Prompt::Buttons::OkCancel,
                     Prompt::Icon::Question)
        != Prompt::Answer::Ok) {
        m_log.LogEvent(-1, oldFormat);
        // Declining leaves the old file in place, and QrbReport then does not open the page.
        return false;
    }
    if (const int error = renameOldHtml(path); error != 0) {
        m_log.LogEvent(-1, QStringLiteral("Unable to rename \"%1\" - Cause=%2").arg(path).arg(error));
        return false;
    }
    return true;
}

void MatchLog::QrbReport()
{
    const QString copy = reportPath();
    std::error_code error;
    // overwrite_existing refreshes the copy on each press; a failure is only logged while an
    // earlier copy remains.
    std::filesystem::copy_file(fsPath(reportTemplatePath()), fsPath(copy),
                               std::filesystem::copy_options::overwrite_existing, error);
    if (error)
        m_log.LogEvent(-1, FormatMessage(kSendFail, {error.value()}));

    // An earlier copy still presents the log; without one there is nothing to open.
    if (!QFile::exists(copy)) {
        m_prompt.show(QStringLiteral("The QRB report cannot be shown: its page \"%1\" could not be copied to "
                                     "\"%2\" (%3).")
                          .arg(QDir::toNativeSeparators(reportTemplatePath()),
                               QDir::toNativeSeparators(QFileInfo(copy).path()),
                               QString::fromLocal8Bit(std::strerror(error ? error.value() : ENOENT))),
                      Prompt::Icon::Error);
        return;
    }
    // A read-only template gives a read-only copy, which the next copy could not replace.
    QFile::setPermissions(copy, QFile::permissions(copy) | QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    if (!CheckHtmlLog())
        return;
    // The failure callback may come after this log is gone; the weak_ptr to m_alive expires then,
    // so this is touched only while the log still exists.
    m_openUrl(QUrl::fromLocalFile(copy), [this, alive = std::weak_ptr<int>(m_alive), copy](const QString& why) {
        if (alive.expired())
            return;
        m_prompt.show(QStringLiteral("The QRB report \"%1\" could not be opened: %2. Open the file in a web browser.")
                          .arg(QDir::toNativeSeparators(copy), why),
                      Prompt::Icon::Error);
    });
}
