#pragma once

#include "platform/UiQueue.h"

#include <QObject>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

// Keeps the field's own thread busy, as a long job there would: a queued call
// to an object on that thread that returns when released, or after the limit
// whatever happens, so that a fault cannot hang the test.
class FieldThreadHold {
public:
    FieldThreadHold(QObject* fieldContext, int limitMs) : m_state(std::make_shared<State>())
    {
        postToUi(fieldContext, [state = m_state, limitMs] {
            std::unique_lock lock(state->lock);
            state->held = true;
            state->changed.notify_all();
            state->changed.wait_for(lock, std::chrono::milliseconds(limitMs), [&] { return state->released; });
            state->held = false;
        });
    }
    ~FieldThreadHold() { release(); }
    FieldThreadHold(const FieldThreadHold&) = delete;
    FieldThreadHold& operator=(const FieldThreadHold&) = delete;

    // Waits, bounded, until the field's thread is inside the hold.
    bool waitHeld(int limitMs = 10000)
    {
        std::unique_lock lock(m_state->lock);
        return m_state->changed.wait_for(lock, std::chrono::milliseconds(limitMs), [this] { return m_state->held; });
    }
    void release()
    {
        const std::lock_guard lock(m_state->lock);
        m_state->released = true;
        m_state->changed.notify_all();
    }

private:
    // Shared with the call, which may outlive the hold.
    struct State {
        std::mutex lock;
        std::condition_variable changed;
        bool held = false;
        bool released = false;
    };
    std::shared_ptr<State> m_state;
};
