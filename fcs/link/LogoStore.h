#pragma once

#include "fcs/link/TeamLogoFolders.h"

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QString>

// Stores a logo downloaded from a module as the team's copies: "teamlogo" for
// the program, "teamtimerlogo" once it is approved for the audience display.
// A logo too big to be a team logo, or one that cannot be written, gives way
// to the default icon.
class LogoStore {
public:
    static constexpr qsizetype kMaxLogoBytes = 3072;

    struct Outcome {
        bool useDefaultLogo = false;
        bool logoWritten = false;
        bool logoOnTimer = false;
        QImage picture; // the stored "teamlogo" copy; null when it cannot be loaded
    };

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
