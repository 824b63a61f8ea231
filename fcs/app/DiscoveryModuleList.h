#pragma once

#include "fcs/core/ModuleListSource.h"

class CNXTDiscovery;

// Discovery as "Teams Found" reads it: its heard modules as list items, and a
// broadcast for rescan.
class DiscoveryModuleList : public ModuleListSource {
public:
    explicit DiscoveryModuleList(CNXTDiscovery& discovery) : m_discovery(discovery) {}

    TeamList::Listing list(const TeamList::Context& context) const override;
    void rescan() override;

private:
    CNXTDiscovery& m_discovery;
};
