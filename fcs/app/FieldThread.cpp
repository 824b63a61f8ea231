#include "fcs/app/FieldThread.h"

#include "platform/UiQueue.h"

#include <condition_variable>
#include <memory>
#include <mutex>

#include <pthread.h>
#include <sched.h>

FieldThread::FieldThread()
{
    m_thread.setObjectName(QStringLiteral("field"));
    m_context.moveToThread(&m_thread);
    m_thread.start();
}

FieldThread::~FieldThread()
{
    m_thread.quit();
    m_thread.wait();
    // The context goes after the thread ended, with whatever was still queued for it.
}

void FieldThread::call(const std::function<void()>& work)
{
    if (isCurrent()) {
        work();
        return;
    }
    // Handed over as any queued call is, and waited for on a lock of our own,
    // so that the thread checker sees both ways of the hand-over.
    struct Done {
        std::mutex lock;
        std::condition_variable signal;
        bool done = false;
    };
    auto done = std::make_shared<Done>();
    postToUi(&m_context, [&work, done] {
        work();
        const std::lock_guard<std::mutex> hold(done->lock);
        done->done = true;
        done->signal.notify_one();
    });
    std::unique_lock<std::mutex> hold(done->lock);
    done->signal.wait(hold, [&done] { return done->done; });
}

bool FieldThread::askRealtime(int priority)
{
    bool granted = false;
    call([priority, &granted] {
        sched_param param{};
        param.sched_priority = priority;
        granted = pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0;
    });
    return granted;
}
