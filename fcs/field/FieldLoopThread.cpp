#include "fcs/field/FieldLoopThread.h"

#include "fcs/field/FieldCommandQueue.h"
#include "fcs/field/FieldLoop.h"
#include "platform/ThreadPriority.h"

#include <pthread.h>
#include <sched.h>
#include <sys/epoll.h>
#include <unistd.h>

FieldLoopThread::FieldLoopThread(FieldLoop& loop, FieldCommandQueue& commands)
    : m_loop(loop), m_commands(commands)
{
}

FieldLoopThread::~FieldLoopThread()
{
    stop();
}

bool FieldLoopThread::start(bool askRealtime)
{
    if (running())
        return true;
    if (!m_timer.valid() || !m_wake.valid())
        return false;
    m_askRealtime = askRealtime;
    m_stopping = false;
    m_ready = false;
    m_commands.setWake([this](bool) { m_wake.wake(); });
    m_thread = std::thread([this] { run(); });
    // The priority is known once the thread has asked for it.
    m_ready.wait(false);
    return true;
}

void FieldLoopThread::stop()
{
    if (!m_thread.joinable())
        return;
    m_stopping = true;
    m_wake.wake();
    m_thread.join();
    m_commands.setWake({});
}

void FieldLoopThread::run()
{
    ThreadPriority::NameThread(QStringLiteral("control stream"));
    if (m_askRealtime) {
        sched_param param{};
        param.sched_priority = kRealtimePriority;
        m_realtime = pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0;
    } else {
        // Not what the thread that started it may run at.
        ThreadPriority::RunAtNormalPriority();
    }
    const int epoll = epoll_create1(EPOLL_CLOEXEC);
    for (const int fd : {m_timer.fd(), m_wake.fd()}) {
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.fd = fd;
        epoll_ctl(epoll, EPOLL_CTL_ADD, fd, &event);
    }
    m_ready = true;
    m_ready.notify_all();

    while (!m_stopping.load()) {
        m_timer.armAt(m_loop.nextDeadline());
        epoll_event events[2];
        const int count = epoll_wait(epoll, events, 2, -1);
        if (m_stopping.load())
            break;
        for (int i = 0; i < count; ++i) {
            if (events[i].data.fd == m_wake.fd())
                m_wake.take();
            else
                m_timer.take();
        }
        // The timer is armed for one deadline at a time: lateness is read from
        // the clock by the pacer, which runs one tick for any number missed.
        m_loop.step(MonotonicNowNs());
    }
    ::close(epoll);
}
