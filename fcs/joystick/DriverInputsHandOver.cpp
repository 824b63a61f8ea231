/*
 * Hands one DriverInputs value between threads by copying it whole under a mutex.
 */
#include "fcs/joystick/DriverInputsHandOver.h"

void DriverInputsHandOver::publish(const DriverInputs& inputs)
{
    const std::lock_guard lock(m_mutex);
    m_latest = inputs;
}

DriverInputs DriverInputsHandOver::latest() const
{
    const std::lock_guard lock(m_mutex);
    return m_latest;
}
