#include "fcs/joystick/DriverPoll.h"

#include "fcs/joystick/DriverInputsHandOver.h"
#include "fcs/joystick/JoystickMgr.h"

#include <cstddef>

static_assert(DriverInputs::kDrivers == CJoystickMgr::kDriverPositions);

DriverPoll::DriverPoll(CJoystickMgr& joysticks, DriverInputsHandOver& handOver)
    : m_joysticks(joysticks), m_handOver(handOver)
{
}

void DriverPoll::poll()
{
    m_joysticks.PollAll();
    publish();
}

void DriverPoll::publish()
{
    m_handOver.publish(Read(m_joysticks));
}

DriverInputs DriverPoll::Read(const CJoystickMgr& joysticks)
{
    DriverInputs inputs;
    for (int d = 0; d < DriverInputs::kDrivers; ++d) {
        const auto i = static_cast<std::size_t>(d);
        inputs.states[i] = joysticks.GetPositionState(d);
        inputs.mapped[i] = joysticks.GetMappedJoystick(d) != -1;
    }
    return inputs;
}
