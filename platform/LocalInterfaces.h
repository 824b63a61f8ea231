#pragma once

#include <QString>
#include <vector>

// This computer's IPv4 interface addresses, as the system lists them.
struct LocalInterface {
    QString name;    // interface name, "eth0"
    QString address; // dotted address, "10.0.0.2"
    bool loopback = false;
};

namespace LocalInterfaces {

// Every IPv4 address of an interface that is up, in the system's order; empty
// when the list cannot be read.
std::vector<LocalInterface> List();

// The interface that holds this address, or none (empty name) when no
// interface does.
LocalInterface Owner(const QString& address);

}
