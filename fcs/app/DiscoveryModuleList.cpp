/*
 * The heard modules are listed as team-list items with the discovery's entry count; a rescan
 * broadcasts.
 */
#include "fcs/app/DiscoveryModuleList.h"

#include "fcs/link/NxtDiscovery.h"
#include "fcs/link/TeamList.h"

TeamList::Listing DiscoveryModuleList::list(const TeamList::Context& context) const
{
    return {TeamList::BuildItems(m_discovery, context), m_discovery.GetEntryCount()};
}

void DiscoveryModuleList::rescan()
{
    m_discovery.Broadcast();
}
