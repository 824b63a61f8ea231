#pragma once

#include "fcs/display/ScreenList.h"

#include <QMargins>
#include <QSize>

// Where a windowed audience display opens when it has no place of its own.
//
// It goes on the screen of onScreen when that is given (the screen a full-screen
// display is leaving), else on the main window's screen. There it goes beside the
// main window, in the largest free part of the screen that holds a window of at
// least minimum; when none does, it takes minimum at the screen's edge where it
// covers the least of the main window. On a screen without the main window it
// opens centred at two thirds of the screen. mainWindow is the main window's
// frame (empty when it is not shown); frame the margins a window's frame adds to
// its client area. The result is the client area; empty when there is no screen.
//
// stops are the main window's stop buttons (screen coordinates): a place
// that would cover one gives way to one clear of them all, down to
// smallest (client size) where the screen has no room for minimum.
QRect WindowedDisplayPlace(const QList<ScreenList::Screen>& screens, const QRect& mainWindow,
                           const QRect& onScreen, QSize minimum, const QMargins& frame = {},
                           const QList<QRect>& stops = {}, QSize smallest = {});

// The least size of a windowed display beside a main window on a small
// screen: it is the operator's view of the display, its content scales.
inline constexpr QSize kWindowedDisplaySmallest{400, 275};
