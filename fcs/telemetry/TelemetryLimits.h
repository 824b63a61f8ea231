#pragma once

#include <QtGlobal>

// How much telemetry the field keeps. A match of a few minutes writes well
// under a megabyte; the caps only matter when something runs away or the
// folder is never emptied.
struct TelemetryLimits {
    qint64 maxFileBytes = 8LL * 1024 * 1024;     // one match's CSV; later rows are dropped
    qint64 maxFolderBytes = 256LL * 1024 * 1024; // the whole folder; the oldest matches go first
    int queueRows = 4096;                         // rows waiting for the writer; more are dropped
};
