#pragma once

// The bound on the style's cache of drawn control faces. The style keys a
// face by the control's palette, and every status colour given to a control
// is a palette of its own, never asked for again once the colour moves on:
// left at Qt's 10 MiB, such faces would add to the program's memory through
// the first hours of a day of matches. The faces of every window on screen fit
// well within this bound; one evicted is drawn again at its next paint.
namespace PixmapCacheBound {

inline constexpr int kLimitKiB = 2048;

// Once, after the application object exists.
void Apply();

}
