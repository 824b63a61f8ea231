/*
 * Places the audience display's controls in a window of any size. AudienceScale picks one factor,
 * and LayOutAudience multiplies the template sizes and distances by it, rounded to whole pixels.
 * The four team cards take the window's corners, each a row of joysticks, battery, link picture
 * and logo place. The match name sits between the top cards, the period at the bottom centre, and
 * the clock fills the band between the card rows.
 */
#include "fcs/display/AudienceLayout.h"

#include "fcs/display/DisplayControlIds.h"

#include <algorithm>
#include <cmath>

using namespace DisplayControlIds;

namespace {
// Distances of the template window, at scale 1.
constexpr double kMargin = 8;
constexpr double kGap = 6;
constexpr double kCardPadding = 4;
constexpr double kMatchNameHeight = 64;
// The share of the width the clock should span on wide windows, and the least
// the panels give up for it.
constexpr double kClockWidthShare = 0.9;
constexpr double kClockHeightShare = 0.95;
constexpr double kLeastPanelShare = 0.75;
}

double AudienceScale(QSize client, const AudienceParts& parts)
{
    const double width = client.width();
    const double height = client.height();
    if (width <= 0 || height <= 0)
        return 1.0;
    // The scale at which the whole template fits, set by the tighter dimension; the result never
    // exceeds it.
    const double base = std::min(width / kAudienceTemplateSize.width(), height / kAudienceTemplateSize.height());
    if (parts.clockAspect <= 0)
        return base;
    // One card row's height at scale 1; the window must hold two such rows plus the clock band.
    const double row = kMargin + std::max(parts.battery.height(), parts.joystick.height()) + kGap;
    // The band height a clock of this aspect needs to span 90% of the width, its digits filling
    // 95% of the band.
    const double clockBand = kClockWidthShare * width / (kClockHeightShare * parts.clockAspect);
    // Example: width 1920, aspect 3 gives a band of about 606; with height 1080 and row 100,
    // wanted is about 2.37.
    const double wanted = (height - clockBand) / (2 * row);
    // The cards give up at most a quarter of base but never go below 1 unless base does: base 2
    // gives 1.5, base 1.2 gives 1, base 0.8 gives 0.8.
    const double lowest = std::min(base, std::max(1.0, kLeastPanelShare * base));
    return std::clamp(wanted, lowest, base);
}

AudienceLayout LayOutAudience(QSize client, const AudienceParts& parts)
{
    AudienceLayout out;
    const double scale = AudienceScale(client, parts);
    out.scale = scale;
    auto px = [scale](double value) { return static_cast<int>(std::lround(value * scale)); };
    auto sized = [&px](QSize size) { return QSize(px(size.width()), px(size.height())); };
    const int width = client.width();
    const int height = client.height();
    const int margin = px(kMargin);
    const int gap = px(kGap);
    const int padding = std::max(2, px(kCardPadding));
    out.cardBorder = std::max(2, px(3));
    out.cardRadius = px(10);

    const QSize joystick = sized(parts.joystick);
    const QSize battery = sized(parts.battery);
    const QSize wifi = sized(parts.wifi);
    // The name goes under the two joysticks, as high as the battery leaves room for.
    const int nameHeight = battery.height() > joystick.height() ? battery.height() - joystick.height() : px(56);
    const int blockWidth = 2 * joystick.width() + battery.width() + wifi.width() + 3 * gap;
    const int blockHeight = std::max(battery.height(), joystick.height() + nameHeight);

    // Red takes the right corners and Blue the left, with each alliance's first position at the
    // bottom.
    const QPoint origins[4] = {
        {width - margin - blockWidth, height - margin - blockHeight}, // Red 1
        {width - margin - blockWidth, margin},                        // Red 2
        {margin, height - margin - blockHeight},                      // Blue 1
        {margin, margin},                                             // Blue 2
    };
    for (size_t slot = 0; slot < 4; ++slot) {
        const QPoint o = origins[slot];
        const QRect joy1(o, joystick);
        // QRect::right() is the last pixel column, hence the +1 before the gap.
        const QRect joy2(QPoint(joy1.right() + 1 + gap, o.y()), joystick);
        const QRect batt(QPoint(joy2.right() + 1 + gap, o.y()), battery);
        const QRect link(QPoint(batt.right() + 1 + gap, o.y()), wifi);
        out.controls.insert(kJoystickIds[2 * slot], joy1);
        out.controls.insert(kJoystickIds[2 * slot + 1], joy2);
        out.controls.insert(kBatteryIds[slot], batt);
        out.controls.insert(kWifiIds[slot], link);
        out.controls.insert(kNameIds[slot], QRect(o.x(), joy1.bottom() + 1, 2 * joystick.width(), nameHeight));
        // The logo is never shown; it keeps a place beside the link picture.
        out.controls.insert(kLogoIds[slot], QRect(QPoint(link.right() + 1 + gap, o.y()), joystick));
        out.panels[slot] = QRect(o, QSize(blockWidth, blockHeight)).adjusted(-padding, -padding, padding, padding);
    }

    // Between the top panels: the match name; between the bottom ones: the period.
    const int middleLeft = margin + blockWidth + padding + gap;
    out.controls.insert(kMatchName, QRect(middleLeft, margin, width - 2 * middleLeft, px(kMatchNameHeight)));
    const QSize period = sized(parts.period);
    const QRect periodRect(QPoint((width - period.width()) / 2, height - margin - period.height()), period);
    out.controls.insert(kPeriod, periodRect);
    out.controls.insert(kPhaseCaption, periodRect);

    const int clockTop = margin + blockHeight + gap;
    // Subtracting clockTop twice ends the band as far above the bottom as it starts below the top,
    // clear of the bottom cards.
    const QRect clock(margin, clockTop, width - 2 * margin, height - 2 * clockTop);
    out.controls.insert(kClock, clock);
    out.controls.insert(kPrompt, clock);
    return out;
}
