#pragma once

#include "fcs/core/FieldSnapshot.h"

#include <array>

// The control messages of this match written late, as far as the main
// window's tick knows it: a tick that began more than half a period after it
// was due wrote its messages late. Counted per position from the growth of
// its sent count, and started afresh when that count restarts (a new match).
class LateMessageCount {
public:
    // tickStartedMs: when the tick that wrote the field's messages began;
    // periodMs: the tick period. Fills messagesLate of every position.
    void Apply(FieldSnapshot& field, qint32 tickStartedMs, qint32 periodMs);

private:
    bool m_started = false;
    qint32 m_lastTickMs = 0;
    std::array<qint32, 4> m_sent{};
    std::array<qint32, 4> m_late{};
};
