/*
 * Copies a position's snapshot field by field into the ModuleDetails that the dialog shows. It
 * adds the module's web address and a Bluetooth text built from the brick's seven address bytes
 * and its signal value.
 */
#include "fcs/app/PositionDetails.h"

#include "fcs/resources/StringTable.h"

namespace PositionDetails {

QString ModuleUrl(const QString& moduleAddress, quint16 httpPort)
{
    QString url = QStringLiteral("http://") + moduleAddress;
    if (httpPort != 80)
        url += QLatin1Char(':') + QString::number(httpPort);
    return url;
}

QString Bluetooth(const std::array<quint8, 7>& address, quint32 signal)
{
    const auto b = [&address](size_t i) { return static_cast<int>(address[i]); };
    // Each of the seven bytes is written as two-digit lowercase hex, so 10 becomes "0a", and the
    // bytes are joined by dashes. The signal follows in decimal, then a literal "?" in brackets.
    return FormatMessage(QStringLiteral("%1!02x!-%2!02x!-%3!02x!-%4!02x!-%5!02x!-%6!02x!-%7!02x! %8!d! (%9)"),
                         {b(0), b(1), b(2), b(3), b(4), b(5), b(6), signal, QStringLiteral("?")});
}

ModuleDetails Read(const PositionSnapshot& position, quint16 httpPort, const QString& shownLogo)
{
    ModuleDetails d;
    d.teamName = position.team;
    d.moduleAddress = position.moduleAddress;
    // The URL is built from the same address that the dialog shows.
    d.moduleUrl = ModuleUrl(position.moduleAddress, httpPort);
    // logoPath comes from the caller's shownLogo, not from the snapshot.
    d.logoPath = shownLogo;
    d.moduleBatteryMv = position.moduleBatteryMv;
    d.nxtBatteryMv = position.brickBatteryMv;
    d.usbMv = position.usbMv;
    d.teleopProgram = position.teleopProgram;
    d.currentProgram = position.program;
    d.freeFlash = position.freeFlash;
    d.firmwareMajor = position.firmwareMajor;
    d.firmwareMinor = position.firmwareMinor;
    d.protocolMajor = position.protocolMajor;
    d.protocolMinor = position.protocolMinor;
    d.bluetooth = Bluetooth(position.bluetoothAddress, position.bluetoothSignal);
    d.lastError = position.lastError;
    d.messagesSent = position.messagesSent;
    d.messagesLost = position.messagesLost;
    d.messagesUnanswered = position.messagesUnanswered;
    d.roundTripMs = position.roundTripMs;
    d.logoOnTimer = position.logoOnTimer;
    d.useDefaultLogo = position.useDefaultLogo;
    return d;
}
}
