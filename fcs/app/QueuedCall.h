#pragma once

#include "platform/UiQueue.h"

#include <QObject>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <tuple>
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

// For a call made on every tick of which only the latest matters (the time
// shown, the status datagram): one queued at a time, run with the arguments
// of the last call made before it ran, so that a window slower than the tick
// never has more than one waiting. `merge` may fold into the latest what a
// call it replaces carried (a flag none of them may lose).
template <typename... Args>
std::function<void(Args...)> latest(
    QObject* context, std::function<void(Args...)> call,
    std::function<void(std::tuple<std::decay_t<Args>...>& latest, const std::tuple<std::decay_t<Args>...>& replaced)>
        merge = {})
{
    using Values = std::tuple<std::decay_t<Args>...>;
    if (!call)
        return {};
    // Shared by the caller's thread and the context's, under its lock.
    struct Pending {
        std::mutex lock;
        std::optional<Values> values;
    };
    auto pending = std::make_shared<Pending>();
    return [context, call = std::move(call), merge = std::move(merge), pending](Args... args) {
        Values values(args...);
        {
            const std::lock_guard lock(pending->lock);
            const bool queued = pending->values.has_value();
            if (queued && merge)
                merge(values, *pending->values);
            pending->values = std::move(values);
            if (queued)
                return;
        }
        postToUi(context, [call, pending] {
            std::optional<Values> taken;
            {
                const std::lock_guard lock(pending->lock);
                taken.swap(pending->values);
            }
            if (taken)
                std::apply(call, std::move(*taken));
        });
    };
}

} // namespace QueuedCall
