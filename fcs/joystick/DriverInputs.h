#pragma once

#include "fcs/joystick/JoystickState.h"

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

    const JoystickState& state(int driver) const { return states[static_cast<std::size_t>(driver)]; }
    bool isMapped(int driver) const { return mapped[static_cast<std::size_t>(driver)]; }
};
