/*
 * Runs a thread that owns each match's CSV file. Other threads only append Begin, row and End
 * commands to a mutex-guarded queue and wake it. run swaps the whole queue out, handles it without
 * the lock, then flushes once. A failed create, write, flush or report sets m_stopped once, closes
 * the file and reports through onStopped, and later commands are then ignored. Drain waits on
 * m_idle for an empty queue with no batch in hand.
 */
#include "fcs/telemetry/TelemetryWriter.h"

#include "fcs/telemetry/TelemetryCsv.h"
#include "fcs/telemetry/TelemetryReport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>

TelemetryWriter::TelemetryWriter(QString folder, TelemetryLimits limits, std::function<void(QString)> onStopped)
    : m_folder(std::move(folder)), m_limits(limits), m_onStopped(std::move(onStopped))
{
    m_thread = std::thread([this] { run(); });
}

TelemetryWriter::~TelemetryWriter()
{
    {
        std::lock_guard lock(m_mutex);
        m_quit = true;
    }
    m_wake.notify_all();
    m_thread.join();
    delete m_file;
}

void TelemetryWriter::Begin(const QString& baseName, const QString& title)
{
    {
        std::lock_guard lock(m_mutex);
        m_queue.push_back(BeginCmd{baseName, title});
    }
    m_wake.notify_one();
}

void TelemetryWriter::Push(TelemetryRow row)
{
    {
        std::lock_guard lock(m_mutex);
        // Only rows are capped. Begin and End are queued even when the queue is full, so a match's
        // file still gets closed.
        if (std::ssize(m_queue) >= m_limits.queueRows) {
            ++m_dropped;
            return;
        }
        m_queue.push_back(std::move(row));
        ++m_rowsHeld;
    }
    m_wake.notify_one();
}

void TelemetryWriter::End()
{
    {
        std::lock_guard lock(m_mutex);
        m_queue.push_back(EndCmd{});
    }
    m_wake.notify_one();
}

void TelemetryWriter::Drain()
{
    std::unique_lock lock(m_mutex);
    m_idle.wait(lock, [this] { return m_queue.empty() && !m_busy; });
}

QString TelemetryWriter::lastReport() const
{
    std::lock_guard lock(m_mutex);
    return m_lastReport;
}

void TelemetryWriter::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_quit || !m_queue.empty(); });
        // On quit, commands still queued are handled first; the loop leaves only once the queue is
        // empty.
        if (m_queue.empty() && m_quit)
            break;
        std::deque<Command> batch;
        batch.swap(m_queue);
        // m_busy keeps Drain waiting while the swapped-out batch is written, though the queue
        // already looks empty.
        m_busy = true;
        lock.unlock();
        while (!batch.empty()) {
            // Each row's memory goes as it is written, not with the whole batch.
            Command command = std::move(batch.front());
            batch.pop_front();
            std::visit([this](auto& c) { handle(c); }, command);
            if (std::holds_alternative<TelemetryRow>(command))
                --m_rowsHeld;
        }
        // One flush per batch: what was recorded survives a crash of the program.
        if (m_file && !m_file->flush())
            stop(m_file->errorString());
        lock.lock();
        m_busy = false;
        // New commands may have arrived while unlocked; only when none did is the writer idle for
        // Drain.
        if (m_queue.empty())
            m_idle.notify_all();
    }
    lock.unlock();
    // A match still open at shutdown is closed and its report written, as if End had come.
    if (m_file)
        handle(EndCmd{});
    m_idle.notify_all();
}

void TelemetryWriter::handle(BeginCmd& begin)
{
    // A Begin without an End first closes the previous file and writes its report.
    if (m_file)
        handle(EndCmd{});
    if (m_stopped)
        return;
    if (!QDir().mkpath(m_folder)) {
        stop(QStringLiteral("cannot create %1").arg(m_folder));
        return;
    }
    // Room is made before the new file is created, so it is not among the files listed for
    // removal.
    purgeOldest();
    m_title = begin.title;
    m_fileBytes = 0;
    m_fileFull = false;
    m_file = new QFile(QDir(m_folder).filePath(begin.baseName + QStringLiteral(".csv")));
    if (!m_file->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        const QString why = m_file->errorString();
        delete m_file;
        m_file = nullptr;
        stop(why);
        return;
    }
    write(TelemetryCsv::header());
}

void TelemetryWriter::handle(const TelemetryRow& row)
{
    if (!m_file || m_stopped)
        return;
    const QByteArray bytes = TelemetryCsv::line(row);
    // Once one row does not fit, m_fileFull drops every later row of the match as well, and the
    // report is marked truncated. With maxFileBytes 1000 and 990 written, a 20-byte line is
    // dropped.
    if (m_fileFull || m_fileBytes + bytes.size() > m_limits.maxFileBytes) {
        m_fileFull = true;
        ++m_dropped;
        return;
    }
    write(bytes);
}

void TelemetryWriter::handle(const EndCmd&)
{
    if (!m_file)
        return;
    const QString csvPath = m_file->fileName();
    m_file->close();
    delete m_file;
    m_file = nullptr;
    if (m_stopped)
        return;

    // The rows come back from the file for the time the report takes to make.
    TelemetryReport report(m_title, TelemetryCsv::readRows(csvPath));
    report.setTruncated(m_fileFull);
    QSaveFile html(QFileInfo(csvPath).path() + QLatin1Char('/') + QFileInfo(csvPath).completeBaseName() +
                   QStringLiteral(".html"));
    // QSaveFile writes to a temporary file and replaces the report only on commit, so a failed
    // write leaves no half-written page.
    if (!html.open(QIODevice::WriteOnly) || html.write(report.html()) < 0 || !html.commit()) {
        stop(html.errorString());
        return;
    }
    std::lock_guard lock(m_mutex);
    m_lastReport = html.fileName();
}

bool TelemetryWriter::write(const QByteArray& bytes)
{
    if (m_file->write(bytes) != bytes.size()) {
        stop(m_file->errorString());
        return false;
    }
    m_fileBytes += bytes.size();
    return true;
}

void TelemetryWriter::stop(const QString& why)
{
    // exchange lets only the first failure close the file and call onStopped.
    if (m_stopped.exchange(true))
        return;
    if (m_file) {
        m_file->close();
        delete m_file;
        m_file = nullptr;
    }
    if (m_onStopped)
        m_onStopped(QStringLiteral("Telemetry recording stopped: %1").arg(why));
}

void TelemetryWriter::purgeOldest()
{
    // Whole matches go, oldest first, until the folder is under its cap.
    QDir dir(m_folder);
    QFileInfoList files = dir.entryInfoList({QStringLiteral("*.csv"), QStringLiteral("*.html")}, QDir::Files);
    std::sort(files.begin(), files.end(),
              [](const QFileInfo& a, const QFileInfo& b) { return a.lastModified() < b.lastModified(); });
    qint64 total = 0;
    for (const QFileInfo& f : files)
        total += f.size();
    for (const QFileInfo& f : files) {
        // Stops once the folder leaves room for one more full file. With a 100 MB cap and 10 MB
        // files, deletion goes on while more than 90 MB remain. A file that cannot be removed is
        // skipped without lowering the total.
        if (total <= m_limits.maxFolderBytes - m_limits.maxFileBytes)
            break;
        if (QFile::remove(f.absoluteFilePath()))
            total -= f.size();
    }
}
