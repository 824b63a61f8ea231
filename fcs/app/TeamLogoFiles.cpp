/*
 * Resolves, approves and stores team logos on disk for the operator's window, building a LogoStore
 * from the three folders on each call. Approval means the timer copy can be opened. save compares
 * the box before and after, copying the team logo over the timer copy or removing it. Failures are
 * reported through the prompt.
 */
#include "fcs/app/TeamLogoFiles.h"

#include "fcs/app/DataFolders.h"
#include "fcs/display/ImageLookup.h"
#include "fcs/link/LogoStore.h"
#include "fcs/link/TeamLogoFolders.h"
#include "platform/Prompt.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

TeamLogoFolders TeamLogoFiles::ProgramFolders(const DataFolders& folders)
{
    return {ImageLookup::ImageFile(QStringLiteral("teamicon.GIF")), folders.FolderPath(189), folders.FolderPath(278)};
}

TeamLogoFiles::TeamLogoFiles(const TeamLogoFolders& folders)
    : m_defaultIcon(folders.defaultIcon), m_teamLogoDir(folders.teamLogoDir), m_timerLogoDir(folders.teamTimerLogoDir)
{
}

LogoStore TeamLogoFiles::store() const
{
    return LogoStore({m_defaultIcon, m_teamLogoDir, m_timerLogoDir});
}

QString TeamLogoFiles::shownLogo(const QString& teamNumber, bool useDefaultLogo) const
{
    if (!useDefaultLogo) {
        const QString stored = store().TeamLogoPath(teamNumber);
        // A stored path that no longer names a regular file falls back to the default icon.
        if (!stored.isEmpty() && QFileInfo(stored).isFile())
            return stored;
    }
    return m_defaultIcon;
}

bool TeamLogoFiles::approved(const QString& teamNumber) const
{
    const QString timerCopy = store().TimerLogoPath(teamNumber);
    QFile logo(timerCopy);
    // A copy that exists but cannot be opened for reading does not count as approved.
    return !timerCopy.isEmpty() && logo.open(QIODevice::ReadOnly);
}

TeamLogoFiles::Approval TeamLogoFiles::save(const QString& teamNumber, bool wasApproved, bool ticked,
                                            Prompt& prompt) const
{
    const LogoStore logos = store();
    const QString timerCopy = logos.TimerLogoPath(teamNumber);
    // No timer path for this team number: returns not approved, not changed.
    if (timerCopy.isEmpty())
        return {};
    // Box left as it was: no file is touched.
    if (wasApproved == ticked)
        return {ticked, false};
    if (!ticked) {
        QFile file(timerCopy);
        if (file.exists() && !file.remove()) {
            prompt.show(QStringLiteral("Unable to delete %1 because %2").arg(timerCopy, file.errorString()),
                        Prompt::Icon::Error);
            // Removal failed, so the copy is still there: still approved, nothing changed.
            return {true, false};
        }
        return {false, true};
    }
    QDir().mkpath(QFileInfo(timerCopy).absolutePath());
    // QFile::copy does not overwrite an existing file, so the old copy goes first.
    if (QFile::exists(timerCopy))
        QFile::remove(timerCopy);
    QFile stored(logos.TeamLogoPath(teamNumber));
    if (!stored.copy(timerCopy)) {
        prompt.show(QStringLiteral("Unable to copy %1 to %2 because %3")
                        .arg(stored.fileName(), timerCopy, stored.errorString()),
                    Prompt::Icon::Error);
        // The old copy was already removed, so the team ends up not approved.
        return {false, false};
    }
    return {true, true};
}

StoredLogo TeamLogoFiles::storeFetched(const QByteArray& bytes, const QString& teamNumber) const
{
    return store().Save(bytes, teamNumber, QDateTime::currentDateTime());
}
