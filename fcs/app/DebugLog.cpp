#include "fcs/app/DebugLog.h"

#include "fcs/app/DataFolders.h"
#include "fcs/resources/StringTable.h"
#include "platform/Clock.h"
#include "platform/Text8.h"
#include "platform/TimeFormat.h"
#include "platform/UiQueue.h"
#include "platform/WallClock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <unistd.h>

namespace {
constexpr int kStartupLogFolder = 420;
constexpr int kMatchLogFolder = 416;
constexpr int kLogExtension = 414;
constexpr int kRemoteDebugLogDir = 412;
}

DebugLog::DebugLog(const Clock& clock, const WallClock& wallClock, const DataFolders& folders)
    : m_clock(clock), m_wallClock(wallClock), m_folders(folders)
{
}

DebugLog::~DebugLog()
{
    // Ticks counted since the last line are the log's last word on a quiet field.
    const std::lock_guard lock(m_lock);
    flushTicksLocked();
}

const char* DebugLog::MarkerText(int marker)
{
    static const char* const kMarkers[] = {">N", "?>N?", "N>", "?N>?", ">T", "?>T?", "T>", "?T>?"};
    return marker >= 0 && marker < 8 ? kMarkers[marker] : "?";
}

QString DebugLog::HexText(QByteArrayView bytes)
{
    const qsizetype n = bytes.size();
    QString out;
    out.reserve(n * 3 + (n / 16) * 22 + 8);
    for (qsizetype i = 0; i < n; ++i) {
        if (i == 0) {
            if (n > 48)
                out += QStringLiteral("0000: ");
        } else if (i % 16 == 0 && n > 34) {
            out += QLatin1Char('\n') + QString(14, QLatin1Char(' '));
            if (n > 48)
                out += QString::asprintf("%04x: ", static_cast<unsigned>(i));
        } else {
            out += QLatin1Char(' ');
        }
        static constexpr char kDigits[] = "0123456789abcdef";
        const auto byte = static_cast<unsigned char>(bytes[i]);
        out += QLatin1Char(kDigits[byte >> 4]);
        out += QLatin1Char(kDigits[byte & 0x0F]);
    }
    return out;
}

bool DebugLog::IsPurgeAge(qint64 ageSeconds)
{
    const qint64 days = ageSeconds / 86400;
    if (days < 7)
        return false;
    if (days == 7)
        return ageSeconds % 3600 != 0;
    return true;
}

void DebugLog::setSizeLimit(qint64 bytes)
{
    const std::lock_guard lock(m_lock);
    m_sizeLimit = bytes;
}

bool DebugLog::isOpen() const
{
    const std::lock_guard lock(m_lock);
    return m_logOpen;
}

QString DebugLog::filePath() const
{
    const std::lock_guard lock(m_lock);
    return m_path;
}

int DebugLog::pendingTicks() const
{
    const std::lock_guard lock(m_lock);
    return m_pendingTicks;
}

QString DebugLog::stampLocked()
{
    const qint32 elapsed = m_clock.nowMs() - m_logStart;
    // The time of day changes once a second; the tick writes several lines in each.
    const qint64 second = m_wallClock.secondsSinceEpoch();
    if (second != m_stampSecond || m_stampTime.isEmpty()) {
        m_stampSecond = second;
        m_stampTime = FormatLocalTime("%I:%M:%S", m_wallClock.now());
    }
    return m_stampTime + QString::asprintf(": %d.%03d ", elapsed / 1000, elapsed % 1000);
}

void DebugLog::queueLocked(const QString& line)
{
    QByteArray bytes = Text8::encodeForFile(line);
    const qsizetype size = bytes.size();
    if (m_writer.write(std::move(bytes)))
        m_fileBytes += size;
}

void DebugLog::writeLocked(const QString& line)
{
    const quint64 dropped = m_writer.droppedWrites();
    if (dropped != m_droppedReported) {
        QByteArray note = Text8::encodeForFile(QStringLiteral("%1 *    %2 log lines dropped: the disk was too slow\n")
                                                   .arg(stampLocked())
                                                   .arg(dropped - m_droppedReported));
        const qsizetype noteSize = note.size();
        if (m_writer.write(std::move(note))) {
            m_droppedReported = dropped;
            m_fileBytes += noteSize;
        }
    }
    queueLocked(line);
    if (m_fileBytes < m_sizeLimit || m_continuationDue)
        return;
    m_continuationDue = true;
    // Files are made on the UI thread: a line logged on it continues the log
    // before the call returns, one logged elsewhere leaves it to a queued call.
    if (!onUiThread())
        postToUi(&m_uiContext, [this] { continueIfDue(); });
}

