#pragma once

#include <QtGlobal>
#include <array>

// A position's figures of one match as its result row records them: the
// brick's and the module's readings when the match started and ended, and the
// module's own counters, read from its pages.
struct MatchFigures {
    qint32 messagesReceived = 0; // control messages the module counted in the match
    qint32 startBrickMv = 0;
    qint32 startModuleMv = 0;
    qint32 startTotal = 0; // the module's message count when the match started
    qint32 endBrickMv = 0;
    qint32 endModuleMv = 0;
    qint32 endTotal = 0;
    std::array<qint32, 4> counterStart{};
    std::array<qint32, 4> counterEnd{};
    // What the module's latest page said, whenever the row is written.
    std::array<qint32, 4> moduleCounters{};
    qint32 voltage16 = 0;
    qint32 voltage17 = 0;

    bool operator==(const MatchFigures&) const = default;
};
