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

// One tick on the fake clock, then a moment for what the network and the
// workers brought back.
inline void Tick(FakeClock& clock, CCompetition& window, int stepMs)
{
    clock.advance(stepMs);
    window.OnTick();
    QElapsedTimer t;
    t.start();
    do
        QApplication::processEvents(QEventLoop::AllEvents, 2);
    while (t.elapsed() < 2);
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
