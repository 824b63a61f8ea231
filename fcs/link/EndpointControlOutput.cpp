#include "fcs/link/EndpointControlOutput.h"

#include "fcs/link/SocketEndpoint.h"

ControlOutput::Written EndpointControlOutput::write(const quint8* bytes, int length)
{
    if (!m_endpoint.isOpen())
        return Written::Down;
    // A message behind one the network has not taken would arrive late, in a burst.
    if (m_endpoint.IsStalled() || m_endpoint.UnsentBytes() >= length)
        return Written::Held;
    const int sent = m_endpoint.Write(bytes, length);
    if (sent == length)
        return Written::Sent;
    // Closed between the look and the write: down, not failed.
    return m_endpoint.isOpen() ? Written::Failed : Written::Down;
}
