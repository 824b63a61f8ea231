#pragma once

#include "fcs/app/MatchTypes.h"

#include <QString>
#include <QStringList>
#include <array>

// What the match clock shows and asks of the main window. The main window
// forwards to its small clock and, while open, the audience display.
class MatchClockView {
public:
    virtual ~MatchClockView() = default;
    virtual void showTime(qint32 ms, TimerStyle style) = 0;
    virtual void showIndicators(PeriodIndicator endGame, PeriodIndicator teleop,
                                PeriodIndicator autonomous) = 0;
    // dialogState for the main window's icon; displayState for the audience display's.
    virtual void showJoystickIcon(int driverPosition, int dialogState, int displayState) = 0;
    virtual void showTeamStatus(int position, int level, const QString& text, int batteryLevel,
                                int linkState) = 0;
    virtual void showMatchCaption(const QString& text) = 0;
    virtual void refreshMatchCaptions() = 0;
};

// Discovery as the idle service uses it to bind positions to modules.
class ModuleFinder {
public:
    virtual ~ModuleFinder() = default;
    virtual void RequestRefresh() = 0;
    // Index of the module announced under this name, -1 when none; multiple
    // is set when several modules carry it.
    virtual int FindByName(const QString& name, bool& multiple) = 0;
    // The module's address and the local interface it was heard on.
    virtual bool GetAddresses(int index, QString& moduleAddress, QString& localAddress) = 0;
    // The addresses of the modules announced under this name, each once.
    virtual QStringList AddressesFor(const QString& name) { Q_UNUSED(name); return {}; }
};
