/*
 * Pushes a field snapshot onto a CTimerDisplay by comparing it with the last snapshot shown, which
 * m_shown keeps alive. On the first call, or after Forget, m_shown is empty and every setter runs.
 * The three helpers below decide which groups of fields count as changed. AudienceLevel and
 * JoystickPicture turn snapshot values into the numbers the display takes.
 */
#include "fcs/display/AudienceSnapshotView.h"

#include "fcs/display/TimerDisplay.h"

namespace {
// A team's identity. A change in teamRedraws alone is enough to set the team again, even when its
// name and number are unchanged.
bool sameTeam(const PositionSnapshot& a, const PositionSnapshot& b)
{
    return a.moduleName == b.moduleName && a.logoOnTimer == b.logoOnTimer && a.teamNumber == b.teamNumber
           && a.teamRedraws == b.teamRedraws;
}

// These are the fields SetTeamStatus takes; Show checks the match phase separately.
bool sameStatus(const PositionSnapshot& a, const PositionSnapshot& b)
{
    return a.statusLevel == b.statusLevel && a.batteryLevel == b.batteryLevel && a.link == b.link;
}

bool sameIndicators(const FieldSnapshot& a, const FieldSnapshot& b)
{
    return a.endGameIndicator == b.endGameIndicator && a.teleopIndicator == b.teleopIndicator
           && a.autonomousIndicator == b.autonomousIndicator;
}
}

int AudienceSnapshotView::AudienceLevel(const FieldSnapshot& field, const PositionSnapshot& position)
{
    // Between matches a warning is the field staff's business (a program that
    // ended with the match is normal): the audience sees no caution colour
    // that could read as a card. Errors, such as an E-Stop, show throughout.
    const bool matchRuns = field.phase != MatchPhase::Idle && field.phase != MatchPhase::MatchOver;
    if (position.statusLevel == StatusWarning && !matchRuns)
        return StatusGood;
    return position.statusLevel;
}

int AudienceSnapshotView::JoystickPicture(DriverPresence presence)
{
    switch (presence) {
    case DriverPresence::Idle: return 0;
    case DriverPresence::Active: return 1;
    case DriverPresence::Lost: return 3;
    case DriverPresence::Unassigned: break;
    }
    // Unassigned gets picture 2, and so does any value outside the four cases.
    return 2;
}

void AudienceSnapshotView::Show(CTimerDisplay& display, std::shared_ptr<const FieldSnapshot> field)
{
    // A null snapshot changes nothing and leaves m_shown as it was, so the next call is still
    // compared with the last snapshot drawn.
    if (!field)
        return;
    const FieldSnapshot* was = m_shown.get();
    const FieldSnapshot& now = *field;
    if (!was || was->timeLeftMs != now.timeLeftMs)
        display.SetTime(now.timeLeftMs);
    if (!was || was->clockStyle != now.clockStyle)
        display.SetStyle(now.clockStyle);
    if (!was || !sameIndicators(*was, now))
        display.SetIndicators(now.endGameIndicator, now.teleopIndicator, now.autonomousIndicator);
    if (!was || was->matchCaption != now.matchCaption)
        display.SetMatchText(now.matchCaption);
    if (!was || was->haltText != now.haltText)
        display.SetHaltText(now.haltText);
    for (int t = 0; t < 4; ++t) {
        const size_t s = static_cast<size_t>(t);
        const PositionSnapshot& p = now.positions[s];
        const PositionSnapshot* before = was ? &was->positions[s] : nullptr;
        if (!before || !sameTeam(*before, p)) {
            const DisplayTeam team{p.moduleName, p.logoOnTimer, p.teamNumber};
            display.SetTeam(t, &team);
        }
        // The phase is compared too, because AudienceLevel depends on it: a warning shown during a
        // match turns good when the phase becomes MatchOver, even if no status field changed.
        if (!before || !sameStatus(*before, p) || was->phase != now.phase)
            display.SetTeamStatus(t, AudienceLevel(now, p), p.batteryLevel, static_cast<int>(p.link));
        // Each slot's two drivers map to joystick positions 2t and 2t+1; for example, slot 2's
        // driver 1 is position 5.
        for (size_t d = 0; d < 2; ++d)
            if (!before || before->drivers[d] != p.drivers[d])
                display.SetJoystickIcon(2 * t + static_cast<int>(d), JoystickPicture(p.drivers[d]));
    }
    // Stored only after every setter has run, so the next call compares against what the display
    // was given.
    m_shown = std::move(field);
}
