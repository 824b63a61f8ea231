/*
 * Tests ControllerAssignment, which maps plugged virtual sticks to eight driver positions by
 * button presses, and CAssignControllers, the dialog built over it. The Assignment fixture gives
 * the steps a FakeClock, advanced 33 ms per tick, and callbacks that record every cue id, asterisk
 * sound and prompt id. Its tests press buttons on the rig and read back the manager's mapping and
 * the places the steps give to icons and the question mark. The AssignDialog fixture wires the
 * dialog to the same manager and clock and to a CTimerDisplay. It checks prompt text, widget
 * geometry and layout as the dialog is resized.
 */
#include "fcs/controls/TeamButton.h"
#include "fcs/controls/TeamLabel.h"
#include "fcs/display/DigitTimer.h"
#include "fcs/display/PictureBox.h"
#include "fcs/display/TimerDisplay.h"
#include "fcs/joystick/AssignControllers.h"
#include "fcs/joystick/ControllerAssignment.h"
#include "tests/joystick/JoystickFixture.h"
#include "tests/support/CountingPrompt.h"
#include "tests/support/FakeClock.h"
#include "tests/support/ProgramFolder.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTimer>
#include <QLabel>
#include <vector>

namespace {

using Place = ControllerAssignment::Place;

// The assignment steps over virtual sticks, with every cue, prompt and
// notification sound recorded.
class Assignment : public JoystickFixture {
protected:
    // Links the steps to the manager made by JoystickFixture; without a manager the steps only
    // handle position selection, as the test with no manager shows.
    void SetUp() override
    {
        JoystickFixture::SetUp();
        steps.SetJoystickManager(manager.get());
    }

    // Plugs sticks that tell themselves apart by model, so their identifiers
    // do not depend on their place in the list.
    void plugDistinct(int n)
    {
        // Stick n gets product 0x100 + n and the name "Stick n", so a stick's identity does not
        // depend on its place in the list.
        for (int i = 0; i < n; ++i) {
            VirtualJoystickRig::Model model;
            model.product = static_cast<Uint16>(0x100 + rig.count());
            model.name = "Stick " + std::to_string(rig.count());
            ASSERT_GE(rig.plug(model), 0) << SDL_GetError();
        }
        // The manager sees freshly plugged sticks only after Enumerate; the count check makes sure
        // it saw all of them.
        manager->Enumerate();
        ASSERT_EQ(manager->GetCount(), rig.count());
    }

    // Presses button 1 of stick n for one tick and releases it on the next.
    void click(int n)
    {
        // Button index 0 is button 1. Pressing and releasing on separate ticks matters, because a
        // button still held when the next tick comes is not taken for the next position.
        rig.button(n, 0, true);
        tick();
        rig.button(n, 0, false);
        tick();
    }
    void tick()
    {
        // 33 ms matches the dialog's timer interval, so blink timing in these tests follows the
        // dialog's real pace.
        clock.advance(33);
        steps.Tick();
    }
    // Position p holds the index of the stick mapped to it, or -1 when it is free.
    std::vector<int> mapping(int positions = 8) const
    {
        std::vector<int> table;
        for (int p = 0; p < positions; ++p)
            table.push_back(manager->GetMappedJoystick(p));
        return table;
    }

