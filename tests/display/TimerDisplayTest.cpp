/*
 * Tests the timer display widget itself. The fixture sets the two status colours, then creates a
 * 1280 x 720 window. Tests drive the display's setters and check the states of its picture boxes,
 * the text and colours of its labels, and the geometry of its widgets at several window sizes.
 * Colour tests require every text and background pair to reach ReadableColour's minimum contrast
 * ratio. The last tests cover the full-screen and windowed forms of Create, including the queued
 * requests sent by the corner buttons.
 */
#include "fcs/controls/FrameControlButton.h"
#include "fcs/controls/TeamLabel.h"
#include "fcs/controls/TeamLogo.h"
#include "fcs/controls/PackedColor.h"
#include "fcs/controls/ReadableColour.h"
#include "fcs/display/DigitTimer.h"
#include "fcs/display/DisplayColours.h"
#include "fcs/display/FontFitting.h"
#include "fcs/display/PictureBox.h"
#include "fcs/display/TimerDisplay.h"
#include "tests/support/CountingPrompt.h"
#include "tests/support/ProgramFolder.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

class TimerDisplayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Packed as blue x 65536 + green x 256 + red: 0x3C3CFF is red FF, green 3C, blue 3C, which
        // matches the error colour below, and 0x00FFFF is red FF, green FF, blue 00, which matches
        // the caution yellow.
        display.SetStatusColours(0x3C3CFF, 0x00FFFF);
        display.Create(false, QRect(100, 100, 1280, 720));
    }
    // Declared before the display, so both exist while Create loads pictures and outlive the
    // display. The failures member records any prompt raised while pictures load.
    GeneratedPictures pictures;
    PictureFailures failures;
    CTimerDisplay display;
};

// Create must load every picture without asking the operator anything, and the window's least size
// is 800 x 550.
TEST_F(TimerDisplayTest, AllPicturesLoadWithoutMessages)
{
    EXPECT_TRUE(failures.prompt.asked.isEmpty()) << failures.prompt.asked.join(u'\n').toStdString();
    EXPECT_EQ(display.windowTitle(), QStringLiteral("Timer"));
    EXPECT_EQ(display.minimumSize(), QSize(800, 550));
}

// Only Running indicators choose the picture: autonomous gives 1, tele-op 2, end game with tele-op
// 3, anything else 0. Next, Pending and Disabled all count as not running.
TEST_F(TimerDisplayTest, PeriodPictureFollowsTheIndicators)
{
    using P = PeriodIndicator;
    struct Case {
        P endGame, teleop, autonomous;
        int state;
    };
    const Case cases[] = {
        {P::Pending, P::Pending, P::Pending, 0},  {P::Pending, P::Pending, P::Running, 1},
        {P::Pending, P::Running, P::Pending, 2},  {P::Running, P::Running, P::Pending, 3},
        {P::Disabled, P::Next, P::Disabled, 0},   {P::Pending, P::Next, P::Running, 1},
    };
    for (const Case& c : cases) {
        display.SetIndicators(c.endGame, c.teleop, c.autonomous);
        EXPECT_EQ(display.periodBox()->GetState(), c.state);
    }
}

