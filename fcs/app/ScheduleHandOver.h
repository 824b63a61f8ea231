#pragma once

#include "fcs/core/CurrentMatch.h"
#include "fcs/core/MatchMark.h"

#include <QString>
#include <array>
#include <functional>
#include <optional>

class CMatchArray;
class FieldSnapshotFeed;

// The window's side of the schedule, as the field and the schedule's readers
// take it. The schedule (`CMatchArray`) is the window's, edited by its dialogs
// on the UI thread, and nobody else touches it: the field is handed the
// current match as a value, the web pages and the telemetry are published the
// list, and the field's marks of a match come back here to be carried out.
class ScheduleHandOver {
public:
    // Hands the field the current match (the window posts `MatchLoaded`).
    using Loaded = std::function<void(const CurrentMatch& match)>;

    ScheduleHandOver(CMatchArray& schedule, FieldSnapshotFeed& feed, Loaded loaded);

    // The schedule or its current match changed: the field is handed the
    // current match when it differs from the one it was handed last, and the
    // list is published.
    void changed();
    // The field's mark of a match that is over, carried out on the match it names.
    void mark(const MatchMark& mark);
    // Start with the team boxes changed from the loaded match (Red 1, Red 2,
    // Blue 1, Blue 2): they are recorded against it, as a match of their own
    // right after it when they differ, and that one becomes current.
    void recordActualTeams(const std::array<QString, 4>& teams);

private:
    void publish();

    CMatchArray& m_schedule;
    FieldSnapshotFeed& m_feed;
    Loaded m_loaded;
    std::optional<CurrentMatch> m_handed;
};
