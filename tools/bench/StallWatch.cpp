// bench_stall_watch: tells when the machine itself stopped running programs.
// One thread per processor, pinned to it, sleeps 1 ms at a time; a sleep that
// ends much later than asked means nothing ran on that processor meanwhile
// (a thread that wakes from sleep gets its processor at once). When every
// processor is late at the same moment, the host of a virtual machine had
// taken them away. Prints one line per late wake-up, flushed at once:
//
//   <processor> <monotonic ms when the sleep began> <ms late>
//
//   bench_stall_watch [--late MS] [--seconds S]
//
// Defaults: late 5 ms, runs until killed (or S seconds).

#include <pthread.h>
#include <sched.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace {

double nowMs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

std::mutex printing;

void watch(int processor, double lateMs, double untilMs)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(processor, &set);
    pthread_setaffinity_np(pthread_self(), sizeof set, &set);
    for (;;) {
        const double before = nowMs();
        if (untilMs > 0 && before > untilMs)
            return;
        const timespec oneMs{0, 1000000};
        nanosleep(&oneMs, nullptr);
        const double late = nowMs() - before - 1.0;
        if (late >= lateMs) {
            const std::lock_guard lock(printing);
            std::printf("%d %.3f %.3f\n", processor, before, late);
            std::fflush(stdout);
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    double lateMs = 5;
    double seconds = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--late") == 0 && i + 1 < argc) {
            lateMs = std::atof(argv[++i]);
        } else if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) {
            seconds = std::atof(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: bench_stall_watch [--late MS] [--seconds S]\n");
            return std::strcmp(argv[i], "--help") == 0 ? 0 : 2;
        }
    }
    if (lateMs <= 0) {
        std::fprintf(stderr, "bench_stall_watch: --late must be above 0\n");
        return 2;
    }
    const double until = seconds > 0 ? nowMs() + seconds * 1000 : 0;
    const long processors = sysconf(_SC_NPROCESSORS_ONLN);
    std::vector<std::thread> threads;
    for (int p = 0; p < (processors > 0 ? processors : 1); ++p)
        threads.emplace_back(watch, p, lateMs, until);
    for (auto& thread : threads)
        thread.join();
    return 0;
}
