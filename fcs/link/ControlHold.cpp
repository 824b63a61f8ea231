#include "fcs/link/ControlHold.h"

#include <algorithm>

namespace ControlHold {

bool stalled(const SendFigures& figures)
{
    return figures.known && ((figures.unacked > 0 && figures.retransmits > 0) || figures.probes > 0);
}

bool hold(const SendFigures& figures, int messageBytes, qint64 periodNs)
{
    if (!figures.known)
        return false;
    if (stalled(figures))
        return true;
    // The messages still unsent, this one not counted, and the time they span.
    const qint64 bytes = std::max(messageBytes, 1);
    const qint64 waiting = (figures.unsentBytes + bytes - 1) / bytes;
    return waiting * std::max<qint64>(periodNs, 1) > kUnsentLimitNs;
}

}
