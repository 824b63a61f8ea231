#pragma once

#include "fcs/app/MatchClockView.h"
#include "fcs/link/ModuleDirectory.h"

#include <memory>

class CNXTDiscovery;
class ModuleListingFeed;

// Discovery as the match clock's idle service and the team entries ask it for
// modules: every answer comes from the latest listing the discovery
// published, so any thread may ask. A refresh asked from another thread is
// carried out later on the discovery's own; the asker never waits for it.
class DiscoveryFinder : public ModuleFinder, public ModuleDirectory {
public:
    explicit DiscoveryFinder(const CNXTDiscovery& discovery);
    explicit DiscoveryFinder(std::shared_ptr<ModuleListingFeed> listings);

    // ModuleFinder
    void RequestRefresh() override;
    int FindByName(const QString& name, bool& multiple) override;
    bool GetAddresses(int index, QString& moduleAddress, QString& localAddress) override;
    QStringList AddressesFor(const QString& name) override;

    // ModuleDirectory
    bool Lookup(int index, QString& name, QString& address, QString& detail) const override;

private:
    std::shared_ptr<ModuleListingFeed> m_listings;
};
