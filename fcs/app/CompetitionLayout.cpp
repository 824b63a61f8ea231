/*
 * Maps the main window's control ids to rectangles at the 800 x 550 template size. Fixed controls
 * come from one table by exact id. Per-position controls come from a second table relative to a
 * position's frame, shifted down by kFrameStep for each position. Both lookups scan their table in
 * order and return the first match.
 */
#include "fcs/app/CompetitionIds.h"

namespace CompetitionIds {
namespace {
// Template rectangles of the main window's controls at its 800 x 550 template size.
struct TemplateRect {
    int id;
    int x, y, w, h;
};
constexpr TemplateRect kTemplate[] = {
    {kMainGroup, 8, 8, 384, 166},     {kMode, 20, 30, 170, 30},          {kSmallTimer, 200, 26, 180, 38},
    {kStart, 20, 72, 170, 36},        {kStop, 200, 72, 180, 36},         {kSummary, 20, 116, 360, 48},
    {kOnDeckGroup, 400, 8, 392, 166}, {kOnDeckBack, 412, 28, 240, 136},  {kOnDeckTitle, 420, 36, 224, 22},
    {kOnDeckRedLabel, 420, 66, 48, 22}, {kOnDeckRed, 470, 66, 174, 22},  {kOnDeckBlueLabel, 420, 96, 48, 22},
    {kOnDeckBlue, 470, 96, 174, 22},  {kSetupMatches, 664, 30, 116, 32}, {kLoadOnDeck, 664, 70, 116, 32},
    {kMatchCaption, 12, 180, 300, 24}, {kChangeAlliances, 560, 178, 220, 28},
    {kTeamsGroup, 8, 208, 784, 292},
    {kSetupJoysticks, 8, 508, 124, 32}, {kTimerDisplay, 140, 508, 124, 32}, {kConfiguration, 272, 508, 124, 32},
    {kRemoveAll, 404, 508, 124, 32},  {kAbout, 536, 508, 124, 32},       {kQrbReport, 668, 508, 124, 32},
    {kStatusBar, 0, 550, 800, 22},
};
// Relative to a position's frame, its controls.
struct PositionRect {
    int base; // id of position 0; position t has base + t (joystick icons base + 2t and + 1)
    int x, y, w, h;
};
constexpr PositionRect kPositionTemplate[] = {
    {kTeamEdit, 12, 24, 70, 28},  {kConnect, 90, 22, 96, 32}, {kStatus, 194, 18, 292, 40},
    {kChoose, 494, 22, 72, 32},   {kDetails, 572, 22, 72, 32}, {kJoystick, 652, 30, 16, 16},
    {kJoystick + 1, 672, 30, 16, 16}, {kEStop, 694, 22, 62, 32},
};
}

QRect templateRect(int id)
{
    for (const TemplateRect& r : kTemplate)
        if (r.id == id)
            return QRect(r.x, r.y, r.w, r.h);
    return {};
}

QRect positionRect(int base, int t)
{
    // Worked example: for kTeamEdit at position 2, frameTop is 228 + 2 * 67 = 362, so the
    // rectangle is (18 + 12, 362 + 24, 70, 28), which is (30, 386, 70, 28). The lookup matches the
    // table's base, so the second joystick icon is found by passing kJoystick + 1 as base.
    const int frameTop = kFrameY + t * kFrameStep;
    for (const PositionRect& r : kPositionTemplate)
        if (r.base == base)
            return QRect(kFrameX + r.x, frameTop + r.y, r.w, r.h);
    // An id in neither table gives a null QRect, and t is not range-checked.
    return {};
}
} // namespace CompetitionIds
