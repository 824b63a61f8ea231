#pragma once

#include "fcs/core/ControlOutput.h"

class SocketEndpoint;

// The control stream's way onto a robot's link: one non-blocking write in the
// endpoint's critical section, never behind a message the network still holds.
class EndpointControlOutput : public ControlOutput {
public:
    explicit EndpointControlOutput(SocketEndpoint& endpoint) : m_endpoint(endpoint) {}
    Written write(const quint8* bytes, int length) override;

private:
    SocketEndpoint& m_endpoint;
};
