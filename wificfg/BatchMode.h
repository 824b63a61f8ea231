#pragma once

#include "wificfg/TervoCfgCommandLine.h"

#include <cstdio>
#include <functional>
#include <memory>

class DriveLister;
class Prompt;
class RemovableDriveSource;

// What the command-line modes use from outside.
struct BatchContext {
    std::FILE* out = stdout;
    std::FILE* err = stderr;
    std::FILE* in = stdin; // --key-file -
    // The removable drives a --save target must be the top of; none: every
    // target is refused unless --any-folder is given.
    const DriveLister* removableDrives = nullptr;
    // The inserted drives for --watch.
    std::function<std::unique_ptr<RemovableDriveSource>()> driveSource;
};

// The command-line modes: --save and --load run the dialog's checks,
// conversion and file code on one mount point, --watch on every drive
// inserted until SIGINT or SIGTERM, --help and --version print.
// Returns the exit status: 0 done, 1 refused or failed, 2 wrong command line.
int RunBatchMode(const TervoCfgCommandLine& line, Prompt& prompt, const BatchContext& context = {});
