#pragma once

#include <QString>

// The scheduling of the calling thread. A thread inherits the policy of the
// thread that started it: work started by the field's real-time threads that
// may take its time (a module's page over the network) goes back to the
// normal policy, which takes no right.
namespace ThreadPriority {
// Back to SCHED_OTHER; true when the thread runs under it now.
bool RunAtNormalPriority();
// Whether the calling thread runs under SCHED_FIFO or SCHED_RR.
bool IsRealtime();
// The calling thread's name as the system shows it (at most 15 bytes).
void NameThread(const QString& name);
}