// Battery 3, 2, 1 and 0 give pictures 1, 2, 3 and 0, but a failed link (Wi-Fi 1) shows the unknown
// battery picture 4. Wi-Fi 0, 1 and 2 give 1, 2 and 3, and level 0 shows Wi-Fi as failed. Levels 2
// and 1 colour the name card caution or error with black text; other levels use the slot's
// alliance colour (slots 0 and 1 red, 2 and 3 blue) with white text.
TEST_F(TimerDisplayTest, TeamStatusSetsColoursBatteryAndWifi)
{
    struct Case {
        int level, battery, wifi;
        int batteryState, wifiState;
        QColor back, text; // an invalid back: the slot's alliance colour
    };
    const QColor error(0xFF, 0x3C, 0x3C);
    const QColor caution(0xFF, 0xFF, 0x00);
    const QColor alliance;
    const Case cases[] = {
        {3, 3, 0, 1, 1, alliance, Qt::white},  // good: BattOK, WifiOk
        {3, 3, 1, 4, 2, alliance, Qt::white},  // good but link failed: BattUnk, WifiErr
        {3, 3, 2, 4, 3, alliance, Qt::white},  // frozen link
        {2, 2, 0, 2, 1, caution, Qt::black},   // warning
        {1, 1, 0, 3, 1, error, Qt::black},     // error
        {0, 3, 0, 0, 2, alliance, Qt::white},  // no level: battery none, Wi-Fi as failed
        {3, 0, 0, 0, 1, alliance, Qt::white},
    };
    const QColor red = DisplayColours::AllianceColour(0);
    const QColor blue = DisplayColours::AllianceColour(2);
    ASSERT_NE(red, blue);
    for (const Case& c : cases) {
        for (int slot = 0; slot < 4; ++slot) {
            display.SetTeamStatus(slot, c.level, c.battery, c.wifi);
            SCOPED_TRACE(testing::Message() << "level " << c.level << " battery " << c.battery << " wifi " << c.wifi
                                            << " slot " << slot);
            EXPECT_EQ(display.batteryBox(slot)->GetState(), c.batteryState);
            EXPECT_EQ(display.wifiBox(slot)->GetState(), c.wifiState);
            EXPECT_EQ(display.nameLabel(slot)->backColour(), c.back.isValid() ? c.back : slot < 2 ? red : blue);
            EXPECT_EQ(display.nameLabel(slot)->textColour(), c.text);
        }
    }
    // Unknown Wi-Fi and battery values leave the pictures alone.
    display.SetTeamStatus(0, 3, 2, 0);
    display.SetTeamStatus(0, 3, 7, 9);
    EXPECT_EQ(display.batteryBox(0)->GetState(), 2);
    EXPECT_EQ(display.wifiBox(0)->GetState(), 1);
    // Slots outside 0 to 3 only need to return; nothing is checked afterwards.
    display.SetTeamStatus(4, 1, 1, 1); // no such slot
    display.SetTeamStatus(-1, 1, 1, 1);
}

TEST_F(TimerDisplayTest, StatusColoursOfTheOperatorsChoiceKeepNamesReadable)
{
    // Packed colours (blue x 65536 + green x 256 + red) an operator may pick.
    const int chosen[] = {0x0000FF, 0x800000, 0x808080, 0x777777, 0xFFFFFF, 0x000000, 0x00A5FF, 0x3C3CFF};
    // Each colour is set as both error and caution, so levels 1 and 2 both paint it, and the text
    // colour is chosen to reach the ratio on it.
    for (int colour : chosen) {
        display.SetStatusColours(colour, colour);
        for (int level : {1, 2}) {
            display.SetTeamStatus(1, level, 3, 0);
            const CTeamLabel* name = display.nameLabel(1);
            EXPECT_EQ(name->backColour(), FromPacked(colour));
            EXPECT_GE(ReadableColour::ContrastRatio(name->textColour(), name->backColour()),
                      ReadableColour::kMinimumRatio)
                << std::hex << colour << " level " << level;
        }
    }
}

TEST(DisplayColours, EveryTextPairReadsAtTheMinimumRatio)
{
    // With no arguments TextPairs must still list pairs, or the loop below would pass having
    // checked nothing.
    const auto pairs = DisplayColours::TextPairs();
    ASSERT_FALSE(pairs.isEmpty());
    for (const DisplayColours::TextPair& pair : pairs) {
        EXPECT_GE(ReadableColour::ContrastRatio(pair.text, pair.background), ReadableColour::kMinimumRatio)
            << pair.role.toStdString();
    }
    // The alliances tell apart, and the cards stay dark enough for the pictures on them.
    EXPECT_NE(DisplayColours::AllianceColour(0), DisplayColours::AllianceColour(2));
    EXPECT_EQ(DisplayColours::AllianceColour(0), DisplayColours::AllianceColour(1));
    EXPECT_EQ(DisplayColours::AllianceColour(2), DisplayColours::AllianceColour(3));
    // The 0.02 luminance bound keeps every team card near black.
    for (int slot = 0; slot < 4; ++slot)
        EXPECT_LT(ReadableColour::RelativeLuminance(DisplayColours::CardColour(slot)), 0.02) << slot;
}

