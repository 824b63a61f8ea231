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
QRect WindowedDisplayPlace(const QList<ScreenList::Screen>& screens, const QRect& mainWindow,
                           const QRect& onScreen, QSize minimum, const QMargins& frame = {});
