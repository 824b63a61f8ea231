#include "fcs/app/DiscoveryFinder.h"

#include "fcs/link/NxtDiscovery.h"

void DiscoveryFinder::RequestRefresh() { m_discovery.Broadcast(); }

int DiscoveryFinder::FindByName(const QString& name, bool& multiple)
{
    const int index = m_discovery.FindByName(name);
    multiple = index == -2;
    return index < 0 ? -1 : index;
}

bool DiscoveryFinder::GetAddresses(int index, QString& moduleAddress, QString& localAddress)
{
    if (!m_discovery.GetEntry(index))
        return false;
    moduleAddress = m_discovery.GetEntryAddress(index);
    localAddress = m_discovery.GetEntryLocalAddress(index);
    return true;
}

QStringList DiscoveryFinder::AddressesFor(const QString& name)
{
    return m_discovery.CandidateAddresses(name);
}
