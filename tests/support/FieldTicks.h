#pragma once

#include "fcs/app/Competition.h"
#include "fcs/link/TeamEntry.h"
#include "tests/support/FakeClock.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QStringList>
#include <functional>

// The main window on a field, driven tick by tick on the fake clock, as the
// tests with real robots and servers drive it.
namespace FieldTicks {

// The fake clock against real sockets: real robots and servers answer in real
// time, so the fake clock must not run ahead of it, or a time-out (a reply's
// 2 s) passes while a simulator that a busy machine descheduled for a moment
// has had no chance to answer. The fake clock may fall behind (a slow tick),
// never get ahead; the tests still choose each tick's step.
class RealTimePace {
public:
    // Handles events until the real time since the previous tick is at
    // least the fake time advanced now, and a moment at the least, for what
    // the network and the workers brought back.
    static void Keep(int advancedMs)
    {
        static QElapsedTimer sincePrevious;
        QElapsedTimer moment;
        moment.start();
        do
            QApplication::processEvents(QEventLoop::AllEvents, 2);
        while (moment.elapsed() < 2 || (sincePrevious.isValid() && sincePrevious.elapsed() < advancedMs));
        sincePrevious.start();
    }
};

// One tick on the fake clock, then events until real time caught up with it.
inline void Tick(FakeClock& clock, CCompetition& window, int stepMs)
{
    clock.advance(stepMs);
    window.OnTick();
    RealTimePace::Keep(stepMs);
}

// Runs tick until done holds; bounded in ticks and in real time.
inline bool TickUntil(const std::function<bool()>& done, const std::function<void()>& tick, int maxTicks,
                      int limitMs)
{
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < maxTicks && t.elapsed() < limitMs; ++i) {
        if (done())
            return true;
        tick();
    }
    return done();
}

inline bool AllConnected(CCompetition& window)
{
    for (int t = 0; t < 4; ++t)
        if (!window.teamEntry(t).connected)
            return false;
    return true;
}

// The rows of a CSV match log, its header left out.
inline QStringList MatchLogRows(const QString& csvPath)
{
    QFile file(csvPath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromLatin1(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    if (!lines.isEmpty())
        lines.removeFirst();
    return lines;
}

} // namespace FieldTicks
