/*
 * Derived checks on a field snapshot.
 */
#include "fcs/core/FieldSnapshot.h"

bool FieldSnapshot::sameFieldAs(const FieldSnapshot& other) const
{
    // The copy takes this snapshot's sequence, so the defaulted comparison ignores only the
    // numbering.
    FieldSnapshot renumbered = other;
    renumbered.sequence = sequence;
    return *this == renumbered;
}

bool FieldSnapshot::robotsEnabled() const
{
    return phase == MatchPhase::AutonomousRunning || phase == MatchPhase::TeleopRunning;
}
