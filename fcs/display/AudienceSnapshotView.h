#pragma once

#include "fcs/core/FieldSnapshot.h"

#include <memory>

class CTimerDisplay;

// Puts field snapshots on an audience display. Only what differs from the
// snapshot shown last is set: a team's logo is read from its file, and a
// label fits its font, when they change and not on every tick.
class AudienceSnapshotView {
public:
    void Show(CTimerDisplay& display, std::shared_ptr<const FieldSnapshot> field);
    // A new display: the next Show sets everything.
    void Forget() { m_shown.reset(); }

    // The display's joystick picture for a driver: 0 idle, 1 active, 2 none, 3 lost.
    static int JoystickPicture(DriverPresence presence);
    // The status colour the display gives a team: a warning shows only while a match runs.
    static int AudienceLevel(const FieldSnapshot& field, const PositionSnapshot& position);

private:
    std::shared_ptr<const FieldSnapshot> m_shown;
};
