#pragma once

#include "fcs/telemetry/TelemetryLimits.h"
#include "fcs/telemetry/TelemetryRow.h"

#include <QString>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <variant>
#include <vector>

class QFile;

// Writes telemetry files on its own thread. The field's thread only queues:
// Push never waits for the disk, and a full queue drops the row and counts
// it. Each match gets its CSV, flushed as rows arrive, and at its end an HTML
// report beside it, made from the rows read back from the CSV: a row leaves
// memory once it is written, so however long a match runs, and however many
// follow, the writer holds no more than its queue.
class TelemetryWriter {
public:
    // onStopped runs on the writer's thread, once, when the disk refused a write.
    TelemetryWriter(QString folder, TelemetryLimits limits, std::function<void(QString)> onStopped = {});
    ~TelemetryWriter();
    TelemetryWriter(const TelemetryWriter&) = delete;
    TelemetryWriter& operator=(const TelemetryWriter&) = delete;

    // Starts a match's file: baseName plus ".csv" in the folder.
    void Begin(const QString& baseName, const QString& title);
    void Push(TelemetryRow row);
    // Closes the match's file and writes its report.
    void End();
    // Waits until everything queued so far is on disk (tests, shutdown).
    void Drain();

    qint64 dropped() const { return m_dropped.load(); }
    // Rows in memory: queued, or being written.
    qint64 rowsHeld() const { return m_rowsHeld.load(); }
    bool stopped() const { return m_stopped.load(); }
    QString folder() const { return m_folder; }
    // The report of the last match that ended; empty before one did.
    QString lastReport() const;

private:
    struct BeginCmd {
        QString baseName;
        QString title;
    };
    struct EndCmd {};
    using Command = std::variant<BeginCmd, TelemetryRow, EndCmd>;

    void run();
    void handle(BeginCmd& begin);
    void handle(const TelemetryRow& row);
    void handle(const EndCmd&);
    bool write(const QByteArray& bytes);
    void stop(const QString& why);
    void purgeOldest();

    const QString m_folder;
    const TelemetryLimits m_limits;
    std::function<void(QString)> m_onStopped;

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<Command> m_queue;
    bool m_busy = false;
    bool m_quit = false;
    QString m_lastReport;
    std::atomic<qint64> m_dropped{0};
    std::atomic<qint64> m_rowsHeld{0};
    std::atomic<bool> m_stopped{false};

    // Writer thread only.
    QFile* m_file = nullptr;
    QString m_title;
    qint64 m_fileBytes = 0;
    bool m_fileFull = false;

    std::thread m_thread;
};
