/*
 * Under ThreadSanitizer, installs a seccomp filter on the calling process and its later children
 * so that only waitid(P_PIDFD) fails with EINVAL; it returns whether the filter is in place, and
 * other builds return true without doing anything.
 */
#include "tests/support/ForkedChildren.h"

#if defined(__SANITIZE_THREAD__)
#include <cerrno>
#include <cstddef>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>

namespace {
// P_PIDFD, for C libraries whose headers do not name it yet.
constexpr unsigned kPidfdIdType = 3;
}

bool ForkedChildren::UnderThreadSanitizer()
{
    // Read top down: a non-x86-64 call jumps to allow; a syscall other than waitid is allowed;
    // waitid whose first argument is P_PIDFD returns EINVAL; any other id type is allowed.
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_waitid, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[0])),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kPidfdIdType, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EINVAL),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    // The length counts instructions, not bytes: ten here.
    const sock_fprog program{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
    // This first attempt succeeds only with CAP_SYS_ADMIN.
    if (prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0)
        return true;
    // Without CAP_SYS_ADMIN a filter needs no_new_privs, which the tests' children can live with.
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}
#else
bool ForkedChildren::UnderThreadSanitizer()
{
    return true;
}
#endif
