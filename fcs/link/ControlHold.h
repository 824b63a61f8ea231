#pragma once

#include <QtGlobal>

// What the kernel says of a control link's sending side, read at one moment
// (TCP_INFO and SIOCOUTQNSD).
struct SendFigures {
    bool known = false;        // a TCP socket that answered both questions
    int unsentBytes = 0;       // written but not yet sent: waiting for the congestion or the peer's window
    quint32 unacked = 0;       // segments sent and not yet acknowledged
    quint32 retransmits = 0;   // the retransmission timer fired for the oldest of them
    quint32 probes = 0;        // probes unanswered: the peer's window is closed, or it is gone
};

// Whether a control message written now would only reach the robot late, in
// a burst with those behind it, and so is better not written (the robot gets
// the tick's message once the link moves again). A message waits behind the
// link only when that is really so:
// - nothing acknowledged for longer than TCP's retransmission timeout (it is
//   retransmitting), or the peer's window closed and probed;
// - more than kUnsentLimitNs of messages not yet sent.
// A few messages in flight or waiting for the congestion window are a long
// link's normal state: holding them would keep the flow application-limited,
// so the window would never open, and the robot would get a message only
// every round trip.
namespace ControlHold {
inline constexpr qint64 kUnsentLimitNs = 100'000'000;

bool stalled(const SendFigures& figures);
bool hold(const SendFigures& figures, int messageBytes, qint64 periodNs);
}
