#include "fcs/controls/WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <initializer_list>
#include <optional>

namespace WindowPlacement {
namespace {

qint64 area(const QRect& rect)
{
    return rect.isEmpty() ? 0 : qint64(rect.width()) * rect.height();
}

bool atLeast(QSize size, QSize minimum)
{
    return size.width() >= minimum.width() && size.height() >= minimum.height();
}

// How good a place is, better first: clear of the main window, large, covering
// little of the main window, close to it.
struct Score {
    bool clearOfMain = false;
    qint64 size = 0;
    qint64 overMain = 0;
    qint64 distance = 0;

    bool betterThan(const Score& other) const
    {
        if (clearOfMain != other.clearOfMain)
            return clearOfMain;
        if (size != other.size)
            return size > other.size;
        if (overMain != other.overMain)
            return overMain < other.overMain;
        return distance < other.distance;
    }
};

Score score(const QRect& place, const QRect& mainWindow)
{
    const qint64 over = area(place.intersected(mainWindow));
    const QPoint d = place.center() - mainWindow.center();
    return {over == 0, area(place), over, qint64(d.x()) * d.x() + qint64(d.y()) * d.y()};
}

// The window's size within room: whole, else scaled down keeping its shape,
// else cut to the room; none below minimum.
std::optional<QSize> sizeIn(QSize room, QSize size, QSize minimum)
{
    if (atLeast(room, size))
        return size;
    const QSize scaled = size.scaled(room, Qt::KeepAspectRatio);
    if (atLeast(scaled, minimum))
        return scaled;
    const QSize cut = size.boundedTo(room);
    if (atLeast(cut, minimum))
        return cut;
    return std::nullopt;
}

// The places of a window of size within room worth comparing: at room's
// edges, and beside, and centred on, the main window.
QList<QRect> placesIn(const QRect& room, QSize size, const QRect& mainWindow)
{
    const auto clamp = [](int v, int low, int high) { return std::max(low, std::min(v, high)); };
    const int lastX = room.right() - size.width() + 1;
    const int lastY = room.bottom() - size.height() + 1;
    QList<int> xs{room.left(), lastX}, ys{room.top(), lastY};
    if (!mainWindow.isEmpty()) {
        for (int x : {mainWindow.right() + 1, mainWindow.left() - size.width(),
                      mainWindow.center().x() - size.width() / 2})
            xs.append(clamp(x, room.left(), lastX));
        for (int y : {mainWindow.bottom() + 1, mainWindow.top() - size.height(),
                      mainWindow.center().y() - size.height() / 2})
            ys.append(clamp(y, room.top(), lastY));
    }
    QList<QRect> places;
    for (int x : xs)
        for (int y : ys)
            places.append(QRect(QPoint(x, y), size));
    return places;
}

}

bool CoversAStop(const QRect& place, const QList<QRect>& stops)
{
    return std::any_of(stops.begin(), stops.end(), [&place](const QRect& stop) {
        return stop.adjusted(-kStopGap, -kStopGap, kStopGap, kStopGap).intersects(place);
    });
}

QRect Place(const Request& request)
{
    const QRect& available = request.available;
    if (available.isEmpty())
        return {};
    const QSize size = request.size.boundedTo(available.size()).expandedTo(QSize(1, 1));
    const QSize minimum =
        (request.minimum.isValid() ? request.minimum : request.size).boundedTo(size).expandedTo(QSize(1, 1));

    QList<QRect> obstacles;
    for (const QRect& stop : request.stops) {
        const QRect grown = stop.adjusted(-kStopGap, -kStopGap, kStopGap, kStopGap).intersected(available);
        if (!grown.isEmpty())
            obstacles.append(grown);
    }
    const auto clear = [&obstacles](const QRect& place) {
        return std::none_of(obstacles.begin(), obstacles.end(),
                            [&place](const QRect& o) { return o.intersects(place); });
    };

    // Every room bounded by the screen's edges, the stops' sides and the main
    // window's (the largest empty rectangles, and those beside the main
    // window, are among them).
    QList<int> lefts{available.left()}, rights{available.right()}, tops{available.top()},
        bottoms{available.bottom()};
    QList<QRect> sides = obstacles;
    if (!request.mainWindow.isEmpty())
        sides.append(request.mainWindow);
    for (const QRect& o : sides) {
        lefts.append(o.right() + 1);
        rights.append(o.left() - 1);
        tops.append(o.bottom() + 1);
        bottoms.append(o.top() - 1);
    }
    std::optional<QRect> best;
    Score bestScore;
    for (int left : lefts)
        for (int right : rights)
            for (int top : tops)
                for (int bottom : bottoms) {
                    const QRect room(QPoint(left, top), QPoint(right, bottom));
                    if (room.isEmpty() || !available.contains(room) || !clear(room))
                        continue;
                    const std::optional<QSize> fits = sizeIn(room.size(), size, minimum);
                    if (!fits)
                        continue;
                    for (const QRect& place : placesIn(room, *fits, request.mainWindow)) {
                        const Score s = score(place, request.mainWindow);
                        if (!best || s.betterThan(bestScore)) {
                            best = place;
                            bestScore = s;
                        }
                    }
                }
    if (best)
        return *best;

    // The screen is too small to leave every stop free: the least size where
    // it covers the least of them.
    QRect least;
    qint64 leastCovered = -1;
    for (const QRect& place : placesIn(available, minimum, request.mainWindow)) {
        qint64 covered = 0;
        for (const QRect& o : obstacles)
            covered += area(o.intersected(place));
        if (leastCovered < 0 || covered < leastCovered) {
            least = place;
            leastCovered = covered;
        }
    }
    return least;
}

QList<QRect> StopRects(const QList<const QWidget*>& stops)
{
    QList<QRect> rects;
    for (const QWidget* stop : stops) {
        if (stop && stop->isVisible())
            rects.append(QRect(stop->mapToGlobal(QPoint(0, 0)), stop->size()));
    }
    return rects;
}

void PlaceClearOfStops(QWidget& window, const QWidget& mainWindow, const QList<const QWidget*>& stops)
{
    if (!mainWindow.isVisible())
        return; // no stops on the screen to keep clear
    QScreen* screen = QGuiApplication::screenAt(mainWindow.frameGeometry().center());
    if (!screen)
        screen = mainWindow.screen();
    if (!screen)
        return;
    // The window's own size, as showing it would give it.
    window.ensurePolished();
    if (!window.testAttribute(Qt::WA_Resized))
        window.adjustSize();
    const QRect frame = mainWindow.frameGeometry();
    const QRect client = mainWindow.geometry();
    const QMargins margins(client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
                           frame.bottom() - client.bottom());
    // A window laid out by a layout takes no less than the layout asks.
    const QSize minimum = window.minimumSize().expandedTo(window.minimumSizeHint()).boundedTo(window.size());
    const QRect place = Place({screen->availableGeometry(), window.size().grownBy(margins),
                               minimum.grownBy(margins), frame, StopRects(stops)});
    if (!place.isEmpty())
        window.setGeometry(place.marginsRemoved(margins));
}

} // namespace WindowPlacement
