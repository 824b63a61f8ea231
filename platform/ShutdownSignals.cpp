/*
 * Uses a self-pipe: the signal handler writes one byte into g_pipe, and a QSocketNotifier on its
 * read end runs the callback on the notifier's thread. The pipe is shared by the whole process and
 * created once; if pipe2 fails, neither notifier nor handlers are set up.
 */
#include "platform/ShutdownSignals.h"

#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {
int g_pipe[2] = {-1, -1};
// A closed terminal (SIGHUP) ends the program as orderly as a request to stop does.
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

void onSignal(int)
{
    const char byte = 1;
    // Only async-signal-safe work here: wake the UI thread.
    [[maybe_unused]] const ssize_t written = write(g_pipe[1], &byte, 1);
}
}

ShutdownSignals::ShutdownSignals(std::function<void()> callback, QObject* parent)
    : QObject(parent), m_onSignal(std::move(callback))
{
    if (g_pipe[0] == -1 && pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        char buffer[16];
        // Draining all waiting bytes turns several signals into one callback and stops the
        // notifier firing again for them.
        while (read(g_pipe[0], buffer, sizeof buffer) > 0) {
        }
        if (m_onSignal)
            m_onSignal();
    });
    struct sigaction action{};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART resumes system calls a signal interrupts rather than failing them with EINTR.
    action.sa_flags = SA_RESTART;
    for (const int number : kSignals)
        sigaction(number, &action, nullptr);
}

ShutdownSignals::~ShutdownSignals()
{
    // Default actions return, so a later signal ends the program directly.
    for (const int number : kSignals)
        signal(number, SIG_DFL);
}