TEST_F(TimerDisplayTest, LabelsDrawTheListedPairs)
{
    // What the widgets carry is what the pair list promises.
    auto listed = [](const QColor& text, const QColor& back) {
        // The same status colours as SetUp, so the error and caution backgrounds that levels 1 and
        // 2 paint are among the listed pairs.
        for (const DisplayColours::TextPair& pair : DisplayColours::TextPairs(0x3C3CFF, 0x00FFFF)) {
            if (pair.text == text && pair.background == back)
                return true;
        }
        return false;
    };
    for (int level : {0, 1, 2, 3}) {
        for (int slot = 0; slot < 4; ++slot) {
            display.SetTeamStatus(slot, level, 3, 0);
            const CTeamLabel* name = display.nameLabel(slot);
            EXPECT_TRUE(listed(name->textColour(), name->backColour())) << "slot " << slot << " level " << level;
        }
    }
    for (const CTeamLabel* label : {display.matchLabel(), display.promptLabel(), display.phaseCaption()})
        EXPECT_TRUE(listed(label->textColour(), label->backColour())) << label->objectName().toStdString();
}

// A caption replaces the period picture between periods and at the end, and takes the picture's
// exact geometry. While a period runs, the picture shows instead.
TEST_F(TimerDisplayTest, PeriodInWordsBetweenPeriods)
{
    using P = PeriodIndicator;
    struct Case {
        P endGame, teleop, autonomous;
        const char* caption; // empty: the period picture shows
    };
    const Case cases[] = {
        {P::Pending, P::Pending, P::Next, "AUTONOMOUS NEXT"},   // before the match
        {P::Pending, P::Pending, P::Running, ""},               // autonomous
        {P::Pending, P::Next, P::Pending, "TELEOP NEXT"},       // the pause
        {P::Disabled, P::Next, P::Disabled, "TELEOP NEXT"},     // tele-op only
        {P::Pending, P::Running, P::Pending, ""},               // tele-op
        {P::Running, P::Running, P::Pending, ""},               // end game
        {P::Pending, P::Pending, P::Pending, "MATCH OVER"},     // the end shown at 0
    };
    // Before any SetIndicators call, neither the caption nor anything else is shown in its place.
    EXPECT_FALSE(display.phaseCaption()->isVisible()) << "nothing said before the clock speaks";
    for (const Case& c : cases) {
        display.SetIndicators(c.endGame, c.teleop, c.autonomous);
        const QString caption = QString::fromLatin1(c.caption);
        SCOPED_TRACE(c.caption);
        EXPECT_EQ(display.phaseCaption()->isVisible(), !caption.isEmpty());
        EXPECT_EQ(display.periodBox()->isVisible(), caption.isEmpty());
        if (!caption.isEmpty()) {
            EXPECT_EQ(display.phaseCaption()->text(), caption);
            EXPECT_EQ(display.phaseCaption()->geometry(), display.periodBox()->geometry());
        }
    }
}

TEST_F(TimerDisplayTest, JoystickIconsByDriverPosition)
{
    // Positions 0 to 7 take states 0, 1, 2, 3, 0, 1, 2, 3.
    for (int p = 0; p < 8; ++p)
        display.SetJoystickIcon(p, p % 4);
    for (int p = 0; p < 8; ++p)
        EXPECT_EQ(display.joystickBox(p)->GetState(), p % 4) << p;
    // Positions 8 and -1 are ignored, so box 0 keeps state 0.
    display.SetJoystickIcon(8, 1);
    display.SetJoystickIcon(-1, 1);
    EXPECT_EQ(display.joystickBox(0)->GetState(), 0);
    // Driver 1 and driver 2 pictures differ; blank and error are shared.
    EXPECT_FALSE(display.joystickBox(0)->picture(0).isEmpty());
    EXPECT_EQ(display.joystickBox(0)->picture(2).GetSize(), display.joystickBox(1)->picture(2).GetSize());
}

// A leading NXT, in either case, is stripped and the number right-aligned to four characters, so
// NXT7 shows as three spaces and 7. JRV is stripped and five digits shown as they are. Other names
// stay unchanged, and a bare prefix or an empty name shows nothing.
TEST_F(TimerDisplayTest, TeamNamesFromBrickNames)
{
    struct Case {
        const char* brick;
        const char* shown;
    };
    const Case cases[] = {{"NXT7", "   7"}, {"JRV12345", "12345"}, {"nxt42", "  42"}, {"Robo", "Robo"},
                          {"NXT", ""},     {"", ""}};
    for (const Case& c : cases) {
        const DisplayTeam team{QString::fromLatin1(c.brick), false, {}};
        display.SetTeam(1, &team);
        EXPECT_EQ(display.nameLabel(1)->text(), QString::fromLatin1(c.shown)) << c.brick;
    }
    const DisplayTeam team{QStringLiteral("JRV12345"), false, {}};
    display.SetTeam(2, &team);
    // A team without the own-logo flag still gets the default icon loaded, but the logo widget
    // stays hidden.
    EXPECT_TRUE(display.logo(2)->hasLogo()); // the default team icon
    EXPECT_FALSE(display.logo(2)->isVisible());
    // A null team clears both the name and the logo.
    display.SetTeam(2, nullptr);
    EXPECT_EQ(display.nameLabel(2)->text(), QString());
    EXPECT_FALSE(display.logo(2)->hasLogo());
}

