#pragma once

#include "fcs/app/LogSink.h"
#include "platform/FileWriterThread.h"

#include <QDateTime>
#include <QFileInfo>
#include <QObject>
#include <QString>
#include <functional>
#include <mutex>
#include <thread>

class Clock;
class WallClock;
class DataFolders;

// The program's diagnostic log: one text file at a time, every line stamped
// with the time of day and the milliseconds since the file was opened; runs of
// "Timer Tick" are written as one line.
//
// A log never reuses the name of an existing file: a second log of the same
// name (a restart within the same second) is named "<name>-2", "-3", and so
// on. A log that reaches kSizeLimit bytes goes on in a new file named the same
// way, so a day-long run cannot fill the disk with one file.
//
// The lines go to the disk through a writer thread: a slow or stalled disk
// never holds up the field's tick. When the writer falls too far behind,
// lines are dropped, and the log says how many once it catches up.
//
// Threads: the logging calls (LogEvent, LogTick, LogMessage, LogDump) may come
// from any thread at once. Each takes a lock for as long as it takes to stamp
// its line and queue it for the writer, never for the disk, so each thread's
// lines are in the file in the order it logged them. Everything else (opening,
// closing and rotating the log, Flush, purging, the setters) is for the
// thread that made the log, the UI thread: that is where files are created and
// finished ones sent, outside the lock. A finished file is sent once the
// writer has written it, a queued call from the writer's thread: the UI
// thread never waits for the disk. A file is switched in one step under
// the lock, so a line logged meanwhile on another thread goes to the file
// open when it was logged or to the next one. A log that reaches its size
// limit on another thread is continued on the UI thread, a queued call.
class DebugLog : public LogSink {
public:
    static constexpr qint64 kSizeLimit = 64LL * 1024 * 1024;

    // Uploads a finished per-match log: local path, remote file name.
    using Uploader = std::function<void(const QString&, const QString&)>;

    DebugLog(const Clock& clock, const WallClock& wallClock, const DataFolders& folders);
    ~DebugLog() override;
    DebugLog(const DebugLog&) = delete;
    DebugLog& operator=(const DebugLog&) = delete;

    // Any thread.
    void LogEvent(int position, const QString& text) override;
    void LogTick(int position, const QString& text) override;
    void LogMessage(int number, int marker, const QString& text) override;
    void LogDump(int number, int marker, QByteArrayView bytes) override;
    bool isOpen() const;
    QString filePath() const;
    int pendingTicks() const;
    quint64 droppedLines() const { return m_writer.droppedWrites(); }

    // The UI thread.
    bool OpenDebugLog(int folderId, const QString& name);
    void PurgeDebugLogs();
    void RotateMatchLog(const QString* currentMatchNumber);
    void CloseMatchLog();
    // Waits until every line logged so far is in the file and, on the UI
    // thread, every finished file has gone up (tests).
    void Flush();

    void setIdentity(const QString& fcsIdentity) { m_identity = fcsIdentity; }
    void setIntegrationActive(bool active) { m_integrationActive = active; }
    void setUploader(Uploader uploader) { m_uploader = std::move(uploader); }
    // When a start-up log was created; the file system's birth time by default.
    void setCreationTime(std::function<QDateTime(const QFileInfo&)> creationTime)
    {
        m_creationTime = std::move(creationTime);
    }
    // For tests: a smaller limit than kSizeLimit.
    void setSizeLimit(qint64 bytes);

    // The hex text of a dump: short buffers on one line, 35 to 48 bytes broken
    // every 16 bytes, longer ones with offsets.
    static QString HexText(QByteArrayView bytes);
    static const char* MarkerText(int marker);
    // Whether a start-up log of this age in seconds is old enough to delete.
    static bool IsPurgeAge(qint64 ageSeconds);

private:
    // A file made for the log, not yet handed to the writer.
    struct NewFile {
        QString path;
        int fd = -1;
    };
    enum class Switch { Open, Rotate, Continue };

    // Stamps the line (which starts after the stamp) and queues it.
    void logLine(const QString& afterStamp);
    bool onUiThread() const { return std::this_thread::get_id() == m_uiThread; }
    NewFile createFile(int folderId, const QString& name) const;
    // The log goes on in the file; returns the path of the one it leaves.
    QString switchTo(const NewFile& file, int folderId, const QString& name, Switch how);
    void continueIfDue();
    // Closes the log; returns the path of the file it leaves, empty when none was open.
    QString endLog();
    void upload(const QString& localPath);

    // Under m_lock.
    QString stampLocked();
    void flushTicksLocked();
    void writeLocked(const QString& line);
    void queueLocked(const QString& line);

    const Clock& m_clock;
    const WallClock& m_wallClock;
    const DataFolders& m_folders;
    const std::thread::id m_uiThread = std::this_thread::get_id();

    // What the logging calls share, guarded by m_lock.
    mutable std::mutex m_lock;
    QString m_path;
    qint64 m_fileBytes = 0;
    quint64 m_droppedReported = 0;
    bool m_logOpen = false;
    qint64 m_sizeLimit = kSizeLimit;
    bool m_continuationDue = false;
    qint32 m_logStart = 0;
    qint64 m_stampSecond = -1;
    QString m_stampTime;
    int m_pendingTicks = 0;

    // The UI thread's alone.
    int m_folderId = 0;
    QString m_logName; // the name asked for, before any "-2"
    QString m_matchLogName;
    int m_matchLogCounter = 0;
    QString m_identity;
    bool m_integrationActive = false;
    Uploader m_uploader;
    std::function<QDateTime(const QFileInfo&)> m_creationTime;
    // Where a continuation found due on another thread, and a finished file
    // the writer has written, are handed to the UI thread.
    QObject m_uiContext;
    // Last: joined first, after writing what is queued.
    FileWriterThread m_writer;
};
