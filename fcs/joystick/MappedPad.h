#pragma once

#include "fcs/joystick/RawJoystickState.h"

#include <array>
#include <cstdint>

// How a pad that has a controller mapping becomes the record the robots
// receive. A mapped pad is read by what its controls are (left stick, A
// button, ...) rather than by the order its driver happens to number them in,
// and laid out as the common dual-mode pads report themselves in their
// DirectInput mode, which the drivers' robot programs are written for:
//
//   x1, y1   left stick (right and down positive)
//   x2, y2   right stick
//   button 1 X (west)          button 7  left trigger
//   button 2 A (south)         button 8  right trigger
//   button 3 B (east)          button 9  Back
//   button 4 Y (north)         button 10 Start
//   button 5 left shoulder     button 11 left stick pressed
//   button 6 right shoulder    button 12 right stick pressed
//   hat      the D-pad, 0 north clockwise to 7, centred when released
//
// So a pad in DirectInput mode gives the same bytes mapped or not, and the
// same pad in XInput mode gives them too. The guide button and any further
// buttons have no place in the record and are not carried.
namespace MappedPad {

// The controls of a mapped pad, numbered as SDL numbers them.
enum Axis : int { LeftX, LeftY, RightX, RightY, LeftTrigger, RightTrigger, kAxisCount };
enum Button : int {
    A, B, X, Y, Back, Guide, Start, LeftStick, RightStick, LeftShoulder, RightShoulder,
    DpadUp, DpadDown, DpadLeft, DpadRight, kButtonCount
};

// One read of a mapped pad: sticks -32768 to 32767, triggers 0 to 32767.
struct Read {
    std::array<std::int16_t, kAxisCount> axes{};
    std::array<bool, kButtonCount> buttons{};
};

// A trigger counts as pressed from a quarter of its travel, clear of the
// drift of a released analogue trigger.
constexpr std::int16_t kTriggerPressed = 8192;

// Button numbers 1 to 12 of the record, in order, and the pad button each
// carries; the triggers are carried as buttons 7 and 8.
enum class Source { Button, Trigger };
struct ButtonSlot {
    Source source;
    int control; // a Button, or an Axis for a trigger
};
inline constexpr std::array<ButtonSlot, 12> kButtonSlots{{
    {Source::Button, X},           {Source::Button, A},
    {Source::Button, B},           {Source::Button, Y},
    {Source::Button, LeftShoulder}, {Source::Button, RightShoulder},
    {Source::Trigger, LeftTrigger}, {Source::Trigger, RightTrigger},
    {Source::Button, Back},        {Source::Button, Start},
    {Source::Button, LeftStick},   {Source::Button, RightStick},
}};

// The D-pad as a hat in hundredths of degrees clockwise from north; -1 when
// released. Opposite directions held together cancel each other.
std::int32_t DpadHundredths(bool up, bool down, bool left, bool right);

// Lays a mapped read out as a raw read, so the reduction treats mapped and
// raw controllers alike.
void ToRaw(const Read& pad, RawJoystickState& raw);

}
