#include "fcs/controls/StopButtonLook.h"

#include "fcs/controls/ReadableColour.h"

#include <QAbstractButton>
#include <QApplication>

namespace {
// Above the least ratio, so the red is clearly a dark one and white is its
// caption beyond doubt (at exactly 4.5:1 black would read as well).
constexpr double kFaceRatio = 6.0;
}

QColor StopButtonLook::FaceFor(const QColor& alarm)
{
    // The contrast ratio is symmetric: a red that reads on white carries white text.
    return ReadableColour::ReadableOn(alarm, Qt::white, kFaceRatio);
}

void StopButtonLook::Apply(QAbstractButton& button, const QColor& alarm)
{
    const QColor face = FaceFor(alarm);
    const QColor caption = Qt::white;
    const QPalette standard = QApplication::palette();
    // A style sheet, because styles shade a button's face their own way (a
    // dark face drawn lighter would no longer carry a white caption).
    button.setStyleSheet(
        QStringLiteral("QAbstractButton { background-color: %1; color: %2; border: 1px solid %3;"
                       " border-radius: 4px; padding: 2px 8px; }"
                       "QAbstractButton:pressed { background-color: %3; }"
                       "QAbstractButton:focus { border: 2px solid %4; }"
                       "QAbstractButton:disabled { background-color: %5; color: %6; border: 1px solid %7; }")
            .arg(face.name(), caption.name(), face.darker(150).name(),
                 standard.color(QPalette::Active, QPalette::Highlight).name(),
                 standard.color(QPalette::Disabled, QPalette::Button).name(),
                 standard.color(QPalette::Disabled, QPalette::ButtonText).name(),
                 standard.color(QPalette::Disabled, QPalette::Mid).name()));
    // The same colours in the palette, for whoever reads them before the sheet is applied.
    QPalette palette = button.palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Button, face);
        palette.setColor(group, QPalette::ButtonText, caption);
    }
    button.setPalette(palette);
    QFont font = button.font();
    font.setBold(true);
    button.setFont(font);
    button.setMinimumHeight(kMinimumHeight);
}
