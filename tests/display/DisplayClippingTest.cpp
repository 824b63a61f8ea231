/*
 * Checks the audience display at window sizes from the smallest window to 4K, upright and
 * ultra-wide, parameterised by QSize. For each size, the fixture's show() feeds four teams, their
 * statuses, the match text, a clock style, a time, the period indicators and a prompt id. It then
 * runs the event loop so the layout settles before geometry is read. The three tests check that
 * label text stays inside its label and the window, that no visible parts overlap and the clock's
 * digits stay clear of the team panels, and that fonts and the clock scale with the screen.
 */
#include "fcs/controls/TeamLabel.h"
#include "fcs/display/DigitTimer.h"
#include "fcs/display/PictureBox.h"
#include "fcs/display/TimerDisplay.h"
#include "tests/support/ProgramFolder.h"

#include <QApplication>
#include <QFontMetricsF>
#include <gtest/gtest.h>

// The audience display at the sizes a hall has, from its smallest window to
// 4K and odd shapes, in every phase that looks different: no text leaves its
// label or the window, nothing overlaps, and the texts grow with the screen.
namespace {

using P = PeriodIndicator;

// One visual phase: the clock style and time, the three period indicators, and a prompt id.
struct Phase {
    const char* name;
    TimerStyle style;
    qint32 ms;
    P endGame, teleop, autonomous;
    // Only the two prompt phases give an id; the others pass -1.
    int promptId;
};
const Phase kPhases[] = {
    {"ready", TimerStyle::Autonomous, 30000, P::Pending, P::Pending, P::Next, -1},
    {"autonomous", TimerStyle::Autonomous, 17400, P::Pending, P::Pending, P::Running, -1},
    {"pause", TimerStyle::Teleop, 120000, P::Pending, P::Next, P::Pending, -1},
    {"teleop", TimerStyle::Teleop, 105000, P::Pending, P::Running, P::Pending, -1},
    {"endgame", TimerStyle::EndGame, 24100, P::Running, P::Running, P::Pending, -1},
    {"over", TimerStyle::EndGame, 0, P::Pending, P::Pending, P::Pending, -1},
    {"prompt driver", TimerStyle::Neutral, 0, P::Pending, P::Pending, P::Next, 452},
    {"prompt done", TimerStyle::Neutral, 0, P::Pending, P::Pending, P::Next, 443},
};

const QSize kSizes[] = {
    {800, 550}, {1920, 1080}, {3840, 2160},          // the smallest window, HD, 4K
    {1024, 768}, {1366, 768}, {1280, 1024},          // projectors and old monitors
    {2560, 1080}, {5120, 1440}, {1080, 1920}, {800, 1280}, // ultra-wide and upright
};

// Team names as the modules give them: short, usual, and the longest.
const QStringList kNameSets[] = {
    {QStringLiteral("NXT7"), QStringLiteral("JRV42"), QStringLiteral("NXT1234"), QStringLiteral("JRV15678")},
    {QStringLiteral("JRV12345678"), QStringLiteral("NXTWWWWWWWWWWWW"), QStringLiteral("NXT8"), QStringLiteral("JRV")},
};

// Where the label's text lands, by its font's metrics and its alignment.
QRectF textBox(const CTeamLabel* label)
{
    // The text box is computed from the label's font metrics, contents rectangle and alignment
    // flags, so it approximates where the text is drawn.
    const QFontMetricsF fm(label->font());
    return fm.boundingRect(QRectF(label->contentsRect()), static_cast<int>(label->alignment()), label->text());
}

QRect inWindow(const QWidget* child)
{
    // geometry() is in the parent's coordinates; the tests compare it directly with a window
    // rectangle at the origin.
    return child->geometry();
}

class DisplayClippingTest : public ::testing::TestWithParam<QSize> {
protected:
    void show(const Phase& phase, const QStringList& names)
    {
        // Slot 2 gets status 1 and the others 3, so the panels do not all look alike.
        for (int slot = 0; slot < 4; ++slot) {
            const DisplayTeam team{names[slot], false, {}};
            display.SetTeam(slot, &team);
            display.SetTeamStatus(slot, slot == 2 ? 1 : 3, 3, 0);
        }
        display.SetMatchText(QStringLiteral("Match 128"));
        display.SetStyle(phase.style);
        display.SetTime(phase.ms);
        display.SetIndicators(phase.endGame, phase.teleop, phase.autonomous);
        display.ShowPrompt(phase.promptId);
        // Posted layout and resize events must be handled before the tests read any geometry.
        QApplication::processEvents();
    }

