#pragma once

#include "fcs/core/MatchTypes.h"

#include <QRect>

// The main window's control ids, texts and template layout, shared by the
// files the main window is split into.
namespace CompetitionIds {
// Control ids of the main window.
inline constexpr int kMode = 161;
inline constexpr int kSmallTimer = 162;
inline constexpr int kStart = 112;
inline constexpr int kStop = 160;
inline constexpr int kSummary = 192;
inline constexpr int kMatchCaption = 195;
inline constexpr int kRemoveAll = 194;
inline constexpr int kTeamEdit = 168;
inline constexpr int kConnect = 117;
inline constexpr int kStatus = 177;
inline constexpr int kEStop = 172;
inline constexpr int kEStopAll = 176;
inline constexpr int kOnDeckTitle = 191;
inline constexpr int kOnDeckRed = 233;
inline constexpr int kOnDeckBlue = 234;
inline constexpr int kOnDeckRedLabel = 235;
inline constexpr int kOnDeckBlueLabel = 238;
inline constexpr int kSetupMatches = 187;
inline constexpr int kLoadOnDeck = 189;
inline constexpr int kChangeAlliances = 196;
inline constexpr int kSetupJoysticks = 186;
inline constexpr int kTimerDisplay = 190;
inline constexpr int kConfiguration = 197;
inline constexpr int kAbout = 121;
inline constexpr int kQrbReport = 122;
inline constexpr int kChoose = 133;
inline constexpr int kDetails = 129;
inline constexpr int kJoystick = 141;
inline constexpr int kMainGroup = 258;
inline constexpr int kOnDeckGroup = 259;
inline constexpr int kTeamsGroup = 260;
inline constexpr int kFrame = 261;
inline constexpr int kOnDeckBack = 232;
inline constexpr int kStatusBar = 280;

// Texts.
inline constexpr int kAskCloseMidMatch = 5000;
inline constexpr int kAborted = 5001;
inline constexpr int kAskDisconnectMidMatch = 5002;
inline constexpr int kTeamsLocked = 5004;
inline constexpr int kEStopCaption = 5100;
inline constexpr int kCaptionWithKey = 5101;
inline constexpr int kEStopAllCaption = 5102;

inline bool isRunning(MatchPhase phase)
{
    return phase != MatchPhase::Idle && phase != MatchPhase::Waiting && phase != MatchPhase::MatchOver;
}

// A control's rectangle at the template size; position controls by their
// position 0 id and the position.
QRect templateRect(int id);
QRect positionRect(int base, int position);
// The template size.
inline constexpr int kTemplateWidth = 800;
inline constexpr int kTemplateHeight = 550;
// One position's frame at the template size; the next position's is kFrameStep lower.
inline constexpr int kFrameX = 18;
inline constexpr int kFrameY = 228;
inline constexpr int kFrameW = 764;
inline constexpr int kFrameH = 64;
inline constexpr int kFrameStep = 67;
} // namespace CompetitionIds
