#pragma once

#include "tools/tervana-sim/Announcer.h"
#include "tools/tervana-sim/ControlPort.h"
#include "tools/tervana-sim/ModuleWebPages.h"
#include "tools/tervana-sim/NxtBrick.h"
#include "tools/tervana-sim/WebServer.h"

#include <QString>
#include <QStringList>

// The simulator's command line.
struct SimOptions {
    QString address = QStringLiteral("127.0.0.1");
    quint16 port = 2901;
    QString wireLog;
    int readIntervalMs = 0; // 0: read on each arrival
    BrickConfig brick;
    ControlPortFaults faults;
    BrickFaults brickFaults;
    // A file of fault kinds that SIGUSR1 makes the running simulator read.
    QString controlFile;
    // The web pages.
    quint16 httpPort = 80;
    bool httpPortGiven = false; // without it, a port 80 that cannot be had leaves the pages off
    WebPagesConfig web;
    QString logoFile;
    WebFaults httpFaults;
    bool httpOff = false; // no web server at all (connections refused)
    // Discovery announcements; an empty bind address means --address.
    AnnouncerConfig announce;
    bool idlePriority = false;
    bool help = false;

    // Parses the arguments (without the program name); false with a message on error.
    bool Parse(const QStringList& arguments, QString& error);
    static QString Usage();
    // One --fault kind into the faults it switches on; false with a message.
    static bool ParseFault(const QString& kind, ControlPortFaults& faults, BrickFaults& brick,
                           QString& error);
    // Fault kinds separated by blanks or lines ("none" or nothing: no fault).
    static bool ParseFaultList(const QString& text, ControlPortFaults& faults, BrickFaults& brick,
                               QString& error);
};
