#pragma once

#include <QString>
#include <QtGlobal>

// How the "Details" dialog writes a position's values and which colour each
// takes, apart from the widgets.
namespace ModuleDetailsText {
// Colour roles of the value texts: the default colour, "Caution Color", "Error color".
enum class Tint { Default, Caution, Error };

QString Volts(qint32 millivolts);
Tint RobotBatteryTint(qint32 millivolts);
Tint NxtBatteryTint(qint32 millivolts);
Tint TeleopProgramTint(const QString& program);
Tint CurrentProgramTint(const QString& program);
QString FreeFlash(quint32 bytes);
QString Version(int major, int minor);
// "1234 sent, 3 lost (0%)", and ", 2 unanswered" when replies went missing.
QString Messages(qint32 sent, qint32 lost, qint32 unanswered);
// "12 ms"; "-" before the first answer.
QString RoundTrip(qint32 ms);
}