void DebugLog::flushTicksLocked()
{
    if (m_pendingTicks == 0)
        return;
    if (m_logOpen) {
        if (m_pendingTicks == 1)
            writeLocked(stampLocked() + QStringLiteral(" -1 Timer Tick\n"));
        else
            writeLocked(stampLocked() + QStringLiteral(" -1 %1 Timer Ticks\n").arg(m_pendingTicks));
    }
    m_pendingTicks = 0;
}

void DebugLog::logLine(const QString& afterStamp)
{
    bool continuationDue = false;
    {
        const std::lock_guard lock(m_lock);
        flushTicksLocked();
        if (!m_logOpen)
            return;
        writeLocked(stampLocked() + afterStamp);
        continuationDue = m_continuationDue;
    }
    if (continuationDue && onUiThread())
        continueIfDue();
}

DebugLog::NewFile DebugLog::createFile(int folderId, const QString& name) const
{
    // The first free one of name, name-2, name-3, ...: an earlier run's log
    // (perhaps the one that tells why it crashed) is never emptied.
    QFile file;
    bool opened = false;
    for (int n = 1; n < 10000 && !opened; ++n) {
        const QString candidate = n == 1 ? name : QStringLiteral("%1-%2").arg(name).arg(n);
        file.setFileName(m_folders.DataPath(folderId, candidate, kLogExtension));
        opened = file.open(QIODevice::WriteOnly | QIODevice::NewOnly);
        if (!opened && !file.exists())
            return {}; // not a name clash: the folder cannot be written
    }
    if (!opened)
        return {};
    // The writer thread writes and closes its own descriptor.
    const int fd = ::dup(file.handle());
    file.close();
    if (fd < 0)
        return {};
    return {file.fileName(), fd};
}

QString DebugLog::switchTo(const NewFile& file, int folderId, const QString& name, Switch how)
{
    m_folderId = folderId;
    m_logName = name;
    // The first placeholder names the station the log comes from.
    const QString header = QStringLiteral("LOG START on %1 at %2\n")
                               .arg(m_identity, FormatLocalTime("%A %d-%b-%Y %I:%M:%S %p %z", m_wallClock.now()));
    const std::lock_guard lock(m_lock);
    const QString left = m_logOpen ? m_path : QString();
    if (m_logOpen && how == Switch::Continue)
        queueLocked(stampLocked() + QStringLiteral(" *    Log continues in %1 (size limit %2 bytes)\n")
                                        .arg(QFileInfo(file.path).fileName())
                                        .arg(m_sizeLimit));
    else if (m_logOpen)
        flushTicksLocked(); // they belong to the log that ends, not to the next one
    // The file before is closed once what was queued for it is written.
    m_writer.attach(file.fd);
    m_path = file.path;
    m_fileBytes = 0;
    m_continuationDue = false;
    m_logOpen = true;
    if (how != Switch::Continue)
        m_logStart = m_clock.nowMs(); // a continued log's stamps go on counting from its first part
    queueLocked(header);
    if (how == Switch::Continue)
        queueLocked(stampLocked() + QStringLiteral(" *    Log continued from %1\n").arg(QFileInfo(left).fileName()));
    return left;
}

void DebugLog::continueIfDue()
{
    {
        const std::lock_guard lock(m_lock);
        if (!m_continuationDue || !m_logOpen)
            return;
    }
    const NewFile next = createFile(m_folderId, m_logName);
    if (next.fd < 0) {
        // No new file: the log goes on in this one rather than stop.
        const std::lock_guard lock(m_lock);
        m_fileBytes = 0;
        m_continuationDue = false;
        return;
    }
    const QString finished = switchTo(next, m_folderId, m_logName, Switch::Continue);
    // A finished part of a per-match log goes up like a finished log.
    if (m_integrationActive && !finished.isEmpty())
        upload(finished);
}

void DebugLog::upload(const QString& localPath)
{
    if (!m_uploader)
        return;
    // What is sent is the whole file: it goes once the writer has written
    // every line queued for it, told from the writer's thread. The UI thread
    // never waits for the disk here (a size limit reached mid-match, the end
    // of a match): on a stalled disk the file goes up when the disk is back.
    const QString remote = Str(kRemoteDebugLogDir) + QLatin1Char('/') + QFileInfo(localPath).fileName();
    m_writer.afterWritten([this, localPath, remote] {
        postToUi(&m_uiContext, [this, localPath, remote] {
            if (m_uploader)
                m_uploader(localPath, remote);
        });
    });
}

