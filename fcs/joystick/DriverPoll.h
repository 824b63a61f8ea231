#pragma once

#include "fcs/joystick/DriverInputs.h"

class CJoystickMgr;
class DriverInputsHandOver;

// Reads the controllers on the thread the platform wants them read on (the
// UI thread) and hands the drivers' reading over to whoever runs the tick.
// The manager itself is touched by nothing else on the field's side.
class DriverPoll {
public:
    DriverPoll(CJoystickMgr& joysticks, DriverInputsHandOver& handOver);

    // Polls every controller, then publishes the eight drivers' records and
    // assignment.
    void poll();
    // Publishes the records as the last poll left them, with the assignment as
    // it stands now: for a change of assignment, which needs no new read.
    void publish();

    static DriverInputs Read(const CJoystickMgr& joysticks);

private:
    CJoystickMgr& m_joysticks;
    DriverInputsHandOver& m_handOver;
};
