#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
extern "C" void __tsan_ignore_thread_begin();
extern "C" void __tsan_ignore_thread_end();
#endif

// Qt's event queue hands a queued call over under Qt's own futex-based lock,
// which ThreadSanitizer cannot see: to it, everything the posting thread wrote
// into the call would look unsynchronised with the thread that runs it. The
// call is therefore published to it by hand: released once built and again
// once run, acquired before it is run or destroyed (on whichever thread Qt
// lets go of it); the small wrapper Qt allocates around it is left out of its
// view. Other builds compile these to nothing.
namespace UiQueueSync {
inline void published([[maybe_unused]] void* parcel)
{
#if defined(__SANITIZE_THREAD__)
    __tsan_release(parcel);
#endif
}
inline void received([[maybe_unused]] void* parcel)
{
#if defined(__SANITIZE_THREAD__)
    __tsan_acquire(parcel);
#endif
}
struct QtWrapperUnseen {
#if defined(__SANITIZE_THREAD__)
    QtWrapperUnseen() { __tsan_ignore_thread_begin(); }
    ~QtWrapperUnseen() { __tsan_ignore_thread_end(); }
#else
    QtWrapperUnseen() = default;
#endif
    QtWrapperUnseen(const QtWrapperUnseen&) = delete;
    QtWrapperUnseen& operator=(const QtWrapperUnseen&) = delete;
};
struct Drop {
    void operator()(std::function<void()>* parcel) const
    {
        received(parcel);
        delete parcel;
    }
};
}

// Hands work to the thread of a receiver (normally the UI thread) as a queued
// call. The caller never waits; when the receiver is gone the call is dropped.
inline void postToUi(QObject* receiver, std::function<void()> call)
{
    std::unique_ptr<std::function<void()>, UiQueueSync::Drop> parcel(new std::function<void()>(std::move(call)));
    UiQueueSync::published(parcel.get());
    [[maybe_unused]] const UiQueueSync::QtWrapperUnseen unseen;
    QMetaObject::invokeMethod(
        receiver,
        [parcel = std::move(parcel)] {
            UiQueueSync::received(parcel.get());
            (*parcel)();
            // Qt may drop its wrapper, and the call with it, on the posting thread.
            UiQueueSync::published(parcel.get());
        },
        Qt::QueuedConnection);
}
