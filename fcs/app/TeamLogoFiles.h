#pragma once

#include <QString>

class DataFolders;
class LogoStore;
class Prompt;
class QByteArray;
struct StoredLogo;
struct TeamLogoFolders;

// The teams' logo files as the operator's window handles them: the picture
// "Details" shows, whether a team's logo is approved for the audience display,
// and the approval itself, which copies or removes the approved copy. The
// field never does this: it reads and writes the disk and tells the operator
// what failed, so the window does it and posts the field only the outcome.
class TeamLogoFiles {
public:
    // The program's own: the default icon beside it, "teamlogo" and "teamtimerlogo".
    static TeamLogoFolders ProgramFolders(const DataFolders& folders);

    explicit TeamLogoFiles(const TeamLogoFolders& folders);

    // The picture Details shows: the team's stored logo, else the default icon.
    QString shownLogo(const QString& teamNumber, bool useDefaultLogo) const;
    // The team has an approved copy the audience display can open.
    bool approved(const QString& teamNumber) const;

    struct Approval {
        bool approved = false; // what holds afterwards, and what the box shows
        bool changed = false;  // a copy was made or removed: the scoring server follows
    };
    // "Display Logo on Timer" as the operator left it, for a team whose logo
    // was approved before (wasApproved) or not. Approving copies the stored
    // logo over the approved copy; withdrawing removes the approved copy. A
    // copy or removal that fails is told through prompt and changes nothing.
    // Without a team number there is nothing to approve.
    Approval save(const QString& teamNumber, bool wasApproved, bool ticked, Prompt& prompt) const;
    // Stores the logo a team's module served as the team's copies (the
    // positions' rule, see LogoStore).
    StoredLogo storeFetched(const QByteArray& bytes, const QString& teamNumber) const;

private:
    LogoStore store() const;

    QString m_defaultIcon;
    QString m_teamLogoDir;
    QString m_timerLogoDir;
};
