#pragma once

#include <QList>
#include <QRect>
#include <QSize>

class QWidget;

// Where a window the program opens over the main window goes. The stop
// buttons (E-Stop All and each position's E-Stop) must stay visible and
// clickable whatever is open, so no placement covers one of them: the window
// goes beside the main window where the screen has room, else over the part
// of it that holds no stop, shrunk (down to its minimum) where it must be.
namespace WindowPlacement {

struct Request {
    QRect available;     // the screen's usable area (without task bars)
    QSize size;          // the frame size the window would like
    QSize minimum;       // the least frame size it can take; size when empty
    QRect mainWindow;    // the main window's frame: kept clear where the screen has room
    QList<QRect> stops;  // the stop buttons, in screen coordinates
};

// Space left between a placed window and a stop button, so that a frame a
// little larger than reckoned still leaves the button whole.
inline constexpr int kStopGap = 8;

// Whether place covers a stop, or comes within kStopGap of one.
bool CoversAStop(const QRect& place, const QList<QRect>& stops);

// The frame rectangle for the window: inside available, clear of every stop
// (and kStopGap around it), as large as it fits up to size; beside the main
// window when that is possible, else where it covers the least of it, and
// then as close to it as it can be. When no place of at least minimum is
// clear of the stops (a screen smaller than the main window), the minimum
// where it covers the least of them.
QRect Place(const Request& request);

// The rectangles of the visible ones of stops, in screen coordinates.
QList<QRect> StopRects(const QList<const QWidget*>& stops);

// Moves window (before it is shown) clear of the stops, on the screen of the
// main window, and shrinks it where it must (never below its minimum size).
// The frame the window manager adds is taken to be the main window's.
void PlaceClearOfStops(QWidget& window, const QWidget& mainWindow, const QList<const QWidget*>& stops);

} // namespace WindowPlacement
