#include "fcs/app/ModuleDetailsText.h"

#include "fcs/resources/StringTable.h"

namespace ModuleDetailsText {

QString Volts(qint32 millivolts)
{
    return QString::number(millivolts / 1000.0, 'f', 3) + QLatin1Char('V');
}

Tint RobotBatteryTint(qint32 millivolts)
{
    if (millivolts >= 11000)
        return Tint::Default;
    return millivolts >= 9000 ? Tint::Caution : Tint::Error;
}

Tint NxtBatteryTint(qint32 millivolts)
{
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
}
