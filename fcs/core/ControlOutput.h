#pragma once

#include <QtGlobal>

// One position's link as the control stream writes to it. write() never waits.
class ControlOutput {
public:
    enum class Written {
        Sent,   // the whole message went to the network
        Down,   // no link open
        Held,   // the link is stalled or far behind: this one would only arrive late
        Failed, // the write failed or was short; the link's owner closes it
    };

    virtual ~ControlOutput() = default;
    virtual Written write(const quint8* bytes, int length) = 0;
    // The period the messages come at, for a rule that counts them in time; any thread.
    virtual void setPeriod(qint64 periodNs) { Q_UNUSED(periodNs); }
};
