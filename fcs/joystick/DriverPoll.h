#pragma once

#include "fcs/joystick/DriverInputs.h"

#include <functional>

class CJoystickMgr;
class DriverInputsHandOver;

// Reads the controllers on the thread the platform wants them read on (the
// UI thread) and hands the drivers' reading over to whoever runs the tick.
// The manager itself is touched by nothing else on the field's side: the
// window's thread is its one owner, the poll and the Assign Controllers
// dialog included, so the two never read or rescan the devices at once.
class DriverPoll {
public:
    // now stamps each poll: CLOCK_MONOTONIC nanoseconds unless a test gives another.
    DriverPoll(CJoystickMgr& joysticks, DriverInputsHandOver& handOver, std::function<qint64()> now = {});

    // Polls every controller, then publishes the eight drivers' records and
    // assignment, stamped with the time of the poll.
    void poll();
    // Publishes the records as the last poll left them, with the assignment as
    // it stands now and the last poll's time: for a change of assignment,
    // which needs no new read.
    void publish();

    static DriverInputs Read(const CJoystickMgr& joysticks);

private:
    CJoystickMgr& m_joysticks;
    DriverInputsHandOver& m_handOver;
    std::function<qint64()> m_now;
    qint64 m_polledAtNs = 0;
};
