/*
 * Sets and reads the calling thread's scheduling policy, and names it, through pthreads.
 */
#include "platform/ThreadPriority.h"

#include <pthread.h>
#include <sched.h>

namespace ThreadPriority {

bool RunAtNormalPriority()
{
    sched_param param{};
    param.sched_priority = 0;
    // The result is not checked: IsRealtime decides, and a failed query there also counts as
    // normal.
    pthread_setschedparam(pthread_self(), SCHED_OTHER, &param);
    return !IsRealtime();
}

bool IsRealtime()
{
    int policy = SCHED_OTHER;
    sched_param param{};
    if (pthread_getschedparam(pthread_self(), &policy, &param) != 0)
        return false;
    return policy == SCHED_FIFO || policy == SCHED_RR;
}

void NameThread(const QString& name)
{
    // Fifteen Latin-1 characters are fifteen bytes, within the system's limit.
    pthread_setname_np(pthread_self(), name.left(15).toLatin1().constData());
}

}
