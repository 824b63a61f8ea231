/*
 * Fixed colours for the audience display, with the alliance colour chosen per team slot by
 * IsRedSlot. TextPairs lists every text colour together with the background it sits on. It takes
 * the status colours as packed preference values.
 */
#include "fcs/display/DisplayColours.h"

#include "fcs/controls/PackedColor.h"
#include "fcs/controls/ReadableColour.h"

namespace DisplayColours {

QColor Background()
{
    return Qt::black;
}

bool IsRedSlot(int slot)
{
    // Every other value counts as Blue, including negative slots and slots of 4 or more.
    return slot == 0 || slot == 1;
}

QColor AllianceColour(int slot)
{
    return IsRedSlot(slot) ? QColor(198, 40, 40) : QColor(21, 101, 192);
}

QColor CardColour(int slot)
{
    return IsRedSlot(slot) ? QColor(46, 10, 12) : QColor(8, 20, 48);
}

QColor NameText()
{
    return Qt::white;
}

QColor CaptionText()
{
    return Qt::white;
}

QColor TextOnStatus(const QColor& status)
{
    return ReadableColour::CaptionFor(status);
}

QList<TextPair> TextPairs(int errorColour, int cautionColour)
{
    // FromPacked converts the packed values; when no values are passed in, the header's default
    // constants are used.
    const QColor error = FromPacked(errorColour);
    const QColor caution = FromPacked(cautionColour);
    return {
        {QStringLiteral("Red team name"), NameText(), AllianceColour(0)},
        {QStringLiteral("Blue team name"), NameText(), AllianceColour(2)},
        {QStringLiteral("team name, error"), TextOnStatus(error), error},
        {QStringLiteral("team name, warning"), TextOnStatus(caution), caution},
        {QStringLiteral("match name, prompt, period"), CaptionText(), Background()},
    };
}

}
