#pragma once

#include <QString>

// One module heard by discovery, as its announcement described it.
struct CNXTEntry {
    QString name;         // brick name: line 1, trimmed
    QString mac;          // module hardware address: line 2
    QString address;      // dotted address the datagram came from
    QString localAddress; // dotted address of the interface that heard it
    QString detail;       // text after the status letter, trimmed, one ":" removed
    int teamNumber = -1;  // from the name's leading digit, -1 without one
    int age = 0;          // broadcasts sent since it was heard
    int state = 1;        // availability: 0 offline, 1 free, 2..6 as announced
    bool nullInterface = false;
};
