#pragma once

#include <QString>
#include <sys/types.h>
#include <vector>

// Processes that load the machine beside the senders, each in a process of its
// own so that its work is never counted as a sender's.
class BusyLoops {
public:
    BusyLoops() = default;
    ~BusyLoops() { Stop(); }
    BusyLoops(const BusyLoops&) = delete;
    BusyLoops& operator=(const BusyLoops&) = delete;

    // count processes that spin at normal priority until Stop.
    void Start(int count);
    void Stop();

private:
    std::vector<pid_t> m_children;
};

// Junk datagrams to the field PC's discovery port, as fast as one process
// sends them, from inside the named network namespace (a robot's, so they
// come over the bridge as a flood would). Returns the sending process; wait
// for it with FinishFlood.
pid_t StartDiscoveryFlood(const QString& networkNamespace, const QString& toAddress, int datagrams);
// Waits for the flood's process; how many datagrams it sent, or -1.
int FinishFlood(pid_t flood);
