#pragma once

#include <QString>
#include <QtGlobal>
#include <array>
#include <vector>

// One scheduled match as a reader sees it. Empty team texts are no team.
struct ScheduledMatch {
    QString number;
    std::array<QString, 3> red;
    std::array<QString, 3> blue;
    int type = 0;
    int status = 0; // 0 not played, 1 played, 2 stopped

    bool operator==(const ScheduledMatch&) const = default;
};

// The schedule at one moment, with its current match (-1 when none).
struct MatchListSnapshot {
    quint64 sequence = 0;
    int currentIndex = -1;
    std::vector<ScheduledMatch> matches;

    bool operator==(const MatchListSnapshot&) const = default;
    bool sameListAs(const MatchListSnapshot& other) const
    {
        return currentIndex == other.currentIndex && matches == other.matches;
    }
};
