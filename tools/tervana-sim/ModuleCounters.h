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
    // The brick's battery readings seen on their way to the field, by band as
    // the field judges a brick battery, and the lowest and highest (mV, 0
    // before the first).
    std::atomic<int> nxtCritical{0}; // below 6.5 V: the brick is about to shut down
    std::atomic<int> nxtError{0};    // below 7.0 V
    std::atomic<int> nxtWarning{0};  // below 7.5 V
    std::atomic<int> nxtSafe{0};
    std::atomic<int> nxtMinMv{0};
    std::atomic<int> nxtMaxMv{0};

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
    // One whole reply of the brick: a battery reading is counted.
    void CountBrickReply(QByteArrayView reply)
    {
        if (reply.size() >= 5 && static_cast<unsigned char>(reply[0]) == 0x02 && reply[1] == 0x0B
            && reply[2] == 0)
            CountBatteryReading(static_cast<unsigned char>(reply[3]) | (static_cast<unsigned char>(reply[4]) << 8));
    }
    void CountBatteryReading(int mv)
    {
        (mv < 6500 ? nxtCritical : mv < 7000 ? nxtError : mv < 7500 ? nxtWarning : nxtSafe)++;
        int seen = nxtMinMv.load();
        while ((seen == 0 || mv < seen) && !nxtMinMv.compare_exchange_weak(seen, mv)) {
        }
        seen = nxtMaxMv.load();
        while (mv > seen && !nxtMaxMv.compare_exchange_weak(seen, mv)) {
        }
    }
    int controlMessages() const { return nAutonomous + nAutonomousWait + nTeleOp + nTeleOpWait; }
};