    FakeClock clock;
    std::vector<int> cues;
    std::vector<int> prompts;
    int asterisks = 0;
    // The callbacks are, in order: the cue for a selected position, the asterisk sound once every
    // stick is placed, and the prompt id.
    ControllerAssignment steps{clock,
                               {[this](int id) { cues.push_back(id); }, [this] { ++asterisks; },
                                [this](int id) { prompts.push_back(id); }}};
};

// With two sticks, Start awaits position 0, plays cue 109 and prompt 445, and shows only two
// icons. In these cases the cue is 109 + position and the prompt 445 + position, while 443 comes
// when every stick is placed.
TEST_F(Assignment, TwoSticksFillRed1AndStopWithTheNotificationSound)
{
    plugDistinct(2);
    steps.Start();
    EXPECT_EQ(steps.awaitedPosition(), 0);
    EXPECT_EQ(cues, std::vector<int>{109});
    EXPECT_EQ(prompts, std::vector<int>{445});
    EXPECT_EQ(steps.questionPlace(), Place::beside(0));
    EXPECT_EQ(steps.iconPlace(0), Place::available());
    EXPECT_EQ(steps.iconPlace(1), Place::available());
    EXPECT_EQ(steps.iconPlace(2), Place::hidden());
    EXPECT_FALSE(steps.noControllersShown());

    click(1);
    EXPECT_EQ(mapping(), (std::vector<int>{1, -1, -1, -1, -1, -1, -1, -1}));
    EXPECT_EQ(steps.iconPlace(1), Place::beside(0));
    EXPECT_EQ(steps.awaitedPosition(), 1);
    EXPECT_EQ(steps.questionPlace(), Place::beside(1));

    // The second stick fills position 1. With no stick left unplaced, nothing is awaited any more:
    // the asterisk plays once and prompt 443 follows.
    click(0);
    EXPECT_EQ(mapping(), (std::vector<int>{1, 0, -1, -1, -1, -1, -1, -1}))
        << "Red 2 and Blue are not offered when every stick has a position";
    EXPECT_EQ(steps.awaitedPosition(), -1);
    EXPECT_EQ(steps.questionPlace(), Place::hidden());
    EXPECT_EQ(asterisks, 1);
    EXPECT_EQ(cues, (std::vector<int>{109, 110})) << "one cue per selection";
    EXPECT_EQ(prompts, (std::vector<int>{445, 446, 443}));

    for (int i = 0; i < 5; ++i)
        click(0);
    EXPECT_EQ(asterisks, 1) << "presses with nothing awaited change nothing";
    EXPECT_EQ(mapping(), (std::vector<int>{1, 0, -1, -1, -1, -1, -1, -1}));
}

// Stick 2 holding button 5 takes position 0 on the first tick and shows Lit. While the button
// stays down, it is remembered as lastAssigned and ten more ticks do not give it position 1.
// Releasing it sets the icon back to Idle and lastAssigned to -1. A fresh click then moves it to
// the awaited position 1, and the freed position 0 becomes the awaited one, replaying cue 109.
TEST_F(Assignment, AHeldButtonIsNotTakenForTheNextPositionUntilReleased)
{
    plugDistinct(3);
    steps.Start();
    rig.button(2, 4, true);
    tick();
    EXPECT_EQ(steps.iconState(2), ControllerAssignment::Lit);
    EXPECT_EQ(manager->GetMappedJoystick(0), 2);
    ASSERT_EQ(steps.awaitedPosition(), 1);
    for (int i = 0; i < 10; ++i)
        tick();
    EXPECT_EQ(manager->GetMappedJoystick(1), -1);
    EXPECT_EQ(steps.lastAssigned(), 2);

    rig.button(2, 4, false);
    tick();
    EXPECT_EQ(steps.iconState(2), ControllerAssignment::Idle);
    EXPECT_EQ(steps.lastAssigned(), -1);
    // Pressed again, it moves to the awaited position and frees the old one,
    // which is then the lowest free position.
    click(2);
    EXPECT_EQ(mapping(3), (std::vector<int>{-1, 2, -1}));
    EXPECT_EQ(steps.iconPlace(2), Place::beside(1));
    EXPECT_EQ(steps.awaitedPosition(), 0);
    EXPECT_EQ(cues, (std::vector<int>{109, 110, 109}));
}

// Axes at full raw deflection and a hat held left assign nothing. Button index 11 does assign, so
// buttons above the first eight are read too.
TEST_F(Assignment, OnlyButtonsAssignSticksAndHatsDoNot)
{
    plugDistinct(1);
    steps.Start();
    for (int axis = 0; axis < 4; ++axis)
        rig.axisRaw(0, axis, 65535);
    rig.hat(0, SDL_HAT_LEFT);
    for (int i = 0; i < 3; ++i)
        tick();
    EXPECT_EQ(manager->GetMappedJoystick(0), -1);
    EXPECT_EQ(steps.iconState(0), ControllerAssignment::Idle);

    rig.button(0, 11, true); // button 12: the high byte counts as well
    tick();
    EXPECT_EQ(manager->GetMappedJoystick(0), 0);
}

// Selecting position 5 plays cue 114 and prompt 450, and selecting it again plays nothing. Stick 0
// then leaves position 0 for 5. Since every stick is still placed, nothing is awaited and the
// asterisk plays a second time.
TEST_F(Assignment, AStickThatHasAPositionMovesToTheClickedOne)
{
    plugDistinct(2);
    steps.Start();
    click(0);
    click(1);
    ASSERT_EQ(mapping(2), (std::vector<int>{0, 1}));
    cues.clear();
    prompts.clear();

    steps.SelectPosition(5);
    EXPECT_EQ(cues, std::vector<int>{114});
    EXPECT_EQ(prompts, std::vector<int>{450});
    EXPECT_EQ(steps.questionPlace(), Place::beside(5));
    steps.SelectPosition(5);
    EXPECT_EQ(cues, std::vector<int>{114}) << "the awaited position again plays nothing";

    click(0);
    EXPECT_EQ(mapping(), (std::vector<int>{-1, 1, -1, -1, -1, 0, -1, -1}));
    EXPECT_EQ(steps.iconPlace(0), Place::beside(5));
    EXPECT_EQ(steps.awaitedPosition(), -1) << "both sticks still have a position";
    EXPECT_EQ(asterisks, 2);
}

// Selecting position 0 while stick 1 holds it frees that stick back to the column and makes 0 the
// awaited position; stick 0 keeps position 1.
TEST_F(Assignment, ClickingAnAssignedPositionFreesItsStick)
{
    plugDistinct(2);
    steps.Start();
    click(1);
    click(0);
    steps.SelectPosition(0);
    EXPECT_EQ(manager->GetMappedJoystick(0), -1);
    EXPECT_EQ(steps.iconPlace(1), Place::available());
    EXPECT_EQ(steps.iconPlace(0), Place::beside(1));
    EXPECT_EQ(steps.awaitedPosition(), 0);
    click(1);
    EXPECT_EQ(mapping(2), (std::vector<int>{1, 0}));
}

// ResetAll clears every mapping, including one naming a stick index that is not plugged, then
// awaits position 0 with cue 109 and prompt 445.
TEST_F(Assignment, ResetAllFreesEveryPositionAndAwaitsRed1Driver1)
{
    plugDistinct(3);
    steps.Start();
    click(2);
    click(1);
    manager->SetMappedJoystick(0, 12); // restored from an earlier run
    cues.clear();

    steps.ResetAll();
    // Sixteen positions are checked, not just the eight drivers, so ResetAll is shown to clear all
    // of them.
    EXPECT_EQ(mapping(16), std::vector<int>(16, -1));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(steps.iconPlace(i), Place::available()) << i;
    EXPECT_EQ(steps.awaitedPosition(), 0);
    EXPECT_EQ(cues, std::vector<int>{109});
    EXPECT_EQ(prompts.back(), 445);
}

TEST_F(Assignment, RescanKeepsSticksThatStayAndFreesTheOneRemoved)
{
    plugDistinct(3);
    steps.Start();
    click(0);
    click(1);
    click(2);
    ASSERT_EQ(mapping(3), (std::vector<int>{0, 1, 2}));
    ASSERT_EQ(asterisks, 1);

    // Before any rescan, a stick unplugged from the rig cannot be read, so its icon turns to Error
    // on the next tick.
    rig.unplug(1);
    tick();
    EXPECT_EQ(steps.iconState(1), ControllerAssignment::Error) << "an unplugged stick cannot be read";

    prompts.clear();
    // Rescan re-enumerates and renumbers the sticks, yet keeps each remaining stick on its
    // position. The stick that was index 2 becomes index 1 and stays on position 2, while the
    // removed stick's position 0... position 1 is freed.
    steps.Rescan();
    ASSERT_EQ(manager->GetCount(), 2);
    // The third stick is index 1 now and still drives position 2.
    EXPECT_EQ(mapping(3), (std::vector<int>{0, -1, 1}));
    EXPECT_EQ(steps.iconPlace(0), Place::beside(0));
    EXPECT_EQ(steps.iconPlace(1), Place::beside(2));
    EXPECT_EQ(steps.iconPlace(2), Place::hidden());
    EXPECT_EQ(steps.iconState(1), ControllerAssignment::Idle);
    EXPECT_EQ(steps.awaitedPosition(), -1) << "both remaining sticks have a position";
    EXPECT_EQ(steps.questionPlace(), Place::hidden());
    EXPECT_EQ(prompts, std::vector<int>{443});

    // Index 1 is now the stick on position 2, so unplugging it and rescanning frees position 2.
    // Removing the last stick then shows the no-controllers label.
    rig.unplug(1);
    steps.Rescan();
    EXPECT_EQ(mapping(3), (std::vector<int>{0, -1, -1}));
    EXPECT_EQ(steps.awaitedPosition(), -1);
    rig.unplug(0);
    steps.Rescan();
    EXPECT_EQ(mapping(3), (std::vector<int>{-1, -1, -1}));
    EXPECT_TRUE(steps.noControllersShown());
    EXPECT_EQ(steps.iconPlace(0), Place::hidden());
}

TEST_F(Assignment, APositionNamingAGoneStickShowsTheErrorPicture)
{
    plugDistinct(2);
    // Stick 1 keeps a mapping, at position 3 as the checks show, and is then unplugged and
    // enumerated away. The steps still place its icon there with the Error state. Selecting that
    // position frees it and hides the icon instead of returning it to the column.
    manager->SetMappedJoystick(1, 3);
    rig.unplug(1);
    manager->Enumerate(); // as the main window does before opening the dialog
    steps.Start();
    EXPECT_EQ(steps.iconPlace(1), Place::beside(3));
    EXPECT_EQ(steps.iconState(1), ControllerAssignment::Error);
    EXPECT_EQ(steps.awaitedPosition(), -1) << "the one stick left counts as placed";
    steps.SelectPosition(3);
    EXPECT_EQ(steps.iconPlace(1), Place::hidden()) << "a gone stick does not go back to the column";
    EXPECT_EQ(manager->GetMappedJoystick(3), -1);
}

TEST_F(Assignment, WithoutSticksNothingIsAwaited)
{
    // With no sticks, Start plays no cue and no asterisk, and goes straight to prompt 443.
    steps.Start();
    EXPECT_TRUE(steps.noControllersShown());
    EXPECT_EQ(steps.awaitedPosition(), -1);
    EXPECT_EQ(steps.questionPlace(), Place::hidden());
    EXPECT_TRUE(cues.empty());
    EXPECT_EQ(prompts, std::vector<int>{443});
    EXPECT_EQ(asterisks, 0);
}

TEST_F(Assignment, WithoutAManagerOnlyTheStepsOfTheButtonsRun)
{
    // The asterisk callback is left empty here, and no manager is set.
    ControllerAssignment alone{clock, {[this](int id) { cues.push_back(id); }, {}, [this](int id) { prompts.push_back(id); }}};
    alone.Start();
    alone.Tick();
    EXPECT_EQ(prompts, std::vector<int>{443});
    // Position 7 gives cue 116 and prompt 452. Position 8 is ignored, so 7 stays the awaited
    // position.
    alone.SelectPosition(7);
    EXPECT_EQ(cues, std::vector<int>{116});
    EXPECT_EQ(prompts.back(), 452);
    alone.SelectPosition(8);
    EXPECT_EQ(alone.awaitedPosition(), 7) << "only the eight driver positions";
}

// Forty ticks cover 1320 ms of fake time. The question mark changes state for the first time on
// the tenth tick, at 330 ms, giving about three changes a second.
TEST_F(Assignment, QuestionMarkBlinksAboutThreeTimesASecond)
{
    plugDistinct(1);
    steps.Start();
    std::vector<int> states;
    for (int i = 0; i < 40; ++i) {
        tick();
        states.push_back(steps.questionState());
    }
    int toggles = 0;
    for (size_t i = 1; i < states.size(); ++i)
        toggles += states[i] != states[i - 1];
    // 40 ticks of 33 ms: a change every tenth tick.
    EXPECT_EQ(toggles, 4);
    // States 8 and 9 pin the first change to the tenth tick exactly, not merely the total count of
    // changes.
    EXPECT_EQ(states[8], 0);
    EXPECT_EQ(states[9], 1);
}

// The dialog over the same steps: widgets where the steps say, prompts on the
// audience display, and the anchored layout.
class AssignDialog : public JoystickFixture {
protected:
    void SetUp() override
    {
        JoystickFixture::SetUp();
        display.Create(false, QRect(0, 0, 800, 550));
        // The dialog gets the fake clock, the manager, the display for prompts, and recorders for
        // cues and the asterisk before any test shows it.
        dialog.SetClock(&clock);
        dialog.SetJoystickManager(manager.get());
        dialog.SetTimerDisplay(&display);
        dialog.SetCuePlayer([this](int id) { cues.push_back(id); });
        dialog.SetAsteriskPlayer([this] { ++asterisks; });
    }
    // A hidden prompt label reads as an empty string, so a check against prompt text fails
    // whenever the prompt is not shown.
    QString promptText() const { return display.promptLabel()->isVisible() ? display.promptLabel()->text() : QString(); }
    // A 48×48 square 20 px right of the driver button and centred on it vertically. For a button
    // from top 100 with height 60, its top is 100 + (60 − 48) / 2 = 106.
    QRect besideButton(int position) const
    {
        const QRect b = dialog.driverButton(position)->geometry();
        return {b.right() + 1 + 20, b.top() + (b.height() - 48) / 2, 48, 48};
    }

