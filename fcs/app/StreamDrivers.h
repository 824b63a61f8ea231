#pragma once

#include "fcs/field/ControlStream.h"
#include "fcs/joystick/DriverInputs.h"

class DriverInputsHandOver;
class LogSink;

// The drivers' newest reading as the control stream writes it: taken from the
// hand-over once a stream tick, on the stream's thread, and written into the
// driven control messages. A reading older than the stream's stale limit (the
// window's thread, which polls, has stalled) goes out as "not read": neutral
// sticks with the read status saying so. Each such stall gets one line in the
// debug log, with its length, once a fresh reading ends it.
class StreamDrivers : public ControlDrivers {
public:
    StreamDrivers(const DriverInputsHandOver& handOver, LogSink& log);

    void take(qint64 nowNs, qint64 staleAfterNs) override;
    void fill(int position, quint8* go, int length) override;

private:
    const DriverInputsHandOver& m_handOver;
    LogSink& m_log;
    DriverInputs m_reading;
    // The stream's thread alone: the stall under way, if any.
    bool m_stale = false;
    bool m_staleSent = false;  // a driven message went out as "not read" in it
    qint64 m_lastFreshPollNs = 0;
};
