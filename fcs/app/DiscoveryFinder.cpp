/*
 * Module questions are answered from the feed's latest listing, fetched afresh on each call, so
 * two calls may read different listings. A refresh is only requested; no call waits for it.
 */
#include "fcs/app/DiscoveryFinder.h"

#include "fcs/link/ModuleListingFeed.h"
#include "fcs/link/NxtDiscovery.h"

DiscoveryFinder::DiscoveryFinder(const CNXTDiscovery& discovery) : DiscoveryFinder(discovery.Listings()) {}

DiscoveryFinder::DiscoveryFinder(std::shared_ptr<ModuleListingFeed> listings) : m_listings(std::move(listings)) {}

void DiscoveryFinder::RequestRefresh() { m_listings->RequestRefresh(); }

int DiscoveryFinder::FindByName(const QString& name, bool& multiple)
{
    // Negative results all become -1. Only -2 sets multiple: a lookup returning -2 reports -1 with
    // multiple true.
    const int index = m_listings->Latest()->FindByName(name);
    multiple = index == -2;
    return index < 0 ? -1 : index;
}

bool DiscoveryFinder::GetAddresses(int index, QString& moduleAddress, QString& localAddress)
{
    // The listing is held in a local while its entry is read, so both addresses come from one
    // listing.
    const std::shared_ptr<const ModuleListing> listing = m_listings->Latest();
    const CNXTEntry* entry = listing->Entry(index);
    if (!entry)
        return false;
    moduleAddress = entry->address;
    localAddress = entry->localAddress;
    return true;
}

QStringList DiscoveryFinder::AddressesFor(const QString& name)
{
    return m_listings->Latest()->CandidateAddresses(name);
}

bool DiscoveryFinder::Lookup(int index, QString& name, QString& address, QString& detail) const
{
    const std::shared_ptr<const ModuleListing> listing = m_listings->Latest();
    const CNXTEntry* entry = listing->Entry(index);
    if (!entry)
        return false;
    name = entry->name;
    address = entry->address;
    detail = entry->detail;
    return true;
}