    GeneratedPictures pictures;
    PictureFailures failures;
    FakeClock clock;
    CTimerDisplay display;
    CAssignControllers dialog;
    std::vector<int> cues;
    int asterisks = 0;
};

// Showing the dialog starts its 33 ms timer and puts the first prompt on the display with the
// display's clock hidden. Each Tick then reads the sticks, here pressing and releasing in the same
// tick as the next press.
TEST_F(AssignDialog, AssignsByButtonAndPromptsOnTheDisplay)
{
    plugAndScan(2);
    dialog.show();
    EXPECT_TRUE(failures.prompt.asked.isEmpty()) << failures.prompt.asked.join(u'\n').toStdString();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Assign Controllers"));
    EXPECT_TRUE(dialog.timer()->isActive());
    EXPECT_EQ(dialog.timer()->interval(), 33);
    EXPECT_EQ(promptText(), QStringLiteral("Red 1\nDriver 1"));
    EXPECT_FALSE(display.clock()->isVisible());
    EXPECT_EQ(cues, std::vector<int>{109});
    EXPECT_TRUE(dialog.questionMark()->isVisible());
    EXPECT_EQ(dialog.questionMark()->geometry(), besideButton(0));
    EXPECT_FALSE(dialog.noControllersLabel()->isVisible());
    EXPECT_TRUE(dialog.icon(1)->isVisible());
    EXPECT_FALSE(dialog.icon(2)->isVisible());

    rig.button(1, 0, true);
    dialog.Tick();
    EXPECT_EQ(manager->GetMappedJoystick(0), 1);
    EXPECT_EQ(dialog.icon(1)->geometry(), besideButton(0));
    EXPECT_EQ(dialog.icon(1)->GetState(), 1);
    EXPECT_EQ(dialog.questionMark()->geometry(), besideButton(1));
    EXPECT_EQ(promptText(), QStringLiteral("Red 1\nDriver 2"));

    rig.button(1, 0, false);
    rig.button(0, 0, true);
    dialog.Tick();
    EXPECT_EQ(promptText(), QStringLiteral("All Joysticks\nConfigured"));
    EXPECT_FALSE(dialog.questionMark()->isVisible());
    EXPECT_EQ(asterisks, 1);

    // Clicking driver button 6 awaits Blue 2 Driver 1 and plays cue 115. ResetAll brings icon 1
    // back to its column place at (37, 106).
    dialog.driverButton(6)->click();
    EXPECT_EQ(promptText(), QStringLiteral("Blue 2\nDriver 1"));
    EXPECT_EQ(cues, (std::vector<int>{109, 110, 115}));
    dialog.ResetAll();
    EXPECT_EQ(promptText(), QStringLiteral("Red 1\nDriver 1"));
    EXPECT_EQ(dialog.icon(1)->geometry(), QRect(10 + 27, 10 + 2 * 48, 48, 48)) << "back in the column";

    // Hiding the dialog must stop the timer, so no ticks run while it is closed.
    dialog.hide();
    EXPECT_FALSE(dialog.timer()->isActive()) << "the timer stops with the dialog";
}

// With no sticks, the dialog shows the no-controllers label and a whole, uncut hint that does not
// overlap it. The hint disappears once a stick arrives and a rescan picks it up.
TEST_F(AssignDialog, NoControllersFound)
{
    // The visible text that tells the staff OK without controllers is fine, whole.
    auto okWithout = [this]() -> QLabel* {
        for (QLabel* label : dialog.findChildren<QLabel*>())
            if (label->isVisible() && label->text().contains(QStringLiteral("OK"))
                && label->text().contains(QStringLiteral("without controllers")))
                return label;
        return nullptr;
    };
    dialog.show();
    EXPECT_TRUE(dialog.noControllersLabel()->isVisible());
    EXPECT_FALSE(dialog.questionMark()->isVisible());
    EXPECT_EQ(promptText(), QStringLiteral("All Joysticks\nConfigured"));
    QLabel* hint = okWithout();
    ASSERT_NE(hint, nullptr) << "nothing says that OK without controllers is fine";
    // A height below heightForWidth would mean the wrapped text is cut off at the bottom.
    EXPECT_GE(hint->height(), hint->heightForWidth(hint->width())) << "the text is not cut";
    EXPECT_FALSE(hint->geometry().intersects(dialog.noControllersLabel()->geometry()));
    plugAndScan(1);
    dialog.Rescan();
    EXPECT_FALSE(dialog.noControllersLabel()->isVisible());
    EXPECT_EQ(okWithout(), nullptr) << "gone with the controllers' arrival";
    EXPECT_EQ(promptText(), QStringLiteral("Red 1\nDriver 1"));
}

// The staff see which controllers are read through a mapping and which in
// their raw order, by the numbers on the icons.
TEST_F(AssignDialog, EachControllerSaysHowItIsRead)
{
    // The pad carries a controller mapping, the plain stick has none, and the nameless model has
    // an empty name, shown as "(no name)". Together they cover each way a controller's line can
    // read.
    VirtualJoystickRig::Model pad;
    pad.product = 0x0360;
    pad.name = "Test Pad";
    pad.axes = 6;
    pad.buttons = 11;
    pad.mapping = "a:b0,b:b1,x:b2,y:b3,leftshoulder:b4,rightshoulder:b5,back:b6,start:b7,"
                  "leftstick:b9,rightstick:b10,leftx:a0,lefty:a1,lefttrigger:a2,rightx:a3,"
                  "righty:a4,righttrigger:a5,dpup:h0.1,dpright:h0.2,dpdown:h0.4,dpleft:h0.8,";
    VirtualJoystickRig::Model stick;
    stick.name = "Test Stick";
    VirtualJoystickRig::Model nameless;
    nameless.product = 0x0002;
    nameless.name = "";
    ASSERT_GE(rig.plug(stick), 0) << SDL_GetError();
    ASSERT_GE(rig.plug(pad), 0) << SDL_GetError();
    manager->Enumerate();
    dialog.show();

    const QString rawText = QStringLiteral("Test Stick \u2013 no mapping: raw order");
    const QString padText = QStringLiteral("Test Pad \u2013 mapping: Test Pad");
    // Lines are numbered from 1 and joined by newlines, in the manager's order: the stick, plugged
    // first, then the pad.
    EXPECT_EQ(dialog.controllersLabel()->text(), QStringLiteral("1  %1\n2  %2").arg(rawText, padText));
    EXPECT_TRUE(dialog.controllersLabel()->isVisible());
    // The tip adds what a mapping line for the controller starts with.
    const auto guidOf = [](int device) {
        // 33 bytes hold the 32 hexadecimal characters of a GUID string plus its terminating zero.
        char guid[33];
        SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(device), guid, sizeof guid);
        return QString::fromLatin1(guid);
    };
    EXPECT_EQ(dialog.icon(0)->toolTip(), rawText + QStringLiteral("\nGUID ") + guidOf(0));
    EXPECT_EQ(dialog.icon(1)->toolTip(), padText + QStringLiteral("\nGUID ") + guidOf(1));
    EXPECT_EQ(dialog.icon(1)->accessibleDescription(), padText);
    // Icon 2 has no controller behind it, so it gets no tip.
    EXPECT_EQ(dialog.icon(2)->toolTip(), QString());

