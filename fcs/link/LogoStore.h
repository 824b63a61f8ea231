#pragma once

#include "fcs/link/TeamLogoFolders.h"

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QString>

// What storing a module's logo came to: the position's logo flags and the
// stored copy's picture. A plain value; the field takes it with the command
// the window posts once it stored the logo.
struct StoredLogo {
    bool useDefaultLogo = false;
    bool logoWritten = false;
    bool logoOnTimer = false;
    QImage picture; // the stored "teamlogo" copy; null when it cannot be loaded
};

// Stores a logo downloaded from a module as the team's copies: "teamlogo" for
// the program, "teamtimerlogo" once it is approved for the audience display.
// A logo too big to be a team logo, or one that cannot be written, gives way
// to the default icon.
class LogoStore {
public:
    static constexpr qsizetype kMaxLogoBytes = 3072;

    using Outcome = StoredLogo;

    explicit LogoStore(TeamLogoFolders folders) : m_folders(std::move(folders)) {}

    Outcome Save(const QByteArray& bytes, const QString& teamNumber, const QDateTime& now) const;

    // The team's copies inside their folders; empty when the team number is
    // not one or the path would leave its folder.
    QString TeamLogoPath(const QString& teamNumber) const;
    QString TimerLogoPath(const QString& teamNumber) const;
    // "<number>.png" for a team number; empty for anything else.
    static QString FileName(const QString& teamNumber);

private:
    TeamLogoFolders m_folders;
};