TEST_F(TimerDisplayTest, OwnLogoIsNamedByTheTeamNumberNeverByTheBrickName)
{
    QTemporaryDir base;
    const QString logos = base.filePath(QStringLiteral("teamtimerlogo"));
    ASSERT_TRUE(QDir().mkpath(logos));
    // Only a digit string makes a path under the folder. A path part, letters, an empty string and
    // a six-digit string all give an empty path.
    EXPECT_EQ(CTimerDisplay::OwnLogoPath(logos, QStringLiteral("1234")), logos + QStringLiteral("/1234.png"));
    for (const QString& notANumber : {QStringLiteral("../1"), QStringLiteral("Robo"), QString(), QStringLiteral("123456")})
        EXPECT_EQ(CTimerDisplay::OwnLogoPath(logos, notANumber), QString()) << notANumber.toStdString();

    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(logos + QStringLiteral("/1234.png")));
    // A decoy 1.png one level up is exactly where the name ../1 would lead if it were used as a
    // file name.
    ASSERT_TRUE(picture.save(base.filePath(QStringLiteral("1.png"))));
    display.SetLogoFolder(logos);
    const DisplayTeam named{QStringLiteral("../1"), true, QStringLiteral("1234")};
    display.SetTeam(0, &named);
    EXPECT_TRUE(display.logo(0)->hasLogo());
    EXPECT_EQ(display.nameLabel(0)->text(), QStringLiteral("../1")) << "the module's name is shown as it is";
    const DisplayTeam noNumber{QStringLiteral("../1"), true, QString()};
    display.SetTeam(0, &noNumber);
    EXPECT_FALSE(display.logo(0)->hasLogo()) << "never the picture the name leads to";
}

// With the flag set but no file in the folder, the slot has no logo, while the name still follows
// the NXT rule: NXT1234 shows as 1234.
TEST_F(TimerDisplayTest, OwnLogoMissingLeavesTheSlotWithoutLogo)
{
    QTemporaryDir logos;
    display.SetLogoFolder(logos.path());
    const DisplayTeam team{QStringLiteral("NXT1234"), true, QStringLiteral("1234")};
    display.SetTeam(0, &team);
    EXPECT_FALSE(display.logo(0)->hasLogo());
    EXPECT_EQ(display.nameLabel(0)->text(), QStringLiteral("1234"));
}

// Measures the text in the label's own font and requires both its width and its height to fit the
// label's contents rectangle.
bool textInside(const CTeamLabel* label)
{
    const QSizeF size = FontFitting::TextSize(label->font(), label->text());
    return size.width() <= label->contentsRect().width() && size.height() <= label->contentsRect().height();
}

// One long name shrinks the font of all four labels to the same size, and every name still fits.
// Setting short names again grows the font back in proportion to the label's height.
TEST_F(TimerDisplayTest, LongNamesShrinkAllFourTogetherAndStayInside)
{
    const DisplayTeam shortName{QStringLiteral("NXT7"), false, {}};
    for (int slot = 0; slot < 4; ++slot)
        display.SetTeam(slot, &shortName);
    const double before = display.nameLabel(0)->font().pointSizeF();
    const DisplayTeam longName{QStringLiteral("JRVWWWWWWWWWWWWWWWWWWWW"), false, {}};
    display.SetTeam(3, &longName);
    const double after = display.nameLabel(0)->font().pointSizeF();
    EXPECT_LT(after, before);
    for (int slot = 0; slot < 4; ++slot) {
        EXPECT_EQ(display.nameLabel(slot)->font().pointSizeF(), after);
        EXPECT_TRUE(textInside(display.nameLabel(slot))) << slot;
    }
    // Short numbers take the label's height, not a fixed size.
    for (int slot = 0; slot < 4; ++slot)
        display.SetTeam(slot, &shortName);
    EXPECT_GE(FontFitting::TextSize(display.nameLabel(0)->font(), QStringLiteral("   7")).height(),
              0.6 * display.nameLabel(0)->contentsRect().height());
}

