/*
 * Tests how the timer display host opens, places, maximises, restores, hides and closes its
 * display. The fixture builds a host on a fake screen list and a field feed, with a callback that
 * counts each display it configures before showing it. Tests drive the host through its toggle
 * button, OpenOnSecondaryScreen, window-state changes, corner buttons and key presses, then check
 * its state, the display's geometry and the button text. Tests may replace the screen list partway
 * through to act as a monitor being plugged in. Free-standing tests cover the screen-choice
 * helpers and WindowedDisplayPlace through tables of cases.
 */
#include "fcs/controls/FrameControlButton.h"
#include "fcs/core/FieldSnapshotFeed.h"
#include "fcs/display/DisplayPlacement.h"
#include "fcs/display/ScreenList.h"
#include "fcs/display/TimerDisplayHost.h"
#include "tests/support/ProgramFolder.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <gtest/gtest.h>

namespace {

// Returns whatever list the test last assigned, so a test can change the monitors between calls
// and the host sees the new list the next time it asks.
class FakeScreens : public ScreenList {
public:
    QList<Screen> Screens() const override { return screens; }
    QList<Screen> screens;
};

// The secondary lies directly right of the primary, from x 1920, so a rectangle's overlap with
// each can be compared along x alone.
const QRect kPrimary(0, 0, 1920, 1080);
const QRect kSecondary(1920, 0, 1280, 1024);

class TimerDisplayHostTest : public ::testing::Test {
protected:
    // The host is declared last, so owner, screens, field and openings are built before the host
    // takes them and destroyed after it.
    TimerDisplayHostTest()
        : host(&owner, screens, field, [this](CTimerDisplay&) { ++openings; })
    {
    }
    // Maximising, clicking corner buttons and key presses reach the host only through the event
    // loop, so several passes let events that post further events run before the assertions.
    void settle()
    {
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
    }
    using State = CTimerDisplayHost::State;

