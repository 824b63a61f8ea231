#pragma once

#include "fcs/core/FieldSnapshot.h"
#include "fcs/core/MessageFigures.h"

#include <array>
#include <functional>

class DriverInputsHandOver;
class FieldSnapshotFeed;
class MatchClock;
class TeamEntry;

// Reads the field from the same objects the main window shows (the match
// clock with the match it holds, the four team entries, the drivers' latest
// reading) and publishes it as snapshots. Runs after every tick; what changed
// goes out, the rest is dropped by the feed. The schedule's list is published
// by the window, which owns it.
class FieldSnapshotSource {
public:
    struct Inputs {
        const MatchClock& clock;
        std::array<const TeamEntry*, 4> positions;
        // None when the program has no controllers: every driver unassigned.
        const DriverInputsHandOver* drivers = nullptr;
        // Control messages of this match written on late ticks, per position.
        const std::array<qint32, 4>* lateMessages = nullptr;
        // Times the link asked for each position's team to be drawn again.
        const std::array<quint32, 4>* teamRedraws = nullptr;
        // The program's clock in ms; without it no recent loss is kept.
        std::function<qint32()> nowMs = {};
    };

    FieldSnapshotSource(Inputs inputs, FieldSnapshotFeed& feed);

    // True when the field had changed and a snapshot went out.
    bool Refresh();
    // The field as it stands, published to nobody: a stop reads it without
    // waiting for the views that a published change would repaint.
    FieldSnapshot Read() const;

    static FieldSnapshot ReadField(const Inputs& inputs);
    // The entry's values a result row records: team, programs, versions, match figures.
    static void ReadResultFigures(const TeamEntry& entry, PositionSnapshot& position);

private:
    void stampRecentLoss(FieldSnapshot& field) const;

    Inputs m_inputs;
    std::array<MessageFigures::RecentLoss, 4> m_recentLoss;
    FieldSnapshotFeed& m_feed;
};
