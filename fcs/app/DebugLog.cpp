#include "fcs/app/DebugLog.h"

#include "fcs/app/DataFolders.h"
#include "fcs/resources/StringTable.h"
#include "platform/Clock.h"
#include "platform/Text8.h"
#include "platform/TimeFormat.h"
#include "platform/WallClock.h"

#include <QDir>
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
    flushTicks();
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

QString DebugLog::stamp() const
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

void DebugLog::writeLine(const QString& line)
{
    const quint64 dropped = m_writer.droppedWrites();
    if (dropped != m_droppedReported) {
        const QString note = QStringLiteral("%1 *    %2 log lines dropped: the disk was too slow\n")
                                 .arg(stamp())
                                 .arg(dropped - m_droppedReported);
        QByteArray noteBytes = Text8::encodeForFile(note);
        const qsizetype noteSize = noteBytes.size();
        if (m_writer.write(std::move(noteBytes))) {
            m_droppedReported = dropped;
            m_fileBytes += noteSize;
        }
    }
    QByteArray bytes = Text8::encodeForFile(line);
    const qsizetype size = bytes.size();
    if (m_writer.write(std::move(bytes)))
        m_fileBytes += size;
    if (m_fileBytes >= m_sizeLimit && !m_continuing)
        continueInNewFile();
}

void DebugLog::continueInNewFile()
{
    m_continuing = true;
    const QString finished = m_path;
    const qint32 start = m_logStart;
    // Found by name beside the finished file: the same name with the next number.
    QString next;
    for (int n = 2; n < 10000 && next.isEmpty(); ++n) {
        const QString candidate = m_folders.DataPath(m_folderId, QStringLiteral("%1-%2").arg(m_logName).arg(n),
                                                     kLogExtension);
        if (!QFileInfo::exists(candidate))
            next = QFileInfo(candidate).completeBaseName();
    }
    writeLine(stamp() + QStringLiteral(" *    Log continues in %1.%2 (size limit %3 bytes)\n")
                            .arg(next, Str(kLogExtension))
                            .arg(m_sizeLimit));
    m_writer.close();
    m_logOpen = false;
    // A finished part of a per-match log goes up like a finished log.
    if (m_integrationActive)
        upload(finished);
    if (openNew(m_folderId, m_logName)) {
        m_logStart = start; // the stamps go on counting from the first part
        writeLine(stamp() + QStringLiteral(" *    Log continued from %1\n").arg(QFileInfo(finished).fileName()));
    }
    m_continuing = false;
}

void DebugLog::upload(const QString& localPath)
{
    if (!m_uploader)
        return;
    // What is sent is the whole file.
    m_writer.drain();
    const QFileInfo local(localPath);
    m_uploader(localPath, Str(kRemoteDebugLogDir) + QLatin1Char('/') + local.fileName());
}

void DebugLog::flushTicks()
{
    if (m_pendingTicks == 0)
        return;
    if (m_logOpen) {
        if (m_pendingTicks == 1)
            writeLine(stamp() + QStringLiteral(" -1 Timer Tick\n"));
        else
            writeLine(stamp() + QStringLiteral(" -1 %1 Timer Ticks\n").arg(m_pendingTicks));
    }
    m_pendingTicks = 0;
}

bool DebugLog::OpenDebugLog(int folderId, const QString& name)
{
    if (m_logOpen || name.isEmpty())
        return false;
    return openNew(folderId, name);
}

bool DebugLog::openNew(int folderId, const QString& name)
{
    // The first free one of name, name-2, name-3, ...: an earlier run's log
    // (perhaps the one that tells why it crashed) is never emptied.
    bool opened = false;
    for (int n = 1; n < 10000 && !opened; ++n) {
        const QString candidate = n == 1 ? name : QStringLiteral("%1-%2").arg(name).arg(n);
        m_file.setFileName(m_folders.DataPath(folderId, candidate, kLogExtension));
        opened = m_file.open(QIODevice::WriteOnly | QIODevice::NewOnly);
        if (!opened && !m_file.exists())
            return false; // not a name clash: the folder cannot be written
    }
    if (!opened)
        return false;
    m_path = m_file.fileName();
    const int fd = ::dup(m_file.handle());
    m_file.close();
    if (fd < 0)
        return false;
    m_writer.attach(fd);
    m_fileBytes = 0;
    m_folderId = folderId;
    m_logName = name;
    m_logStart = m_clock.nowMs();
    m_logOpen = true;
    // The first placeholder names the station the log comes from.
    writeLine(QStringLiteral("LOG START on %1 at %2\n")
                  .arg(m_identity,
                       FormatLocalTime("%A %d-%b-%Y %I:%M:%S %p %z", m_wallClock.now())));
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
    flushTicks();
    if (!m_logOpen)
        return;
    if (position == -1)
        writeLine(stamp() + QStringLiteral(" *    ") + text + QLatin1Char('\n'));
    else
        writeLine(stamp() + QLatin1Char(' ') + QString::number(position) + QStringLiteral("    ") + text
                  + QLatin1Char('\n'));
}

void DebugLog::LogTick(int position, const QString& text)
{
    if (position == -1 && text == QLatin1String("Timer Tick")) {
        ++m_pendingTicks;
        return;
    }
    LogEvent(position, text);
}

void DebugLog::LogMessage(int number, int marker, const QString& text)
{
    flushTicks();
    if (!m_logOpen)
        return;
    writeLine(stamp() + QLatin1Char(' ') + QString::number(number) + QLatin1Char(' ')
              + QString::fromLatin1(MarkerText(marker)) + QLatin1Char(' ') + text + QLatin1Char('\n'));
}

void DebugLog::LogDump(int number, int marker, QByteArrayView bytes)
{
    flushTicks();
    if (!m_logOpen)
        return;
    // A dump line differs from a message line by the colon after the stamp.
    writeLine(stamp() + QStringLiteral(": ") + QString::number(number) + QLatin1Char(' ')
              + QString::fromLatin1(MarkerText(marker)) + QLatin1Char(' ') + HexText(bytes)
              + QLatin1Char('\n'));
}

void DebugLog::CloseMatchLog()
{
    if (!m_integrationActive || !m_logOpen)
        return;
    // Its own name, which has a "-2" when the plain one was taken.
    const QString finished = m_path;
    flushTicks(); // they belong to the match that ends, not to the next log
    m_writer.close();
    m_logOpen = false;
    if (!m_matchLogName.isEmpty())
        upload(finished);
}

void DebugLog::RotateMatchLog(const QString* currentMatchNumber)
{
    if (!m_integrationActive)
        return;
    CloseMatchLog();
    if (currentMatchNumber == nullptr)
        return;
    // The match number comes from a schedule file: it must not lead the file
    // out of its folder, nor name a directory on the server.
    QString number = *currentMatchNumber;
    for (QChar& c : number)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = QLatin1Char('_');
    m_matchLogName = QStringLiteral("%1_%2_%3").arg(m_identity, number).arg(m_matchLogCounter);
    ++m_matchLogCounter;
    OpenDebugLog(kMatchLogFolder, m_matchLogName);
}
