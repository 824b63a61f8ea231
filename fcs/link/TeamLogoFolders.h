#pragma once

#include <QString>

// Where a position keeps its team's logo: the default icon that ships with the
// program, and the folders of the stored copies ("teamlogo", and "teamtimerlogo"
// for the approved copy the audience display shows).
struct TeamLogoFolders {
    QString defaultIcon;
    QString teamLogoDir;
    QString teamTimerLogoDir;
};
