#pragma once

#include "fcs/app/MatchClockView.h"

class CNXTDiscovery;

// Discovery as the match clock's idle service asks it for modules.
class DiscoveryFinder : public ModuleFinder {
public:
    explicit DiscoveryFinder(CNXTDiscovery& discovery) : m_discovery(discovery) {}

    void RequestRefresh() override;
    int FindByName(const QString& name, bool& multiple) override;
    bool GetAddresses(int index, QString& moduleAddress, QString& localAddress) override;
    QStringList AddressesFor(const QString& name) override;

private:
    CNXTDiscovery& m_discovery;
};
