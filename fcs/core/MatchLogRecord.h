#pragma once

#include <QString>
#include <QtGlobal>

// The per-match values copied into every result row of the match log.
struct MatchLogRecord {
    QString matchName;
    qint64 startTime = 0; // calendar seconds
    QString autonomousText;
    QString teleopText;
    QString statusText;
    int replay = 0; // 0 for a match's first play, then 1, 2 ... for its replays
    QString haltText = {}; // "Match 3 halted at 0:04 (Stop Match)"; empty unless halted

    bool operator==(const MatchLogRecord&) const = default;
};