    GeneratedPictures pictures;
    CTimerDisplay display;
};

TEST_P(DisplayClippingTest, TextsStayInsideTheirLabelsAndTheWindow)
{
    const QSize size = GetParam();
    display.Create(true, QRect(QPoint(0, 0), size));
    ASSERT_EQ(display.size(), size);
    const QRect window(QPoint(0, 0), size);
    for (const QStringList& names : kNameSets) {
        for (const Phase& phase : kPhases) {
            show(phase, names);
            SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height() << " " << phase.name << " "
                                            << names.join(u',').toStdString());
            // The match label must stay visible in every phase at every size.
            ASSERT_TRUE(display.matchLabel()->isVisible());
            for (const CTeamLabel* label : display.textLabels()) {
                // Hidden or empty labels have no text to clip.
                if (!label->isVisible() || label->text().isEmpty())
                    continue;
                const QRectF text = textBox(label);
                const std::string what = label->text().toStdString();
                EXPECT_TRUE(QRectF(label->contentsRect()).contains(text)) << what;
                // Translating by the label's position puts the text box in window coordinates.
                EXPECT_TRUE(QRectF(window).contains(text.translated(label->pos()))) << what;
                EXPECT_TRUE(window.contains(inWindow(label))) << what;
            }
        }
    }
}

TEST_P(DisplayClippingTest, NothingOverlapsAndTheClockStaysInside)
{
    const QSize size = GetParam();
    display.Create(true, QRect(QPoint(0, 0), size));
    const QRect window(QPoint(0, 0), size);
    for (const Phase& phase : kPhases) {
        show(phase, kNameSets[0]);
        SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height() << " " << phase.name);
        QList<const QWidget*> parts;
        for (const CTeamLabel* label : display.textLabels())
            parts << label;
        // Each of the four slots has a battery box and a wifi box; the eight joystick boxes are
        // two per slot.
        for (int slot = 0; slot < 4; ++slot)
            parts << display.batteryBox(slot) << display.wifiBox(slot);
        for (int position = 0; position < 8; ++position)
            parts << display.joystickBox(position);
        parts << display.periodBox() << display.clock();
        QList<const QWidget*> visible;
        for (const QWidget* part : parts) {
            if (part->isVisible())
                visible << part;
        }
        // Each visible part is checked once against the window and once against every later part.
        for (qsizetype i = 0; i < visible.size(); ++i) {
            EXPECT_TRUE(window.contains(inWindow(visible[i]))) << i;
            for (qsizetype j = i + 1; j < visible.size(); ++j)
                EXPECT_FALSE(inWindow(visible[i]).intersects(inWindow(visible[j]))) << i << " and " << j;
        }
        // The digits inside the clock's band, clear of every team's card.
        if (display.clock()->isVisible()) {
            const TimerLayout& digits = display.clock()->layout();
            ASSERT_GT(digits.digitWidth(), 0);
            // The digit group runs from the first digit to the last, with the colon included.
            const QRect group = digits.digits[0].united(digits.digits[3]).united(digits.colon);
            EXPECT_TRUE(display.clock()->rect().contains(group));
            for (const QRect& card : display.audienceLayout().panels)
                EXPECT_FALSE(card.intersects(group.translated(display.clock()->pos())));
        }
    }
}

TEST_P(DisplayClippingTest, TextsAndClockGrowWithTheScreen)
{
    const QSize size = GetParam();
    display.Create(true, QRect(QPoint(0, 0), size));
    show(kPhases[3], kNameSets[0]);
    // On 1920 × 1080 the shorter side is 1080, so names need a cap height of at least 37.8 px and
    // the match text at least 27 px.
    const double shorter = std::min(size.width(), size.height());
    SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
    // A team number readable across the hall: its digits a good share of the screen.
    const QFontMetricsF names(display.nameLabel(0)->font());
    EXPECT_GE(names.capHeight(), 0.035 * shorter);
    const QFontMetricsF match(display.matchLabel()->font());
    EXPECT_GE(match.capHeight(), 0.025 * shorter);
    // The clock spans most of the width, unless the screen is too wide for the
    // digits to; then it takes most of the height.
    const TimerLayout& digits = display.clock()->layout();
    const int groupWidth = digits.digits[3].right() - digits.digits[0].left() + 1;
    // At 1920 wide the group needs 1536 px; on ultra-wide screens the height test (55 %) can pass
    // instead.
    EXPECT_TRUE(groupWidth >= 0.8 * size.width() || digits.digits[0].height() >= 0.55 * size.height())
        << "clock " << groupWidth << "x" << digits.digits[0].height();
}

INSTANTIATE_TEST_SUITE_P(Sizes, DisplayClippingTest, ::testing::ValuesIn(kSizes),
                         [](const ::testing::TestParamInfo<QSize>& info) {
                             // Names each instance after its size, such as "1920x1080", for
                             // readable test output.
                             return std::to_string(info.param.width()) + "x" + std::to_string(info.param.height());
                         });

}
