#pragma once

#include <QString>
#include <QStringList>

// What tervofcs understands on its command line. "FakeNXT" (any case, with or
// without a leading "/" or "-") turns on fake module messaging; options that
// start with "--" are the program's own additions; other words are ignored.
struct CommandLine {
    bool fakeNxt = false;
    QString matchesFile; // --matches FILE
    // A field of our own instead of the PC's interfaces (demo field, tests):
    // --field-listen ADDR[,ADDR...] local addresses discovery listens on,
    // --field-request ADDR[,ADDR...] where the discovery request goes,
    // --module-http-port N the port of the modules' web pages.
    QStringList fieldListen;
    QStringList fieldRequest;
    quint16 moduleHttpPort = 80;
    // --monitor ADDR:PORT turns the field monitor on there for this run.
    QString monitorAddress;
    // One line per option that lacks its value or has one that cannot be
    // used: the program refuses to start with any of them.
    QStringList errors;
    // One line per "--" word that is no option of ours; it is ignored.
    QStringList warnings;

    // Each option takes its value as the next argument or after "=".
    static CommandLine Parse(const QStringList& arguments);
};
