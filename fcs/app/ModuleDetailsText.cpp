/*
 * Pure helpers that turn a position's values into the Details dialog's texts. They pick each
 * value's colour role from fixed millivolt thresholds or from whether a program name is empty.
 */
#include "fcs/app/ModuleDetailsText.h"

#include "fcs/core/MessageFigures.h"
#include "fcs/resources/StringTable.h"

namespace ModuleDetailsText {

QString Volts(qint32 millivolts)
{
    return QString::number(millivolts / 1000.0, 'f', 3) + QLatin1Char('V');
}

Tint RobotBatteryTint(qint32 millivolts)
{
    // Example: 11000 mV and above is plain, 9000 to 10999 is caution, and 8999 is error.
    if (millivolts >= 11000)
        return Tint::Default;
    return millivolts >= 9000 ? Tint::Caution : Tint::Error;
}

Tint NxtBatteryTint(qint32 millivolts)
{
    // Example: 7500 mV and above is plain, 7000 to 7499 is caution, and 6999 is error.
    if (millivolts >= 7500)
        return Tint::Default;
    return millivolts >= 7000 ? Tint::Caution : Tint::Error;
}

Tint TeleopProgramTint(const QString& program)
{
    return program.isEmpty() ? Tint::Error : Tint::Default;
}

Tint CurrentProgramTint(const QString& program)
{
    // An empty running program is only a caution, whereas an empty teleop program counts as an
    // error.
    return program.isEmpty() ? Tint::Caution : Tint::Default;
}

QString FreeFlash(quint32 bytes)
{
    return FormatMessage(QStringLiteral("%1!d! Bytes"), {bytes});
}

QString Version(int major, int minor)
{
    return FormatMessage(QStringLiteral("V %1!d!.%2!d!"), {major, minor});
}

QString Messages(qint32 sent, qint32 lost, qint32 unanswered)
{
    QString text = QStringLiteral("%1 sent, %2 lost").arg(sent).arg(lost);
    const int percent = MessageFigures::LossPercent(sent, lost);
    // The percentage is shown only when LossPercent returns zero or more.
    if (percent >= 0)
        text += QStringLiteral(" (%1%)").arg(percent);
    if (unanswered > 0)
        text += QStringLiteral(", %1 unanswered").arg(unanswered);
    return text;
}

QString RoundTrip(qint32 ms)
{
    return ms < 0 ? QStringLiteral("-") : QStringLiteral("%1 ms").arg(ms);
}
}
