#pragma once

// Under ThreadSanitizer, makes Qt start child processes with fork().
//
// Qt starts a QProcess with clone(CLONE_VM | CLONE_VFORK): until it execs,
// the child runs on the parent's memory, ThreadSanitizer's own state of the
// starting thread included, which the child's calls change behind its back.
// Every thread the parent starts afterwards then looks unsynchronised with
// it, and locked queues report races that cannot happen (the debug log
// writer's, the stream's plans). Qt uses that clone only where the kernel
// answers waitid(P_PIDFD); refused, it falls back to fork(), which
// ThreadSanitizer follows. The refusal is a seccomp filter, inherited by
// every child (the programs a test starts do the same), and it touches
// nothing else.
//
// Call first in main, before any thread exists. Does nothing in other builds.
namespace ForkedChildren {
bool UnderThreadSanitizer();
}
