#pragma once

#include <QColor>

// Text colours that stay readable on their background, by the contrast ratio
// of the Web Content Accessibility Guidelines: (L1 + 0.05) / (L2 + 0.05) of
// the two colours' relative luminances, from 1 (the same) to 21 (black on white).
namespace ReadableColour {

// The smallest ratio for ordinary text.
inline constexpr double kMinimumRatio = 4.5;

double RelativeLuminance(const QColor& colour);
double ContrastRatio(const QColor& a, const QColor& b);
// The text colour itself when it reaches the ratio on the background;
// otherwise the same hue darkened (or, on a dark background, lightened) just
// enough to reach it.
QColor ReadableOn(const QColor& text, const QColor& background, double minimum = kMinimumRatio);
// Black or white, whichever stands out more on the face.
QColor CaptionFor(const QColor& face);

}
