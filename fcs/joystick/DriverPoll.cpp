/*
 * Reads every controller through the manager, copies each driver position's record and whether a
 * controller is assigned to it, stamps the copy with the last poll's time and publishes it to the
 * hand-over for the tick's thread.
 */
#include "fcs/joystick/DriverPoll.h"

#include "fcs/joystick/DriverInputsHandOver.h"
#include "fcs/joystick/JoystickMgr.h"
#include "platform/Clock.h"

#include <cstddef>

// Read fills one record per driver position, so both counts must agree.
static_assert(DriverInputs::kDrivers == CJoystickMgr::kDriverPositions);

DriverPoll::DriverPoll(CJoystickMgr& joysticks, DriverInputsHandOver& handOver, std::function<qint64()> now)
    : m_joysticks(joysticks), m_handOver(handOver), m_now(now ? std::move(now) : std::function<qint64()>(MonotonicNowNs))
{
}

void DriverPoll::poll()
{
    m_joysticks.PollAll();
    // Stamped once read: the age counts from what the drivers held then.
    m_polledAtNs = m_now();
    publish();
}

void DriverPoll::publish()
{
    DriverInputs inputs = Read(m_joysticks);
    inputs.polledAtNs = m_polledAtNs;
    m_handOver.publish(inputs);
}

DriverInputs DriverPoll::Read(const CJoystickMgr& joysticks)
{
    DriverInputs inputs;
    for (int d = 0; d < DriverInputs::kDrivers; ++d) {
        const auto i = static_cast<std::size_t>(d);
        inputs.states[i] = joysticks.GetPositionState(d);
        // -1 marks a position with no controller.
        inputs.mapped[i] = joysticks.GetMappedJoystick(d) != -1;
    }
    return inputs;
}
