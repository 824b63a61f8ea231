#pragma once

class CCompetition;

// The main window's controls in Qt layouts, so the window scales with its
// size: the status texts and the buttons of the four positions share the
// added width and height, the fonts grow with the window, and a full-HD
// screen is used rather than filled with empty margins.
namespace MainWindowLayout {

// The size the window opens at; every E-Stop button is at least 48 px high there.
inline constexpr int kDefaultWidth = 900;
inline constexpr int kDefaultHeight = 640;

// Puts the window's registered controls into layouts; called once, after they are built.
void Install(CCompetition& window);

}
