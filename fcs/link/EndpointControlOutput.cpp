#include "fcs/link/EndpointControlOutput.h"

#include "fcs/link/SocketEndpoint.h"

ControlOutput::Written EndpointControlOutput::write(const quint8* bytes, int length)
{
    if (!m_endpoint.isOpen())
        return Written::Down;
    // A message behind a stalled link, or a long queue, would arrive late, in a burst.
    if (ControlHold::hold(m_endpoint.Figures(), length, m_periodNs.load()))
        return Written::Held;
    const int sent = m_endpoint.Write(bytes, length);
    if (sent == length)
        return Written::Sent;
    // Closed between the look and the write: down, not failed.
    return m_endpoint.isOpen() ? Written::Failed : Written::Down;
}
