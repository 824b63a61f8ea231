#include "fcs/controls/StopButtonLook.h"

#include "fcs/controls/ReadableColour.h"

#include <QAbstractButton>

QColor StopButtonLook::FaceFor(const QColor& alarm)
{
    // The contrast ratio is symmetric: a red that reads on white carries white text.
    return ReadableColour::ReadableOn(alarm, Qt::white);
}

void StopButtonLook::Apply(QAbstractButton& button, const QColor& alarm)
{
    const QColor face = FaceFor(alarm);
    const QColor caption = ReadableColour::CaptionFor(face);
    QPalette palette = button.palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Button, face);
        palette.setColor(group, QPalette::ButtonText, caption);
    }
    button.setPalette(palette);
    // Styles that draw buttons from the window colour still show the red face.
    button.setAutoFillBackground(true);
    QFont font = button.font();
    font.setBold(true);
    button.setFont(font);
    button.setMinimumHeight(kMinimumHeight);
}