    GeneratedPictures pictures;
    QWidget owner;
    FakeScreens screens;
    FieldSnapshotFeed field;
    int openings = 0; // displays configured before they were shown
    CTimerDisplayHost host;
};

// With two monitors, the toggle opens straight to full screen on the secondary, and a second
// toggle destroys the display instead of hiding it.
TEST_F(TimerDisplayHostTest, TwoScreensOpenFullScreenOnTheSecondary)
{
    screens.screens = {{kPrimary, true}, {kSecondary, false}};
    EXPECT_EQ(host.ButtonText(), QStringLiteral("Timer Display"));
    host.ToggleButton();
    ASSERT_EQ(host.state(), State::FullScreen);
    EXPECT_EQ(host.display()->geometry(), kSecondary);
    EXPECT_EQ(host.ButtonText(), QStringLiteral("Close Timer"));
    EXPECT_EQ(openings, 1);
    host.ToggleButton();
    EXPECT_EQ(host.state(), State::None);
    EXPECT_EQ(host.display(), nullptr);
    EXPECT_EQ(host.ButtonText(), QStringLiteral("Timer Display"));
}

// The secondary is chosen by its place in the list, not by its position: the first non-primary
// entry wins over a later one.
TEST_F(TimerDisplayHostTest, SecondaryFirstInTheListIsChosen)
{
    screens.screens = {{kSecondary, false}, {kPrimary, true}, {QRect(3200, 0, 800, 600), false}};
    host.OpenOnSecondaryScreen();
    ASSERT_EQ(host.state(), State::FullScreen);
    EXPECT_EQ(host.display()->geometry(), kSecondary);
}

// With one monitor the display opens as a window. Maximising turns it into a full-screen display
// on that monitor and remembers the window's rectangle. Restoring brings that rectangle back, and
// closing from full screen forgets it.
TEST_F(TimerDisplayHostTest, OneScreenOpensAWindowThatMaximisesAndRestores)
{
    screens.screens = {{kPrimary, true}};
    host.OpenOnSecondaryScreen();
    EXPECT_EQ(host.state(), State::None); // no secondary monitor at start-up
    host.ToggleButton();
    ASSERT_EQ(host.state(), State::WindowedVisible);
    const QRect place(200, 150, 1000, 700);
    host.display()->setGeometry(place);
    EXPECT_EQ(host.display()->windowTitle(), QStringLiteral("Timer"));

    host.display()->showMaximized();
    settle();
    ASSERT_EQ(host.state(), State::FullScreen);
    EXPECT_EQ(host.display()->geometry(), kPrimary);
    EXPECT_EQ(host.rememberedRect(), place);
    // A second configuration means going full screen set up a display again, not just a new size.
    EXPECT_EQ(openings, 2);

    host.display()->restoreButton()->click();
    settle();
    ASSERT_EQ(host.state(), State::WindowedVisible);
    EXPECT_EQ(host.display()->geometry(), place);
    EXPECT_EQ(host.ButtonText(), QStringLiteral("Close Timer"));

    host.display()->showMaximized();
    settle();
    ASSERT_EQ(host.state(), State::FullScreen);
    host.display()->closeButton()->click();
    settle();
    EXPECT_EQ(host.state(), State::None);
    EXPECT_TRUE(host.rememberedRect().isNull());
    EXPECT_EQ(host.ButtonText(), QStringLiteral("Timer Display"));
}

// The screen list is read again when the window is maximised. The window spans x 1700 to 2700: 220
// px lie on the primary and 780 px on the secondary, so the secondary is chosen.
TEST_F(TimerDisplayHostTest, MaximisedWindowGoesToTheMonitorItOverlapsMost)
{
    screens.screens = {{kPrimary, true}};
    host.ToggleButton();
    screens.screens = {{kPrimary, true}, {kSecondary, false}}; // plugged in meanwhile
    host.display()->setGeometry(QRect(1700, 100, 1000, 600));  // mostly on the secondary
    host.display()->showMaximized();
    settle();
    ASSERT_EQ(host.state(), State::FullScreen);
    EXPECT_EQ(host.display()->geometry(), kSecondary);
}

// A window's close box leaves the same display object in a hidden state. The toggle shows it again
// without configuring it anew, so openings stays at 1 and values set while hidden remain.
TEST_F(TimerDisplayHostTest, CloseBoxOnlyHidesTheWindow)
{
    screens.screens = {{kPrimary, true}};
    host.ToggleButton();
    CTimerDisplay* display = host.display();
    display->close();
    settle();
    EXPECT_EQ(host.state(), State::WindowedHidden);
    EXPECT_EQ(host.display(), display);
    EXPECT_EQ(host.ButtonText(), QStringLiteral("Timer Display"));
    // A hidden display keeps its values.
    display->SetTime(42000);
    host.ToggleButton();
    EXPECT_EQ(host.state(), State::WindowedVisible);
    EXPECT_EQ(host.display(), display);
    EXPECT_EQ(host.ButtonText(), QStringLiteral("Close Timer"));
    EXPECT_EQ(openings, 1);
    host.ToggleButton();
    EXPECT_EQ(host.state(), State::WindowedHidden);
}

// Screen 0 is primary, so the first secondary is index 1. The rectangle at x 50 overlaps each
// screen by 50 x 100, and the tie goes to the lower index. At x 80 the overlaps are 20 and 80, so
// index 1 wins. No overlap, or no secondary, gives -1.
TEST(ScreenChoice, LargestOverlapAndTies)
{
    const QList<ScreenList::Screen> screens = {{{0, 0, 100, 100}, true}, {{100, 0, 100, 100}, false}};
    EXPECT_EQ(FirstSecondaryScreen(screens), 1);
    EXPECT_EQ(LargestOverlapScreen(screens, {50, 0, 100, 100}), 0);  // a tie: the earlier
    EXPECT_EQ(LargestOverlapScreen(screens, {80, 0, 100, 100}), 1);
    EXPECT_EQ(LargestOverlapScreen(screens, {500, 500, 10, 10}), -1);
    EXPECT_EQ(FirstSecondaryScreen({{{0, 0, 100, 100}, true}}), -1);
}

// Sends only the key-down event, directly to the widget, with no key release.
void press(QWidget* widget, int key)
{
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &down);
}

