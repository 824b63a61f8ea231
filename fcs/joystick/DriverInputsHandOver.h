#pragma once

#include "fcs/joystick/DriverInputs.h"

#include <mutex>

// The drivers' latest reading, shared by the thread that polls the
// controllers and the thread that runs the tick. Both sides copy under the
// lock and do nothing else while they hold it: the poll itself happens
// before publish, so a reader never waits for a controller to be read.
class DriverInputsHandOver {
public:
    void publish(const DriverInputs& inputs);
    // Until the first publish: no controller assigned, every record neutral.
    DriverInputs latest() const;

private:
    mutable std::mutex m_mutex;
    DriverInputs m_latest;
};
