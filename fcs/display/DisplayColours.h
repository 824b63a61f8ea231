#pragma once

#include <QColor>
#include <QList>
#include <QString>

// The colours of the audience display. Texts stand on the alliance colours or
// on black; a status colour behind a team name takes black or white text,
// whichever reads better on it.
namespace DisplayColours {

// The status colours' defaults (packed blue x 65536 + green x 256 + red), as in the preferences.
inline constexpr int kDefaultErrorColour = 3947775;
inline constexpr int kDefaultCautionColour = 65535;

QColor Background();
// Team slots 0 and 1 are Red, 2 and 3 Blue.
bool IsRedSlot(int slot);
// Behind the team name, and the edge of the team's card.
QColor AllianceColour(int slot);
// The inside of the team's card, behind its pictures.
QColor CardColour(int slot);
// The team name on its alliance colour.
QColor NameText();
// The match name, the prompt and the period in words, on the background.
QColor CaptionText();
// The team name on a status colour.
QColor TextOnStatus(const QColor& status);

// One text colour on the background it is drawn on.
struct TextPair {
    QString role;
    QColor text;
    QColor background;
};
// Every text colour pair the display draws, with the status colours given (packed).
QList<TextPair> TextPairs(int errorColour = kDefaultErrorColour, int cautionColour = kDefaultCautionColour);

}