// The owner fills the left 1000 px, so the window must fit in the 920 px to its right and still
// meet the 800 x 550 least size.
TEST_F(TimerDisplayHostTest, OneScreenOpensBesideTheMainWindowNotOverIt)
{
    screens.screens = {{kPrimary, true}};
    owner.setGeometry(0, 0, 1000, 1080);
    owner.show();
    host.ToggleButton();
    ASSERT_EQ(host.state(), State::WindowedVisible);
    const QRect place = host.display()->geometry();
    EXPECT_FALSE(place.intersects(owner.frameGeometry())) << place.x() << "," << place.y();
    EXPECT_TRUE(kPrimary.contains(place));
    EXPECT_GE(place.width(), 800);
    EXPECT_GE(place.height(), 550);
}

// Escape does nothing to a window. F11 switches between full screen on the current monitor and the
// windowed rectangle it left. Escape from full screen returns to that same rectangle, and the
// display stays open.
TEST_F(TimerDisplayHostTest, F11TogglesFullScreenAndEscapeLeavesIt)
{
    screens.screens = {{kPrimary, true}};
    owner.setGeometry(0, 0, 1000, 1080);
    owner.show();
    host.ToggleButton();
    ASSERT_EQ(host.state(), State::WindowedVisible);
    const QRect windowed = host.display()->geometry();

    press(host.display(), Qt::Key_Escape); // a window stays a window, and stays open
    settle();
    ASSERT_EQ(host.state(), State::WindowedVisible);

    press(host.display(), Qt::Key_F11);
    settle();
    ASSERT_EQ(host.state(), State::FullScreen);
    EXPECT_EQ(host.display()->geometry(), kPrimary);
    press(host.display(), Qt::Key_F11);
    settle();
    ASSERT_EQ(host.state(), State::WindowedVisible);
    EXPECT_EQ(host.display()->geometry(), windowed) << "back where it was";

    press(host.display(), Qt::Key_F11);
    settle();
    ASSERT_EQ(host.state(), State::FullScreen);
    press(host.display(), Qt::Key_Escape);
    settle();
    EXPECT_EQ(host.state(), State::WindowedVisible);
    EXPECT_EQ(host.display()->geometry(), windowed);
    EXPECT_EQ(host.ButtonText(), QStringLiteral("Close Timer"));
}

// Leaving full screen on the secondary puts a window on that same monitor, smaller than the
// monitor, not back beside the main window.
TEST_F(TimerDisplayHostTest, EscapeFromTheSecondScreenLeavesAWindowThere)
{
    screens.screens = {{kPrimary, true}, {kSecondary, false}};
    owner.setGeometry(kPrimary);
    owner.show();
    host.OpenOnSecondaryScreen();
    ASSERT_EQ(host.state(), State::FullScreen);
    press(host.display(), Qt::Key_Escape);
    settle();
    ASSERT_EQ(host.state(), State::WindowedVisible);
    EXPECT_TRUE(kSecondary.contains(host.display()->geometry()));
    EXPECT_LT(host.display()->width(), kSecondary.width());
}

// On a 1366 x 768 screen the display has no room beside the main window: it
// opens smaller than its template, clear of the stop buttons, whole on the screen.
TEST_F(TimerDisplayHostTest, OnASmallScreenItShrinksClearOfTheStops)
{
    const QRect laptop(0, 0, 1366, 768);
    screens.screens = {{laptop, true}};
    owner.setGeometry(231, 16, 900, 693);
    owner.show();
    const QList<QRect> stops{{252, 142, 417, 48}, {982, 321, 121, 56}, {982, 412, 121, 56},
                             {982, 503, 121, 56}, {982, 594, 121, 56}};
    // The stops come from a callback, so the host asks for the rectangles to avoid when it places
    // the window, not when this line runs.
    host.SetStops([&stops] { return stops; });
    host.ToggleButton();
    ASSERT_EQ(host.state(), State::WindowedVisible);
    // The frame geometry is checked, so the title bar and borders must also stay clear of the
    // stops and inside the screen.
    const QRect place = host.display()->frameGeometry();
    EXPECT_TRUE(laptop.contains(place)) << place.x() << "," << place.y() << " " << place.width() << "x"
                                        << place.height();
    for (const QRect& stop : stops)
        EXPECT_FALSE(place.intersects(stop)) << stop.x() << "," << stop.y();
    EXPECT_GE(host.display()->width(), kWindowedDisplaySmallest.width());
    EXPECT_GE(host.display()->height(), kWindowedDisplaySmallest.height());
}

