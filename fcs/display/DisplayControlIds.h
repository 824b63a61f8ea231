#pragma once

#include <array>

// Dialog ids of the audience display's controls.
namespace DisplayControlIds {
inline constexpr int kClock = 188;
inline constexpr int kPrompt = 265;
inline constexpr int kMatchName = 172;
inline constexpr int kPeriod = 190;
// The period in words where no period picture is shown (between periods, after the match).
inline constexpr int kPhaseCaption = 191;
inline constexpr int kCloseButton = 8;
inline constexpr int kRestoreButton = 9;
// By team slot (0 Red 1, 1 Red 2, 2 Blue 1, 3 Blue 2) or driver position (0 to 7).
inline constexpr std::array<int, 4> kNameIds{168, 169, 170, 171};
inline constexpr std::array<int, 4> kBatteryIds{248, 230, 231, 232};
inline constexpr std::array<int, 4> kWifiIds{229, 236, 239, 245};
inline constexpr std::array<int, 8> kJoystickIds{233, 234, 237, 238, 240, 241, 246, 247};
inline constexpr std::array<int, 4> kLogoIds{225, 226, 227, 228};
}