void DebugLog::Flush()
{
    m_writer.drain();
    if (onUiThread())
        QCoreApplication::sendPostedEvents(&m_uiContext, QEvent::MetaCall);
}

bool DebugLog::OpenDebugLog(int folderId, const QString& name)
{
    if (isOpen() || name.isEmpty())
        return false;
    const NewFile file = createFile(folderId, name);
    if (file.fd < 0)
        return false;
    switchTo(file, folderId, name, Switch::Open);
    return true;
}

void DebugLog::PurgeDebugLogs()
{
    const QDir folder(m_folders.FolderPath(kStartupLogFolder));
    const QDateTime now = m_wallClock.now();
    const QFileInfoList logs = folder.entryInfoList({QStringLiteral("*.log")}, QDir::Files);
    for (const QFileInfo& info : logs) {
        // Not every file system keeps a birth time; the last write stands in for it.
        QDateTime created = m_creationTime ? m_creationTime(info) : info.birthTime();
        if (!created.isValid())
            created = info.lastModified();
        if (!created.isValid())
            continue;
        if (IsPurgeAge(created.secsTo(now)))
            QFile::remove(info.absoluteFilePath());
    }
}

void DebugLog::LogEvent(int position, const QString& text)
{
    if (position == -1)
        logLine(QStringLiteral(" *    ") + text + QLatin1Char('\n'));
    else
        logLine(QLatin1Char(' ') + QString::number(position) + QStringLiteral("    ") + text + QLatin1Char('\n'));
}

void DebugLog::LogTick(int position, const QString& text)
{
    if (position == -1 && text == QLatin1String("Timer Tick")) {
        const std::lock_guard lock(m_lock);
        // Counted only into an open log, as every other line is written only to one.
        if (m_logOpen)
            ++m_pendingTicks;
        return;
    }
    LogEvent(position, text);
}

void DebugLog::LogMessage(int number, int marker, const QString& text)
{
    logLine(QLatin1Char(' ') + QString::number(number) + QLatin1Char(' ') + QString::fromLatin1(MarkerText(marker))
            + QLatin1Char(' ') + text + QLatin1Char('\n'));
}

void DebugLog::LogDump(int number, int marker, QByteArrayView bytes)
{
    // A dump line differs from a message line by the colon after the stamp.
    logLine(QStringLiteral(": ") + QString::number(number) + QLatin1Char(' ')
            + QString::fromLatin1(MarkerText(marker)) + QLatin1Char(' ') + HexText(bytes) + QLatin1Char('\n'));
}

QString DebugLog::endLog()
{
    const std::lock_guard lock(m_lock);
    if (!m_logOpen)
        return QString();
    flushTicksLocked(); // they belong to the log that ends, not to the next one
    m_writer.close();
    m_logOpen = false;
    m_continuationDue = false;
    return m_path;
}

void DebugLog::CloseMatchLog()
{
    if (!m_integrationActive)
        return;
    // Its own name, which has a "-2" when the plain one was taken.
    const QString finished = endLog();
    if (!finished.isEmpty() && !m_matchLogName.isEmpty())
        upload(finished);
}

void DebugLog::RotateMatchLog(const QString* currentMatchNumber)
{
    if (!m_integrationActive)
        return;
    if (currentMatchNumber == nullptr) {
        CloseMatchLog();
        return;
    }
    // The log that ends goes up only when it was a match's.
    const bool leavingMatchLog = !m_matchLogName.isEmpty();
    // The match number comes from a schedule file: it must not lead the file
    // out of its folder, nor name a directory on the server.
    QString number = *currentMatchNumber;
    for (QChar& c : number)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = QLatin1Char('_');
    m_matchLogName = QStringLiteral("%1_%2_%3").arg(m_identity, number).arg(m_matchLogCounter);
    ++m_matchLogCounter;
    // The new file is made before the old one is left, so that no line logged
    // on another thread meanwhile finds the log closed.
    const NewFile file = createFile(kMatchLogFolder, m_matchLogName);
    const QString finished =
        file.fd < 0 ? endLog() : switchTo(file, kMatchLogFolder, m_matchLogName, Switch::Rotate);
    if (leavingMatchLog && !finished.isEmpty())
        upload(finished);
}
