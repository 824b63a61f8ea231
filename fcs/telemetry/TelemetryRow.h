#pragma once

#include "fcs/core/FieldSnapshot.h"

#include <QString>
#include <QtGlobal>

// One line of a match's telemetry: a robot's second, or an event of it.
struct TelemetryRow {
    enum class Kind { Sample, Event };

    Kind kind = Kind::Sample;
    qint32 matchMs = 0;         // time into the match
    MatchPhase phase = MatchPhase::Idle;
    int position = 0;           // 0 Red 1, 1 Red 2, 2 Blue 1, 3 Blue 2
    QString team;
    LinkState link = LinkState::Failed;
    qint32 brickBatteryMv = 0;
    qint32 moduleBatteryMv = 0;
    qint32 roundTripMs = -1;
    // This second's control messages, as MessageFigures defines them.
    qint32 sent = 0;            // written to the network
    qint32 lost = 0;            // due and not written
    qint32 unanswered = 0;      // replies asked for and not received; 0 when none are asked
    qint32 late = 0;            // written in this second later than their tick allowed
    bool stopFlag = true;
    bool programRunning = false;
    QString event;              // plain words; empty on a sample

    bool operator==(const TelemetryRow&) const = default;
};

// "Red 1" ... "Blue 2".
QString TelemetryPositionName(int position);
QString TelemetryPhaseName(MatchPhase phase);
QString TelemetryLinkName(LinkState link);