    // Inside the dialog and clear of the frames, whatever the size.
    for (const QSize size : {QSize(860, 540), QSize(1200, 800)}) {
        // At the minimum size and at a larger one, the list must lie wholly inside the dialog and
        // clear of the four team frames and the Reset All button.
        dialog.resize(size);
        QApplication::processEvents();
        const QRect list = dialog.Item(CAssignControllers::kControllers)->geometry();
        EXPECT_TRUE(QRect(QPoint(), dialog.size()).contains(list)) << size.width();
        for (int id : CAssignControllers::kTeamFrameIds)
            EXPECT_FALSE(dialog.Item(id)->geometry().intersects(list)) << id << " at " << size.width();
        EXPECT_FALSE(dialog.Item(CAssignControllers::kResetAll)->geometry().intersects(list));
    }

    // After a rescan the list follows the controllers.
    rig.unplug(0);
    ASSERT_GE(rig.plug(nameless), 0) << SDL_GetError();
    // With stick 0 gone and the nameless model plugged, the pad becomes entry 1 and the nameless
    // one entry 2, and the icon tips follow.
    dialog.Rescan();
    EXPECT_EQ(dialog.controllersLabel()->text(),
              QStringLiteral("1  %1\n2  (no name) \u2013 no mapping: raw order").arg(padText));
    EXPECT_TRUE(dialog.icon(0)->toolTip().startsWith(padText + u'\n'));
}

