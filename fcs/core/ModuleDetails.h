#pragma once

#include <QString>
#include <QtGlobal>

// What the "Details" dialog shows of one position, copied out of it when the
// dialog opens: plain values, so the dialog never reaches into the position.
struct ModuleDetails {
    QString teamName;
    QString moduleAddress;
    QString moduleUrl;  // the module's web address as the operator opens it
    QString logoPath;   // the picture shown: the stored logo, else the default icon
    qint32 moduleBatteryMv = 0;
    qint32 nxtBatteryMv = 0;
    qint32 usbMv = 0;
    QString teleopProgram;
    QString currentProgram;
    quint32 freeFlash = 0;
    int firmwareMajor = 0;
    int firmwareMinor = 0;
    int protocolMajor = 0;
    int protocolMinor = 0;
    QString bluetooth;
    QString lastError;
    // The match's control messages as MessageFigures counts them.
    qint32 messagesSent = 0;
    qint32 messagesLost = 0;
    qint32 messagesUnanswered = 0;
    qint32 roundTripMs = -1; // -1 before the first answer
    bool logoOnTimer = false;    // the logo is approved for the audience display
    bool useDefaultLogo = false; // no logo of the team's own: nothing to approve
};
