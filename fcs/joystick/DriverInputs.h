#pragma once

#include "fcs/joystick/JoystickState.h"

#include <QtGlobal>
#include <array>
#include <cstddef>

// What the eight drivers held at one poll: each driver position's controller
// record and whether a controller is assigned to it (2t and 2t+1 belong to
// team position t). A plain value: it is copied whole from the thread that
// polls the controllers to the one that reads them, so a reader never sees
// half of one poll and half of another.
struct DriverInputs {
    static constexpr int kDrivers = 8;

    // An unassigned driver holds the neutral record, as the manager gives it.
    std::array<JoystickState, kDrivers> states{};
    std::array<bool, kDrivers> mapped{};
    // When the controllers were read (CLOCK_MONOTONIC nanoseconds, the control
    // stream's clock); 0 before the first poll.
    qint64 polledAtNs = 0;

    const JoystickState& state(int driver) const { return states[static_cast<std::size_t>(driver)]; }
    bool isMapped(int driver) const { return mapped[static_cast<std::size_t>(driver)]; }

    // A reading older than the limit no longer says what the drivers hold:
    // the thread that polls has stalled, and the sticks may have been let go.
    bool staleAt(qint64 nowNs, qint64 limitNs) const { return polledAtNs == 0 || nowNs - polledAtNs > limitNs; }
    // Every assigned driver as a controller that could not be read: the
    // control message carries neutral sticks and says so, and the position's
    // status shows the controller lost. An unassigned driver stays neutral.
    void markNotRead()
    {
        for (std::size_t d = 0; d < states.size(); ++d)
            if (mapped[d])
                states[d].status = JS_NOT_READ;
    }
};
