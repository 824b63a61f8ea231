#include "fcs/app/FieldThread.h"

#include <QMetaObject>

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
    QMetaObject::invokeMethod(&m_context, [&work] { work(); }, Qt::BlockingQueuedConnection);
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
