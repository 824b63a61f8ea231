#pragma once

#include <QtGlobal>
#include <array>

// What the control stream writes for one position until the next plan comes:
// the tick composes it on the UI thread and hands it over whole. The stream
// picks the go or the stop message itself, so a stalled UI thread or a period
// that has ended can never leave a robot running.
struct ControlPlan {
    static constexpr int kMaxBytes = 32;

    // The control message as the tick composed it.
    std::array<quint8, kMaxBytes> go{};
    // The same message with the stop flag set and no driver input.
    std::array<quint8, kMaxBytes> stop{};
    // Bytes of each message; 0 when nothing is to be written for the position.
    int length = 0;
    // CLOCK_MONOTONIC time at which the period that lets the robot move ends:
    // from then on only the stop message goes out.
    qint64 moveUntilNs = 0;
    // When the tick composed it; a plan a few ticks old means the UI stalled.
    qint64 composedAtNs = 0;
    // The Start the plan belongs to: a later one lifts a stop command's hold.
    quint64 start = 0;
    // The go message carries the drivers' input: when the stream has the
    // drivers' readings, it writes the newest into it as it sends it (a
    // reading too old goes out as "not read"), so a stick reaches the wire
    // on the stream's next tick, not a tick of the field later.
    bool driven = false;
};
