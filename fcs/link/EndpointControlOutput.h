#pragma once

#include "fcs/core/ControlOutput.h"

#include <atomic>

class SocketEndpoint;

// The control stream's way onto a robot's link: one non-blocking write in the
// endpoint's critical section, held only where it would arrive as a stale
// burst (ControlHold.h).
class EndpointControlOutput : public ControlOutput {
public:
    explicit EndpointControlOutput(SocketEndpoint& endpoint) : m_endpoint(endpoint) {}
    Written write(const quint8* bytes, int length) override;
    void setPeriod(qint64 periodNs) override { m_periodNs.store(periodNs); }
    qint64 period() const { return m_periodNs.load(); }

private:
    SocketEndpoint& m_endpoint;
    std::atomic<qint64> m_periodNs{33'333'333};
};
