#pragma once

#include <QObject>
#include <QThread>
#include <functional>

// The thread the field runs on in the program: a QThread with its event
// loop, so that the field loop's notifier and the links' queued calls work
// there as they do on the UI thread. The window makes, starts, stops and
// ends the field through `call`, which waits for the field's thread to carry
// the work out: only for those, never for a command or a repaint.
class FieldThread {
public:
    static constexpr int kRealtimePriority = 10;

    FieldThread();
    ~FieldThread();
    FieldThread(const FieldThread&) = delete;
    FieldThread& operator=(const FieldThread&) = delete;

    // Runs the work on the field's thread and returns once it is done; on
    // that thread itself it runs in place.
    void call(const std::function<void()>& work);
    // Asks for SCHED_FIFO at this priority, below the control stream's; true
    // when the thread has it (the process holds CAP_SYS_NICE).
    bool askRealtime(int priority);
    // An object that lives on the field's thread, for queued calls into it.
    QObject* context() { return &m_context; }
    bool isCurrent() const { return QThread::currentThread() == &m_thread; }

private:
    QThread m_thread;
    QObject m_context;
};