TEST_F(TimerDisplayTest, MatchTextAndPromptFitTheirLabels)
{
    display.SetMatchText(QStringLiteral("No Active Match"));
    EXPECT_TRUE(textInside(display.matchLabel()));
    // It fills its label one way or the other.
    const QSizeF text = FontFitting::TextSize(display.matchLabel()->font(), display.matchLabel()->text());
    const QSize label = display.matchLabel()->contentsRect().size();
    // Fitting may be limited by either dimension, so the test requires the text to reach 80 % of
    // the width or 60 % of the height.
    EXPECT_TRUE(text.width() >= 0.8 * label.width() || text.height() >= 0.6 * label.height())
        << text.width() << "x" << text.height() << " in " << label.width() << "x" << label.height();

    // A prompt value replaces the clock with a two-line message; -1 hides the prompt and shows the
    // clock again.
    display.ShowPrompt(443);
    EXPECT_FALSE(display.clock()->isVisible());
    EXPECT_TRUE(display.promptLabel()->isVisible());
    EXPECT_EQ(display.promptLabel()->text(), QStringLiteral("All Joysticks\nConfigured"));
    EXPECT_TRUE(textInside(display.promptLabel()));
    display.ShowPrompt(-1);
    EXPECT_TRUE(display.clock()->isVisible());
    EXPECT_FALSE(display.promptLabel()->isVisible());

    // A smaller window refits both.
    const double big = display.matchLabel()->font().pointSizeF();
    // Refitting happens on the resize event, so events are processed before the font is measured.
    display.resize(800, 550);
    QApplication::processEvents();
    EXPECT_TRUE(textInside(display.matchLabel()));
    EXPECT_LE(display.matchLabel()->font().pointSizeF(), big);
}

// At 800 x 550 the scale is 1, the margin is 8 and the clock spans 8 to 792 across. At larger
// sizes the scale grows and every panel stays anchored to its corner at the scaled margin.
// QRect::right is x + width - 1, hence the trailing -1.
TEST_F(TimerDisplayTest, PanelsKeepTheirCornersAndGrowWithTheWindow)
{
    // At its smallest the window is the template itself.
    display.resize(800, 550);
    QApplication::processEvents();
    EXPECT_EQ(display.audienceLayout().scale, 1.0);
    EXPECT_EQ(display.joystickBox(6)->geometry().topLeft(), QPoint(8, 8));
    EXPECT_EQ(display.joystickBox(0)->size(), display.joystickBox(0)->picture(0).GetSize());
    EXPECT_EQ(display.clock()->geometry(), QRect(8, 142, 784, 266));

    double previousScale = 0;
    for (const QSize size : {QSize(800, 550), QSize(1280, 720), QSize(1920, 1080), QSize(3840, 2160)}) {
        display.resize(size);
        QApplication::processEvents();
        SCOPED_TRACE(size.width());
        const double scale = display.audienceLayout().scale;
        EXPECT_GT(scale, previousScale) << "a larger window, larger panels";
        previousScale = scale;
        const int margin = display.joystickBox(6)->x();
        EXPECT_EQ(display.joystickBox(6)->geometry().topLeft(), QPoint(margin, margin));
        // Blue 2 top left, Red 2 top right, Blue 1 bottom left, Red 1 bottom right.
        EXPECT_EQ(display.wifiBox(1)->geometry().right(), size.width() - margin - 1);
        EXPECT_EQ(display.nameLabel(2)->geometry().bottom(), size.height() - margin - 1);
        EXPECT_EQ(display.wifiBox(0)->geometry().right(), size.width() - margin - 1);
        EXPECT_LT(display.joystickBox(6)->geometry().right(), size.width() / 2);
        EXPECT_GT(display.joystickBox(0)->geometry().left(), size.width() / 2);
        // Pictures keep their shape at the panels' scale.
        for (const CPictureBox* box : {display.joystickBox(0), display.batteryBox(0), display.wifiBox(0),
                                       display.periodBox()}) {
            const QSize picture = box->picture(0).GetSize();
            EXPECT_NEAR(box->width(), picture.width() * scale, 1.0);
            EXPECT_NEAR(box->height(), picture.height() * scale, 1.0);
        }
        EXPECT_EQ(display.nameLabel(0)->width(), 2 * display.joystickBox(0)->width());
        // Red 1's name sits under its driver 1 joystick.
        EXPECT_EQ(display.nameLabel(0)->geometry().left(), display.joystickBox(0)->geometry().left());
        EXPECT_EQ(display.nameLabel(0)->geometry().top(), display.joystickBox(0)->geometry().bottom() + 1);
        // Clock and prompt share the band between the panel rows; the period is centred at the bottom.
        EXPECT_EQ(display.clock()->geometry(), display.promptLabel()->geometry());
        EXPECT_EQ(display.clock()->geometry().left(), margin);
        EXPECT_EQ(display.clock()->width(), size.width() - 2 * margin);
        EXPECT_GT(display.clock()->geometry().top(), display.batteryBox(3)->geometry().bottom());
        EXPECT_LT(display.clock()->geometry().bottom(), display.batteryBox(2)->geometry().top());
        EXPECT_EQ(display.periodBox()->geometry().bottom(), size.height() - margin - 1);
        EXPECT_NEAR(display.periodBox()->geometry().center().x(), size.width() / 2.0, 1.0);
        EXPECT_GT(display.clock()->layout().digitWidth(), 0);
        // Each team's card holds its pictures and its name.
        for (int slot = 0; slot < 4; ++slot) {
            // Each slot's card must contain its name, battery, Wi-Fi and both joystick boxes:
            // joystick positions 2 x slot and 2 x slot + 1.
            const QRect card = display.audienceLayout().panels[static_cast<size_t>(slot)];
            for (const QWidget* part : {static_cast<const QWidget*>(display.nameLabel(slot)),
                                        static_cast<const QWidget*>(display.batteryBox(slot)),
                                        static_cast<const QWidget*>(display.wifiBox(slot)),
                                        static_cast<const QWidget*>(display.joystickBox(2 * slot)),
                                        static_cast<const QWidget*>(display.joystickBox(2 * slot + 1))})
                EXPECT_TRUE(card.contains(part->geometry())) << slot;
        }
    }
}

