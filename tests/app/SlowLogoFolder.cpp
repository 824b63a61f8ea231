/*
 * Slows file opens under the team logo folders while a SlowLogoFolder exists, by defining open64
 * so that the process's calls to it pass through here before reaching the C library's own. The
 * constructor zeroes the count and turns slowing on; the destructor turns it off.
 */
#include "tests/app/SlowLogoFolder.h"

#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/types.h>
#include <thread>

namespace {
std::atomic<bool> slow{false};
std::atomic<int> slowOpens{0};

bool inLogoFolder(const char* path)
{
    return path && (std::strstr(path, "/teamlogo/") || std::strstr(path, "/teamtimerlogo/"));
}
}

SlowLogoFolder::SlowLogoFolder()
{
    slowOpens = 0;
    slow = true;
}

SlowLogoFolder::~SlowLogoFolder()
{
    slow = false;
}

int SlowLogoFolder::opens()
{
    return slowOpens.load();
}

// Qt opens its files through open64: every QFile of the process passes here.
extern "C" int open64(const char* path, int flags, ...)
{
    using Open = int (*)(const char*, int, ...);
    // Looked up once: RTLD_NEXT finds the open64 that this definition hides, and memcpy converts
    // the data pointer to a function pointer.
    static const Open next = [] {
        Open function = nullptr;
        void* symbol = ::dlsym(RTLD_NEXT, "open64");
        std::memcpy(&function, &symbol, sizeof function);
        return function;
    }();
    mode_t mode = 0;
    // A mode argument is passed only when a file may be created, so it is read only in that case.
    if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list arguments;
        va_start(arguments, flags);
        mode = static_cast<mode_t>(va_arg(arguments, int));
        va_end(arguments);
    }
    if (slow.load() && inLogoFolder(path)) {
        ++slowOpens;
        std::this_thread::sleep_for(std::chrono::milliseconds(SlowLogoFolder::kDelayMs));
    }
    return next(path, flags, mode);
}
