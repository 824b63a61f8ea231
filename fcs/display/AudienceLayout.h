#pragma once

#include <QHash>
#include <QRect>
#include <QSize>
#include <array>

// The natural sizes the audience display is built from: its pictures, and the
// width of the four clock digits with their colon per unit of their height.
struct AudienceParts {
    QSize joystick{72, 72};
    QSize battery{48, 128};
    QSize wifi{72, 72};
    QSize period{208, 60};
    double clockAspect = 740.0 / 260.0;
};

// Where every control of the audience display goes for one client size. The
// corner panels (Blue 2 top left, Red 2 top right, Blue 1 bottom left, Red 1
// bottom right) and the period picture grow with the window by one scale; the
// clock takes the band between the panel rows. On wide windows the panels give
// up some height so that the clock can span most of the width.
struct AudienceLayout {
    double scale = 1.0;
    // By the display's dialog ids.
    QHash<int, QRect> controls;
    // The alliance-coloured card behind each team slot's panel (0 Red 1 ... 3 Blue 2).
    std::array<QRect, 4> panels{};
    int cardRadius = 0;
    int cardBorder = 0;

    QRect rect(int id) const { return controls.value(id); }
};

// The window size the panels are drawn for at scale 1.
inline constexpr QSize kAudienceTemplateSize{800, 550};

AudienceLayout LayOutAudience(QSize client, const AudienceParts& parts);
// The panels' scale for a client size (see AudienceLayout).
double AudienceScale(QSize client, const AudienceParts& parts);