TEST_F(TimerDisplayTest, BackgroundIsBlack)
{
    display.resize(800, 550);
    QApplication::processEvents();
    const QImage image = display.grab().toImage();
    // At 800 x 550, y 130 lies just above the clock's top at 142, and x 3 lies inside the 8 px
    // left margin, so both points show only the window's background.
    EXPECT_EQ(image.pixelColor(400, 130), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(3, 300), QColor(Qt::black));
}

// The full-screen form is frameless and takes the given rectangle exactly. The close button sits
// in the top-right corner (1279 = 1280 - 1 in widget coordinates), with the restore button
// directly to its left.
TEST(TimerDisplayCreate, FullScreenIsBorderlessWithCornerButtons)
{
    GeneratedPictures pictures;
    CTimerDisplay display;
    display.Create(true, QRect(1920, 0, 1280, 1024));
    EXPECT_TRUE(display.isFullScreenDisplay());
    EXPECT_TRUE(display.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(display.geometry(), QRect(1920, 0, 1280, 1024));
    ASSERT_TRUE(display.closeButton()->isVisible());
    ASSERT_TRUE(display.restoreButton()->isVisible());
    EXPECT_EQ(display.restoreButton()->glyph(), CFrameControlButton::Glyph::Restore);
    EXPECT_EQ(display.closeButton()->geometry().topRight(), QPoint(1279, 0));
    EXPECT_EQ(display.restoreButton()->geometry().right() + 1, display.closeButton()->geometry().left());

    // The requests are queued, so none arrive until events are processed. Then close arrives as 1
    // and restore as 2, in click order.
    QSignalSpy requests(&display, &CTimerDisplay::displayRequest);
    display.closeButton()->click();
    display.restoreButton()->click();
    EXPECT_EQ(requests.count(), 0); // queued
    QApplication::processEvents();
    ASSERT_EQ(requests.count(), 2);
    EXPECT_EQ(requests[0][0].toInt(), 1);
    EXPECT_EQ(requests[1][0].toInt(), 2);
}

// An empty rectangle still yields a framed window with no corner buttons, at least the 800 x 550
// least size.
TEST(TimerDisplayCreate, WindowedHasNoCornerButtons)
{
    GeneratedPictures pictures;
    CTimerDisplay display;
    display.Create(false, QRect());
    EXPECT_FALSE(display.isFullScreenDisplay());
    EXPECT_FALSE(display.closeButton()->isVisible());
    EXPECT_FALSE(display.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_GE(display.width(), 800);
    EXPECT_GE(display.height(), 550);
}

}
