#include "fcs/link/LogoStore.h"

#include <QDir>
#include <QFile>

namespace {
bool readFile(const QString& path, QByteArray& bytes)
{
    QFile file(path);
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
        QFile::remove(path);
        return false;
    }
    return true;
}

void copyDefault(const QString& defaultIcon, const QString& target, const QDateTime& now)
{
    QFile::remove(target);
    if (defaultIcon.isEmpty() || !QFile::copy(defaultIcon, target))
        return;
    QFile copy(target);
    if (copy.open(QIODevice::ReadWrite))
        copy.setFileTime(now, QFileDevice::FileModificationTime);
}
}

QString LogoStore::FileName(const QString& teamNumber)
{
    QString name;
    for (const QChar c : teamNumber)
        name += (c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('_')) ? c : QLatin1Char('_');
    if (name.isEmpty())
        name = QStringLiteral("_");
    return name + QStringLiteral(".png");
}

QString LogoStore::TeamLogoPath(const QString& teamNumber) const
{
    return QDir(m_folders.teamLogoDir).filePath(FileName(teamNumber));
}

QString LogoStore::TimerLogoPath(const QString& teamNumber) const
{
    return QDir(m_folders.teamTimerLogoDir).filePath(FileName(teamNumber));
}

LogoStore::Outcome LogoStore::Save(const QByteArray& bytes, const QString& teamNumber,
                                   const QDateTime& now) const
{
    Outcome out;
    // Without folders there is nowhere to keep a copy (never the working folder).
    if (m_folders.teamLogoDir.isEmpty() || m_folders.teamTimerLogoDir.isEmpty()) {
        out.useDefaultLogo = true;
        return out;
    }
    out.logoWritten = true;
    const QString teamLogo = TeamLogoPath(teamNumber);
    const QString timerLogo = TimerLogoPath(teamNumber);
    QDir().mkpath(m_folders.teamLogoDir);
    QDir().mkpath(m_folders.teamTimerLogoDir);

    if (bytes.size() >= kMaxLogoBytes) {
        out.useDefaultLogo = true;
    } else {
        QByteArray defaultIcon;
        if (!m_folders.defaultIcon.isEmpty() && readFile(m_folders.defaultIcon, defaultIcon)
            && defaultIcon == bytes)
            out.useDefaultLogo = true; // the module serves the default picture
    }

    if (!out.useDefaultLogo) {
        if (sameContent(teamLogo, bytes)) {
            if (sameContent(timerLogo, bytes)) {
                out.logoWritten = false;
                out.logoOnTimer = true;
            }
        } else {
            QFile::remove(teamLogo);
            QFile::remove(timerLogo);
            if (!writeFile(teamLogo, bytes))
                out.useDefaultLogo = true;
        }
    }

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
