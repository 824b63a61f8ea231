#pragma once

#include "fcs/field/TickPacer.h"

#include <QtGlobal>

class FieldCommandQueue;
class FieldLoopHandler;

// The field loop's core, free of threads and timers: step(now) carries out
// the commands that came in, then runs the tick when its deadline is due. The
// shells (its own thread, or an event loop's notifiers) only wake it at the
// next deadline or when a command arrives.
class FieldLoop {
public:
    struct Step {
        int commands = 0;
        bool ticked = false;
        int lateTicks = 0;
    };

    FieldLoop(FieldLoopHandler& handler, FieldCommandQueue& commands, qint64 periodNs, qint64 startNs);

    Step step(qint64 nowNs);
    // Carries out the commands waiting, without a tick (a stop between ticks).
    int drainCommands();
    // A new period: the next tick is a period from now.
    void setPeriod(qint64 periodNs, qint64 nowNs);

    qint64 nextDeadline() const { return m_pacer.nextDeadline(); }
    qint64 period() const { return m_pacer.period(); }
    quint64 lateTicks() const { return m_pacer.lateTicks(); }
    quint64 ticks() const { return m_ticks; }

private:
    FieldLoopHandler& m_handler;
    FieldCommandQueue& m_commands;
    TickPacer m_pacer;
    quint64 m_ticks = 0;
};
