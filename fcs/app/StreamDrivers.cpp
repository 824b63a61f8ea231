/*
 * Supplies the control stream's driver input each tick. take copies the hand-over's newest reading
 * and marks it not read when stale. fill writes two drivers' blocks into a position's message. The
 * two flags make each stall logged once it ends, and only if a stale message actually went out.
 */
#include "fcs/app/StreamDrivers.h"

#include "fcs/app/LogSink.h"
#include "fcs/joystick/DriverInputsHandOver.h"
#include "fcs/link/NxtProtocol.h"

StreamDrivers::StreamDrivers(const DriverInputsHandOver& handOver, LogSink& log) : m_handOver(handOver), m_log(log) {}

void StreamDrivers::take(qint64 nowNs, qint64 staleAfterNs)
{
    m_reading = m_handOver.latest();
    const bool stale = m_reading.staleAt(nowNs, staleAfterNs);
    if (stale) {
        m_reading.markNotRead();
        m_stale = true;
        return;
    }
    // Example: last fresh poll at 1 000 000 000 ns, next at 1 350 000 000 ns gives a 350 ms line;
    // a stall that no fill call covered logs nothing.
    if (m_stale && m_staleSent) {
        // One line per stall, once its length is known: from the last poll
        // before it to the first after it.
        const qint64 lengthMs = (m_reading.polledAtNs - m_lastFreshPollNs) / 1'000'000;
        m_log.LogEvent(-1, QStringLiteral("Controllers not read for %1 ms: driver input sent as not read").arg(lengthMs));
    }
    m_stale = false;
    m_staleSent = false;
    m_lastFreshPollNs = m_reading.polledAtNs;
}

void StreamDrivers::fill(int position, quint8* go, int length)
{
    using namespace NxtProtocol;
    // Position p uses drivers 2p and 2p+1, so position 1 needs drivers 2 and 3.
    if (position < 0 || 2 * position + 1 >= DriverInputs::kDrivers || length < kControlMessageSize)
        return;
    WriteDriverBlock(go + 7, &m_reading.state(2 * position));
    WriteDriverBlock(go + 14, &m_reading.state(2 * position + 1));
    if (m_stale)
        m_staleSent = true;
}