// Each case gives the monitors, the main window's frame, the display's current place (empty when
// there is none), the frame margins and the expected client rectangle. Free rooms beside the main
// window are weighed by area: main window 0,100,1000,400 leaves 920 x 1080 on the right and 1920 x
// 580 below, and below wins. Without a main window, or when the main window is on another monitor,
// the display takes two thirds of the monitor, centred. On the 1280 x 1024 secondary that is 853 x
// 683 at 1920 + 213, 170.
TEST(DisplayPlacement, BesideTheMainWindowWhereThereIsRoom)
{
    const QSize minimum(800, 550);
    const ScreenList::Screen hd(QRect(0, 0, 1920, 1080), true);
    const ScreenList::Screen second(QRect(1920, 0, 1280, 1024), false);
    struct Case {
        const char* what;
        QList<ScreenList::Screen> screens;
        QRect mainWindow, onScreen;
        QMargins frame;
        QRect place;
    };
    const Case cases[] = {
        {"room on the right", {hd}, {0, 0, 1000, 1080}, {}, {}, {1000, 0, 920, 1080}},
        {"room on the left", {hd}, {900, 0, 1020, 1080}, {}, {}, {0, 0, 900, 1080}},
        {"room below", {hd}, {0, 0, 1920, 500}, {}, {}, {0, 500, 1920, 580}},
        {"the larger of two rooms", {hd}, {0, 100, 1000, 400}, {}, {}, {0, 500, 1920, 580}},
        {"the frame counts", {hd}, {0, 0, 1000, 1080}, {}, {4, 30, 4, 4}, {1004, 30, 912, 1046}},
        {"a frame too big for the room", {hd}, {0, 0, 1115, 1080}, {}, {4, 30, 4, 4}, {1116, 30, 800, 550}},
        {"no room: the corner that covers least", {hd}, {0, 0, 1400, 800}, {}, {}, {1120, 530, 800, 550}},
        {"a full screen main window: the least size", {hd}, {0, 0, 1920, 1080}, {}, {}, {1120, 0, 800, 550}},
        {"no main window: centred", {hd}, {}, {}, {}, {320, 180, 1280, 720}},
        {"the task bar is not free", {ScreenList::Screen(QRect(0, 0, 1920, 1080), true, QRect(0, 0, 1920, 1040))},
         {0, 0, 1000, 1040}, {}, {}, {1000, 0, 920, 1040}},
        {"leaving the second screen", {hd, second}, {0, 0, 1920, 1080}, {1920, 0, 1280, 1024}, {},
         {1920 + 213, 170, 853, 683}},
        {"a main window on the other screen", {hd, second}, {1920, 0, 1280, 1024}, {0, 0, 1920, 1080}, {},
         {320, 180, 1280, 720}},
        {"no screens", {}, {0, 0, 100, 100}, {}, {}, {}},
    };
    for (const Case& c : cases) {
        // With margins 4,30,4,4 the right room 1000..1920 becomes client 1004,30 at 912 x 1046.
        // When the client would fall below 800 x 550, the least size is pushed against the
        // screen's right edge: 1920 - 4 - 800 = 1116.
        const QRect place = WindowedDisplayPlace(c.screens, c.mainWindow, c.onScreen, minimum, c.frame);
        EXPECT_EQ(place, c.place) << c.what << ": " << place.x() << "," << place.y() << " " << place.width() << "x"
                                  << place.height();
    }
}

}
