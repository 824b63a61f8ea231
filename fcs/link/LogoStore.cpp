/*
 * Stores a module's logo as two "<number>.png" copies, one in the team logo folder and one in the
 * timer logo folder. Save decides among three paths: keeping copies that already match, writing a
 * new team copy, or falling back to the default icon. It reports the outcome as StoredLogo flags
 * together with the loaded picture. The file helpers read, compare, write and copy, removing a
 * failed write so no partial file stays behind.
 */
#include "fcs/link/LogoStore.h"

#include "platform/FolderFile.h"
#include "platform/TeamNumber.h"

#include <QDir>
#include <QFile>

namespace {
bool readFile(const QString& path, QByteArray& bytes)
{
    QFile file(path);
    // False when the file cannot be opened or a read error occurs; bytes may then hold only part
    // of it.
    if (!file.open(QIODevice::ReadOnly))
        return false;
    bytes = file.readAll();
    return file.error() == QFileDevice::NoError;
}

bool sameContent(const QString& path, const QByteArray& bytes)
{
    QByteArray stored;
    return readFile(path, stored) && stored == bytes;
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const bool written = file.write(bytes) == bytes.size();
    file.close();
    if (!written || file.error() != QFileDevice::NoError) {
        // A short or failed write is deleted, so a later sameContent never matches a truncated
        // copy.
        QFile::remove(path);
        return false;
    }
    return true;
}

void copyDefault(const QString& defaultIcon, const QString& target, const QDateTime& now)
{
    // Removed first because QFile::copy does not overwrite an existing file.
    QFile::remove(target);
    if (defaultIcon.isEmpty() || !QFile::copy(defaultIcon, target))
        return;
    QFile copy(target);
    // The copy gets the time of storing, not the default icon's own modification time.
    if (copy.open(QIODevice::ReadWrite))
        copy.setFileTime(now, QFileDevice::FileModificationTime);
}
}

QString LogoStore::FileName(const QString& teamNumber)
{
    // Anything that is not a valid team number gives an empty name, which makes both paths empty.
    return TeamNumber::IsValid(teamNumber) ? teamNumber + QStringLiteral(".png") : QString();
}

QString LogoStore::TeamLogoPath(const QString& teamNumber) const
{
    return FolderFile::PathIn(m_folders.teamLogoDir, FileName(teamNumber));
}

QString LogoStore::TimerLogoPath(const QString& teamNumber) const
{
    return FolderFile::PathIn(m_folders.teamTimerLogoDir, FileName(teamNumber));
}

LogoStore::Outcome LogoStore::Save(const QByteArray& bytes, const QString& teamNumber,
                                   const QDateTime& now) const
{
    Outcome out;
    const QString teamLogo = TeamLogoPath(teamNumber);
    const QString timerLogo = TimerLogoPath(teamNumber);
    // Without folders, or without a team number to name the copies, there is
    // nowhere to keep one (never the working folder, never outside the folders).
    if (teamLogo.isEmpty() || timerLogo.isEmpty()) {
        out.useDefaultLogo = true;
        return out;
    }
    // Starts as written and is cleared below when nothing new is stored or the default replaces
    // it.
    out.logoWritten = true;
    QDir().mkpath(m_folders.teamLogoDir);
    QDir().mkpath(m_folders.teamTimerLogoDir);

    // 3072 bytes or more counts as too big: exactly kMaxLogoBytes already falls back.
    if (bytes.size() >= kMaxLogoBytes) {
        out.useDefaultLogo = true;
    } else {
        QByteArray defaultIcon;
        if (!m_folders.defaultIcon.isEmpty() && readFile(m_folders.defaultIcon, defaultIcon)
            && defaultIcon == bytes)
            out.useDefaultLogo = true; // the module serves the default picture
    }

    if (!out.useDefaultLogo) {
        // If both copies match, nothing is written and the logo stays on the timer. If only the
        // team copy matches, the files are left alone, logoWritten stays true and logoOnTimer
        // false.
        if (sameContent(teamLogo, bytes)) {
            if (sameContent(timerLogo, bytes)) {
                out.logoWritten = false;
                out.logoOnTimer = true;
            }
        } else {
            QFile::remove(teamLogo);
            // The timer copy goes with the old logo; the new one is written only as the team copy,
            // so the timer shows no logo that has not been approved.
            QFile::remove(timerLogo);
            if (!writeFile(teamLogo, bytes))
                out.useDefaultLogo = true;
        }
    }

    // Reached for an oversized logo, for one equal to the default icon, or for a failed write.
    // Both copies become the default icon, and it counts as already on the timer.
    if (out.useDefaultLogo) {
        copyDefault(m_folders.defaultIcon, teamLogo, now);
        copyDefault(m_folders.defaultIcon, timerLogo, now);
        out.logoWritten = false;
        out.logoOnTimer = true;
    }

    // A stored copy that is no picture is not kept.
    if (!out.picture.load(teamLogo))
        QFile::remove(teamLogo);
    return out;
}
