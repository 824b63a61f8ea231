#pragma once

#include <QByteArrayView>
#include <atomic>

// What the module counts of its control port, read by its web pages. The
// control port's thread counts, the web server's thread reads.
struct ModuleCounters {
    std::atomic<int> nAutonomous{0};     // control messages, autonomous, may run
    std::atomic<int> nAutonomousWait{0}; // autonomous with the stop flag
    std::atomic<int> nTeleOp{0};
    std::atomic<int> nTeleOpWait{0};
    std::atomic<int> nRecv{0};      // commands received
    std::atomic<int> nBytesRecv{0};
    std::atomic<int> nSent{0};      // replies sent
    std::atomic<int> nBytesSent{0};
    std::atomic<int> connections{0}; // control connections accepted

    // One whole command off the control port.
    void CountCommand(QByteArrayView command)
    {
        ++nRecv;
        nBytesRecv += static_cast<int>(command.size());
        // A control message: message write to mailbox 0 of 18 bytes.
        if (command.size() == 22 && (static_cast<unsigned char>(command[0]) & 0x7F) == 0x00
            && command[1] == 0x09 && command[2] == 0 && command[3] == 18) {
            const bool teleop = command[5] != 0;
            const bool stopped = command[6] != 0;
            (teleop ? (stopped ? nTeleOpWait : nTeleOp) : (stopped ? nAutonomousWait : nAutonomous))++;
        }
    }
    void CountReply(qsizetype bytes)
    {
        ++nSent;
        nBytesSent += static_cast<int>(bytes);
    }
    int controlMessages() const { return nAutonomous + nAutonomousWait + nTeleOp + nTeleOpWait; }
};
