// Where the windows the program opens go: never over a stop button, beside
// the main window where the screen has room, shrunk only where it must be.
#include "fcs/controls/WindowPlacement.h"

#include <gtest/gtest.h>

namespace {

const QRect kSmall(0, 0, 1366, 768);
const QRect kSmallUsable(0, 0, 1366, 728); // a task bar at the bottom
const QRect kFullHd(0, 0, 1920, 1080);

// The main window's stops where it lays them out at its default size (a
// 904 x 697 frame): E-Stop All across the left half near the top, an E-Stop
// at the right end of each of the four position rows.
QList<QRect> stopsOf(const QRect& main)
{
    QList<QRect> stops{QRect(main.topLeft() + QPoint(21, 106), QSize(417, 48))};
    for (int t = 0; t < 4; ++t)
        stops.append(QRect(main.topLeft() + QPoint(751, 285 + 91 * t), QSize(121, 56)));
    return stops;
}

std::string text(const QRect& r)
{
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x"
        + std::to_string(r.height());
}

TEST(WindowPlacement, NeverOverAStopOnEitherScreen)
{
    const QSize display(808, 584), displaySmallest(408, 309);
    struct Case {
        const char* what;
        QRect available, main;
        QSize size, minimum;
        bool besideMain; // clear of the main window altogether
        bool whole;      // at the size asked
    };
    const QRect centredSmall(231, 16, 904, 697), centredHd(508, 191, 904, 697);
    const QRect leftSmall(0, 0, 904, 697), leftHd(0, 0, 904, 697);
    const Case cases[] = {
        // The audience display (its content scales) and the dialogs, which keep their size.
        {"display, 1366 x 768, main window centred", kSmallUsable, centredSmall, display, displaySmallest, false, false},
        {"display, 1366 x 768, main window at the left", kSmallUsable, leftSmall, display, displaySmallest, true, false},
        {"display, 1920 x 1080, main window centred", kFullHd, centredHd, display, displaySmallest, true, false},
        {"display, 1920 x 1080, main window at the left", kFullHd, leftHd, display, displaySmallest, true, true},
        {"Details, 1366 x 768", kSmallUsable, centredSmall, QSize(430, 520), {}, false, true},
        {"Details, 1920 x 1080", kFullHd, centredHd, QSize(430, 520), {}, true, true},
        {"Assign Controllers, 1366 x 768", kSmall, centredSmall, QSize(864, 574), {}, false, true},
        {"Assign Controllers, 1920 x 1080", kFullHd, centredHd, QSize(864, 574), {}, false, true},
        {"Teams Found, 1366 x 768", kSmallUsable, leftSmall, QSize(500, 400), {}, false, true},
        {"a message box, 1920 x 1080", kFullHd, centredHd, QSize(320, 140), {}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QList<QRect> stops = stopsOf(c.main);
        const QRect place = WindowPlacement::Place({c.available, c.size, c.minimum, c.main, stops});
        SCOPED_TRACE(text(place));
        EXPECT_TRUE(c.available.contains(place)) << "on the screen, whole";
        for (const QRect& stop : stops)
            EXPECT_FALSE(place.intersects(stop.adjusted(-WindowPlacement::kStopGap, -WindowPlacement::kStopGap,
                                                        WindowPlacement::kStopGap, WindowPlacement::kStopGap)))
                << "clear of the stop at " << text(stop);
        EXPECT_EQ(!place.intersects(c.main), c.besideMain);
        EXPECT_EQ(place.size() == c.size, c.whole);
        const QSize least = c.minimum.isValid() ? c.minimum : c.size;
        EXPECT_GE(place.width(), least.width());
        EXPECT_GE(place.height(), least.height());
    }
}

TEST(WindowPlacement, BesideTheMainWindowAndCloseToIt)
{
    // Room on the right: the window there, at its size, against the main window.
    const QRect main(0, 0, 900, 640);
    const QRect place = WindowPlacement::Place({kFullHd, QSize(430, 520), {}, main, stopsOf(main)});
    EXPECT_EQ(place, QRect(900, 59, 430, 520)) << text(place) << ": level with its middle";
    // The largest room when none holds it whole, in its own shape.
    const QRect shrunk = WindowPlacement::Place({QRect(0, 0, 1300, 700), QSize(800, 550), QSize(200, 100), main, {}});
    EXPECT_EQ(shrunk.size(), QSize(400, 275)) << text(shrunk);
    EXPECT_EQ(shrunk.left(), 900);
}

TEST(WindowPlacement, AScreenTooSmallForAnyClearPlace)
{
    // The least size where it covers least of the stops; on the screen all the same.
    const QRect screen(0, 0, 900, 640);
    const QList<QRect> stops = stopsOf(screen);
    const QRect place = WindowPlacement::Place({screen, QSize(860, 540), {}, screen, stops});
    EXPECT_TRUE(screen.contains(place)) << text(place);
    EXPECT_EQ(place.size(), QSize(860, 540));
    EXPECT_TRUE(WindowPlacement::CoversAStop(place, stops));
    EXPECT_TRUE(WindowPlacement::Place({{}, QSize(10, 10), {}, screen, stops}).isEmpty()) << "no screen";
}

}