TEST_F(AssignDialog, FramesShareTheGrowthAndIconsFollowTheirButtons)
{
    plugAndScan(1);
    dialog.show();
    // A resize below 860×540 is refused and leaves the dialog at its minimum.
    EXPECT_EQ(dialog.minimumSize(), QSize(860, 540));
    dialog.resize(600, 400);
    EXPECT_EQ(dialog.size(), QSize(860, 540)) << "smaller than the minimum is refused";

    auto frame = [this](int id) { return dialog.Item(id)->geometry(); };
    const QRect red1 = frame(137), blue1 = frame(139), red2 = frame(138), blue2 = frame(140);
    // Growing the dialog by 200 in each direction widens and heightens each of the four frames by
    // 100 while the gaps stay. Blue 2's corner therefore moves by (200, 200), and the OK button's
    // right edge ends up at 1060 − 11 = 1049.
    dialog.resize(1060, 740);
    QApplication::processEvents();
    ASSERT_EQ(dialog.size(), QSize(1060, 740));
    for (int id : CAssignControllers::kTeamFrameIds) {
        EXPECT_EQ(frame(id).width(), red1.width() + 100) << id;
        EXPECT_EQ(frame(id).height(), red1.height() + 100) << id;
    }
    EXPECT_EQ(frame(139).left() - frame(137).right(), blue1.left() - red1.right()) << "the gap stays";
    EXPECT_EQ(frame(138).top() - frame(137).bottom(), red2.top() - red1.bottom());
    EXPECT_EQ(frame(140).bottomRight(), blue2.bottomRight() + QPoint(200, 200));
    EXPECT_EQ(dialog.Item(CAssignControllers::kOk)->geometry().right(), 1060 - 11);

    rig.button(0, 0, true);
    dialog.Tick();
    const int p = 0;
    // Driver button 7 keeps its offset of (20, 150) from the top-left of frame 140 after the
    // growth.
    EXPECT_EQ(dialog.driverButton(7)->geometry().topLeft() - frame(140).topLeft(), QPoint(20, 150));
    EXPECT_EQ(dialog.icon(0)->geometry(), besideButton(p));
    dialog.resize(900, 600);
    QApplication::processEvents();
    // A placed icon moves with its button when the dialog is resized, instead of staying at its
    // old coordinates.
    EXPECT_EQ(dialog.icon(0)->geometry(), besideButton(p)) << "re-placed after the resize";
}

}

namespace {

TEST(AssignDialogOwner, ClosingTheMainWindowEndsTheDialog)
{
    QWidget owner;
    owner.show();
    // The dialog is created as a child of the owner widget.
    auto* dialog = new CAssignControllers(&owner);
    dialog->show();
    ASSERT_TRUE(dialog->isVisible());
    QSignalSpy finished(dialog, &QDialog::finished);
    // Closing the owner must reject and hide the dialog, emitting finished exactly once, and stop
    // its timer.
    owner.close();
    EXPECT_FALSE(dialog->isVisible());
    ASSERT_EQ(finished.count(), 1) << "a running exec() returns";
    EXPECT_EQ(finished.at(0).at(0).toInt(), QDialog::Rejected);
    EXPECT_FALSE(dialog->timer()->isActive());
}

}
