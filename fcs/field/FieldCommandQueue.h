#pragma once

#include "fcs/core/FieldCommand.h"

#include <QtGlobal>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

// The views' way into the field loop: any thread posts, the loop takes
// everything at the start of its next tick. The lock is held only to move
// values in or out, never while a command is carried out.
class FieldCommandQueue {
public:
    // Called after every post, on the posting thread; urgent for commands that
    // stop robots. The loop's shell wakes itself there.
    using Wake = std::function<void(bool urgent)>;

    explicit FieldCommandQueue(size_t capacity = 64);

    // Set before any thread posts.
    void setWake(Wake wake) { m_wake = std::move(wake); }
    // Also called on the posting thread with each command that stops robots,
    // before the wake: the control stream's thread takes stops from here.
    using StopTap = std::function<void(const FieldCommand&)>;
    void setStopTap(StopTap tap) { m_stopTap = std::move(tap); }
    // False when the queue is full and the command was dropped; a command
    // that always fits (a stop, a loaded match) is never dropped.
    bool post(FieldCommand command);
    // Several commands at once, taken by the loop together: every stop among
    // them is tapped before the loop is woken for any. False when a command
    // was dropped (those that always fit never are).
    bool postAll(std::vector<FieldCommand> commands);
    std::vector<FieldCommand> takeAll();
    quint64 dropped() const;

private:
    const size_t m_capacity;
    Wake m_wake;
    StopTap m_stopTap;
    mutable std::mutex m_mutex;
    std::deque<FieldCommand> m_commands;
    quint64 m_dropped = 0;
};
