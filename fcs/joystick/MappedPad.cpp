#include "fcs/joystick/MappedPad.h"

#include <cstddef>

namespace MappedPad {

std::int32_t DpadHundredths(bool up, bool down, bool left, bool right)
{
    const int north = (up ? 1 : 0) - (down ? 1 : 0);
    const int east = (right ? 1 : 0) - (left ? 1 : 0);
    // Indexed by north + 1, then east + 1.
    static constexpr std::int32_t kDirections[3][3] = {
        {22500, 18000, 13500}, // south-west, south, south-east
        {27000, -1, 9000},     // west, centred, east
        {31500, 0, 4500},      // north-west, north, north-east
    };
    return kDirections[north + 1][east + 1];
}

void ToRaw(const Read& pad, RawJoystickState& raw)
{
    // The raw range is 0 to 65535 with the centre at 32768, as SDL's joystick
    // axes are shifted for an unmapped controller.
    const auto shifted = [&pad](Axis axis) {
        return static_cast<std::int32_t>(pad.axes[static_cast<std::size_t>(axis)]) + 32768;
    };
    raw.x = shifted(LeftX);
    raw.y = shifted(LeftY);
    raw.z = shifted(RightX);
    raw.rz = shifted(RightY);

    raw.buttons.fill(0);
    for (std::size_t k = 0; k < kButtonSlots.size(); ++k) {
        const ButtonSlot& slot = kButtonSlots[k];
        const auto control = static_cast<std::size_t>(slot.control);
        const bool pressed = slot.source == Source::Button ? pad.buttons[control]
                                                           : pad.axes[control] >= kTriggerPressed;
        raw.buttons[k] = pressed ? 1 : 0;
    }
    raw.hat = DpadHundredths(pad.buttons[DpadUp], pad.buttons[DpadDown], pad.buttons[DpadLeft],
                             pad.buttons[DpadRight]);
}

}
