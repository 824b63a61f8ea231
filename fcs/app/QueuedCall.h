#pragma once

#include "platform/UiQueue.h"

#include <QObject>
#include <atomic>
#include <functional>
#include <memory>
#include <type_traits>

// Notifications from the field's thread to the window's: each call is handed
// over as a queued call carrying copies of its arguments, and runs on the
// context object's thread. The context must outlive the caller; calls still
// queued when it goes are dropped with it.
namespace QueuedCall {

template <typename... Args>
std::function<void(Args...)> to(QObject* context, std::function<void(Args...)> call)
{
    if (!call)
        return {};
    return [context, call = std::move(call)](Args... args) {
        postToUi(context, [call, ... copies = std::decay_t<Args>(args)] { call(copies...); });
    };
}

// For a call made on every tick that needs running only once for all those
// made before it ran: one queued at a time.
inline std::function<void()> once(QObject* context, std::function<void()> call)
{
    if (!call)
        return {};
    auto queued = std::make_shared<std::atomic<bool>>(false);
    return [context, call = std::move(call), queued] {
        if (queued->exchange(true))
            return;
        postToUi(context, [call, queued] {
            queued->store(false);
            call();
        });
    };
}

} // namespace QueuedCall
