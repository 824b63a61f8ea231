#pragma once

#include "fcs/app/LogSink.h"
#include "platform/FileWriterThread.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <functional>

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
class DebugLog : public LogSink {
public:
    static constexpr qint64 kSizeLimit = 64LL * 1024 * 1024;

    // Uploads a finished per-match log: local path, remote file name.
    using Uploader = std::function<void(const QString&, const QString&)>;

    DebugLog(const Clock& clock, const WallClock& wallClock, const DataFolders& folders);
    ~DebugLog() override;

    bool OpenDebugLog(int folderId, const QString& name);
    void PurgeDebugLogs();
    void LogEvent(int position, const QString& text) override;
    void LogTick(int position, const QString& text) override;
    void LogMessage(int number, int marker, const QString& text) override;
    void LogDump(int number, int marker, QByteArrayView bytes) override;
    void RotateMatchLog(const QString* currentMatchNumber);
    void CloseMatchLog();

    void setIdentity(const QString& fcsIdentity) { m_identity = fcsIdentity; }
    void setIntegrationActive(bool active) { m_integrationActive = active; }
    void setUploader(Uploader uploader) { m_uploader = std::move(uploader); }
    // When a start-up log was created; the file system's birth time by default.
    void setCreationTime(std::function<QDateTime(const QFileInfo&)> creationTime)
    {
        m_creationTime = std::move(creationTime);
    }

    // For tests: a smaller limit than kSizeLimit.
    void setSizeLimit(qint64 bytes) { m_sizeLimit = bytes; }

    bool isOpen() const { return m_logOpen; }
    QString filePath() const { return m_path; }
    // Waits until every line logged so far is in the file.
    void Flush() { m_writer.drain(); }
    quint64 droppedLines() const { return m_writer.droppedWrites(); }
    int pendingTicks() const { return m_pendingTicks; }

    // The hex text of a dump: short buffers on one line, 35 to 48 bytes broken
    // every 16 bytes, longer ones with offsets.
    static QString HexText(QByteArrayView bytes);
    static const char* MarkerText(int marker);
    // Whether a start-up log of this age in seconds is old enough to delete.
    static bool IsPurgeAge(qint64 ageSeconds);

private:
    QString stamp() const;
    void flushTicks();
    void writeLine(const QString& line);
    bool openNew(int folderId, const QString& name);
    void continueInNewFile();
    void upload(const QString& localPath);

    const Clock& m_clock;
    const WallClock& m_wallClock;
    const DataFolders& m_folders;
    // Opens the files; the writer thread writes and closes them.
    QFile m_file;
    QString m_path;
    qint64 m_fileBytes = 0;
    quint64 m_droppedReported = 0;
    bool m_logOpen = false;
    int m_folderId = 0;
    QString m_logName; // the name asked for, before any "-2"
    qint64 m_sizeLimit = kSizeLimit;
    bool m_continuing = false;
    qint32 m_logStart = 0;
    mutable qint64 m_stampSecond = -1;
    mutable QString m_stampTime;
    int m_pendingTicks = 0;
    QString m_matchLogName;
    int m_matchLogCounter = 0;
    QString m_identity;
    bool m_integrationActive = false;
    Uploader m_uploader;
    std::function<QDateTime(const QFileInfo&)> m_creationTime;
    // Last: joined first, after writing what is queued.
    FileWriterThread m_writer;
};
