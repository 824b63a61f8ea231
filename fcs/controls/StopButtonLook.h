#pragma once

#include <QColor>

class QAbstractButton;

// The look of the buttons that stop robots: a red face with a white caption
// that reads at 4.5:1, tall enough to hit at once. Disabled, the button keeps
// the style's greyed look, so that it never seems ready to press.
namespace StopButtonLook {

inline constexpr int kMinimumHeight = 48;

// The face for an alarm colour: its own hue, darkened until a white caption reads clearly.
QColor FaceFor(const QColor& alarm);
void Apply(QAbstractButton& button, const QColor& alarm);

}
