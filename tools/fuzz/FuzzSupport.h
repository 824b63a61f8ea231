#pragma once

#include "fcs/app/LogSink.h"
#include "platform/Clock.h"
#include "platform/Prompt.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

// What the fuzz targets share: quiet stand-ins for the program's services, a
// scratch folder, and a check that makes libFuzzer keep the input that broke it.
namespace Fuzz {

// An invariant that does not hold is a finding like a crash.
[[noreturn]] inline void fail(const char* what, const char* file, int line)
{
    std::fprintf(stderr, "invariant broken: %s (%s:%d)\n", what, file, line);
    std::abort();
}

#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition))                                                                          \
            ::Fuzz::fail(#condition, __FILE__, __LINE__);                                          \
    } while (false)

// Answers every question with the first choice; counts what it was asked.
class QuietPrompt : public Prompt {
public:
    Answer ask(const QString&, Buttons buttons, Icon) override
    {
        ++asked;
        switch (buttons) {
        case Buttons::YesNo:
        case Buttons::YesNoCancel: return Answer::Yes;
        case Buttons::RetryCancel: return Answer::Cancel; // never loop on a retry
        default: return Answer::Ok;
        }
    }
    int asked = 0;
};

class QuietLog : public LogSink {
public:
    void LogEvent(int, const QString&) override {}
    void LogTick(int, const QString&) override {}
    void LogMessage(int, int, const QString&) override {}
    void LogDump(int, int, QByteArrayView) override {}
};

class StillClock : public Clock {
public:
    qint32 nowMs() const override { return now; }
    qint32 now = 100000;
};

// A folder for the whole run; files in it are overwritten by each input.
inline const QString& scratchFolder()
{
    static QTemporaryDir dir;
    static const QString path = dir.isValid() ? dir.path() : QString();
    if (path.isEmpty())
        fail("scratch folder", __FILE__, __LINE__);
    return path;
}

inline void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        fail("scratch file written", __FILE__, __LINE__);
}

inline QByteArray bytesOf(const uint8_t* data, size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

// Takes one byte off the front of the input (0 when it is used up).
inline uint8_t takeByte(const uint8_t*& data, size_t& size)
{
    if (size == 0)
        return 0;
    --size;
    return *data++;
}

}
