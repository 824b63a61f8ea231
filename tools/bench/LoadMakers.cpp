/*
 * Starts helper processes that load the machine during a benchmark. BusyLoops forks children that
 * spin until Stop kills and reaps them, and its destructor calls Stop. StartDiscoveryFlood forks
 * one child that enters a named network namespace and sends junk datagrams. FinishFlood reaps that
 * child and reads back how many datagrams went, counted in units of 200. Each child is set to be
 * killed if its parent dies.
 */
#include "tools/bench/LoadMakers.h"

#include <arpa/inet.h>
#include <csignal>
#include <fcntl.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

void BusyLoops::Start(int count)
{
    for (int i = 0; i < count; ++i) {
        // A failed fork (-1) is skipped, so fewer than count loops may run; the child never leaves
        // its loop.
        const pid_t child = ::fork();
        if (child == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            volatile unsigned long spin = 0;
            for (;;)
                spin = spin + 1;
        }
        if (child > 0)
            m_children.push_back(child);
    }
}

void BusyLoops::Stop()
{
    // Every child is signalled before any is waited for; clearing the list lets Start be called
    // again.
    for (pid_t child : m_children)
        ::kill(child, SIGKILL);
    for (pid_t child : m_children)
        ::waitpid(child, nullptr, 0);
    m_children.clear();
}

pid_t StartDiscoveryFlood(const QString& networkNamespace, const QString& toAddress, int datagrams)
{
    // Everything the child needs is made before the fork: it only makes system calls.
    const QByteArray nsPath = QStringLiteral("/run/netns/%1").arg(networkNamespace).toLocal8Bit();
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(30303);
    // An unparsable address returns -1 before any fork.
    if (inet_pton(AF_INET, toAddress.toLatin1().constData(), &to.sin_addr) != 1)
        return -1;
    const pid_t child = ::fork();
    if (child != 0)
        return child;
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    const int ns = ::open(nsPath.constData(), O_RDONLY | O_CLOEXEC);
    // Exit codes 250 and 251 mark setup failures, which FinishFlood turns into -1.
    if (ns < 0 || ::setns(ns, CLONE_NEWNET) != 0)
        ::_exit(250);
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        ::_exit(251);
    // Junk that starts like nothing the field understands, of an announcement's size.
    char junk[120];
    for (unsigned i = 0; i < sizeof junk; ++i)
        junk[i] = static_cast<char>('!' + (i * 7) % 90);
    int sent = 0;
    for (int i = 0; i < datagrams; ++i) {
        junk[0] = static_cast<char>('0' + i % 10);
        if (::sendto(fd, junk, sizeof junk, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) > 0)
            ++sent;
    }
    // The exit status carries how much of it went, in two hundreds (at most 49,800).
    ::_exit(sent / 200);
}

int FinishFlood(pid_t flood)
{
    if (flood <= 0)
        return -1;
    int status = 0;
    // A child that did not exit normally, such as one killed by a signal, also gives -1.
    if (::waitpid(flood, &status, 0) != flood || !WIFEXITED(status) || WEXITSTATUS(status) >= 250)
        return -1;
    // 1199 datagrams sent give exit status 5, so 1000 is reported.
    return WEXITSTATUS(status) * 200;
}
