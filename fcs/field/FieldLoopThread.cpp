#include "fcs/field/FieldLoopThread.h"

#include "fcs/field/FieldCommandQueue.h"
#include "fcs/field/FieldLoop.h"
#include "platform/ThreadPriority.h"

#include <cerrno>
#include <pthread.h>
#include <sched.h>
#include <sys/epoll.h>
#include <unistd.h>

FieldLoopThread::FieldLoopThread(FieldLoop& loop, FieldCommandQueue& commands)
    : m_loop(loop), m_commands(commands)
{
    m_commands.setWake([this](bool) { m_wake.wake(); });
}

FieldLoopThread::~FieldLoopThread()
{
    stop();
    m_commands.setWake({});
}

bool FieldLoopThread::start(bool askRealtime)
{
    if (running())
        return true;
    if (!m_timer.valid() || !m_wake.valid())
        return false;
    // Made here, not on the thread: a loop that could not wait would spin
    // at real-time priority instead of sleeping until its deadline.
    m_epoll = epoll_create1(EPOLL_CLOEXEC);
    if (m_epoll < 0)
        return false;
    for (const int fd : {m_timer.fd(), m_wake.fd()}) {
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.fd = fd;
        if (epoll_ctl(m_epoll, EPOLL_CTL_ADD, fd, &event) != 0) {
            closeEpoll();
            return false;
        }
    }
    m_askRealtime = askRealtime;
    m_stopping = false;
    m_ready = false;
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
    closeEpoll();
}

void FieldLoopThread::closeEpoll()
{
    if (m_epoll >= 0)
        ::close(m_epoll);
    m_epoll = -1;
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
    m_ready = true;
    m_ready.notify_all();

    while (!m_stopping.load()) {
        m_timer.armAt(m_loop.nextDeadline());
        epoll_event events[2];
        const int count = epoll_wait(m_epoll, events, 2, -1);
        if (m_stopping.load())
            break;
        // Only a signal may interrupt a wait on descriptors start() checked;
        // anything else would come back at once, every time: the loop ends
        // rather than spin.
        if (count < 0 && errno != EINTR)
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
}
