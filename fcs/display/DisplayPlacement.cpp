/*
 * Picks the client rectangle for a windowed audience display. screenFor chooses the screen. When
 * the main window is not on that screen, the display is centred at two thirds of it; otherwise
 * besideMainWindow places it. A place that would cover a stop button is handed to
 * WindowPlacement::Place instead. All the work is done on frame rectangles, and the frame is
 * removed only at the end.
 */
#include "fcs/display/DisplayPlacement.h"

#include "fcs/controls/WindowPlacement.h"

#include <algorithm>

namespace {

qint64 area(const QRect& rect)
{
    // Empty rectangles count as 0, so they never win a comparison; the product is taken in 64
    // bits.
    return rect.isEmpty() ? 0 : qint64(rect.width()) * rect.height();
}

int screenFor(const QList<ScreenList::Screen>& screens, const QRect& onScreen, const QRect& mainWindow)
{
    // onScreen is tried before the main window. An empty rectangle, or one that overlaps no screen
    // (LargestOverlapScreen below 0), falls through to the next.
    for (const QRect& rect : {onScreen, mainWindow}) {
        if (rect.isEmpty())
            continue;
        const int best = LargestOverlapScreen(screens, rect);
        if (best >= 0)
            return best;
    }
    for (int i = 0; i < screens.size(); ++i) {
        if (screens[i].primary)
            return i;
    }
    // When no screen is marked primary, the first screen is used.
    return 0;
}

QSize boundedTo(QSize size, QSize bound)
{
    // The size is also kept at least 1x1, so even a zero minimum needs some room.
    return size.boundedTo(bound).expandedTo(QSize(1, 1));
}

}

namespace {
QRect besideMainWindow(const QRect& usable, const QRect& mainWindow, QSize framedMinimum);
}

QRect WindowedDisplayPlace(const QList<ScreenList::Screen>& screens, const QRect& mainWindow,
                           const QRect& onScreen, QSize minimum, const QMargins& frame,
                           const QList<QRect>& stops, QSize smallest)
{
    if (screens.isEmpty())
        return {};
    const QRect usable = screens[screenFor(screens, onScreen, mainWindow)].usable();
    // The minimum grows by the frame but is never made larger than the screen.
    const QSize framedMinimum = boundedTo(minimum.grownBy(frame), usable.size());

    if (mainWindow.isEmpty() || !mainWindow.intersects(usable)) {
        // For example, a usable area of 1920x1080 gives a 1280x720 window centred on it, unless
        // the framed minimum is larger.
        const QSize size = boundedTo((usable.size() * 2 / 3).expandedTo(framedMinimum), usable.size());
        QRect place(QPoint(), size);
        place.moveCenter(usable.center());
        return place.marginsRemoved(frame);
    }

    const QRect place = besideMainWindow(usable, mainWindow, framedMinimum);
    if (!WindowPlacement::CoversAStop(place, stops))
        return place.marginsRemoved(frame);
    // When smallest is invalid, minimum is used in its place.
    const QSize framedSmallest = (smallest.isValid() ? smallest : minimum).grownBy(frame);
    return WindowPlacement::Place({usable, framedMinimum, framedSmallest, mainWindow, stops}).marginsRemoved(frame);
}

namespace {

// The largest free part of the screen beside the main window that holds
// framedMinimum; else framedMinimum at the screen's edge where it covers the
// least of the main window. Frame rectangles.
QRect besideMainWindow(const QRect& usable, const QRect& mainWindow, QSize framedMinimum)
{
    // The free parts of the screen right of, left of, below and above the main window.
    const QRect main = mainWindow.intersected(usable);
    // Where the main window touches a screen edge, the part on that side is empty and fails the
    // size check below.
    const QRect free[] = {
        QRect(QPoint(main.right() + 1, usable.top()), usable.bottomRight()),
        QRect(usable.topLeft(), QPoint(main.left() - 1, usable.bottom())),
        QRect(QPoint(usable.left(), main.bottom() + 1), usable.bottomRight()),
        QRect(usable.topLeft(), QPoint(usable.right(), main.top() - 1)),
    };
    QRect best;
    for (const QRect& part : free) {
        // The comparison is strict, so on equal areas the earlier part is kept, in the order
        // right, left, below, above.
        if (part.width() >= framedMinimum.width() && part.height() >= framedMinimum.height()
            && area(part) > area(best))
            best = part;
    }
    if (!best.isEmpty())
        return best;

    // No room beside it: the least size, at the edge where it covers least.
    const QSize size = framedMinimum;
    // The corners in order are top right, top left, bottom right and bottom left, and ties keep
    // the earlier one. For example, on a 1920-wide screen with the main window filling its left
    // 1200 pixels, the right corners overlap the main window only when the minimum is wider than
    // 720.
    const QRect atEdge[] = {
        QRect(QPoint(usable.right() - size.width() + 1, usable.top()), size),
        QRect(usable.topLeft(), size),
        QRect(QPoint(usable.right() - size.width() + 1, usable.bottom() - size.height() + 1), size),
        QRect(QPoint(usable.left(), usable.bottom() - size.height() + 1), size),
    };
    const QRect* least = &atEdge[0];
    for (const QRect& place : atEdge) {
        if (area(place.intersected(mainWindow)) < area(least->intersected(mainWindow)))
            least = &place;
    }
    return *least;
}

}
