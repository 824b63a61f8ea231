#include "fcs/link/NxtDiscovery.h"

// Placeholder until the listeners are built: an empty list that never grows.

CNXTDiscovery::CNXTDiscovery(LogSink& log, DiscoveryOptions options)
    : m_log(log), m_options(std::move(options))
{
}

CNXTDiscovery::~CNXTDiscovery() = default;

void CNXTDiscovery::Register(ListChanged listChanged) { m_listChanged = std::move(listChanged); }
void CNXTDiscovery::Broadcast() {}
void CNXTDiscovery::MergeEntry(std::unique_ptr<CNXTEntry>) {}
int CNXTDiscovery::FindByName(const QString&) const { return -1; }
int CNXTDiscovery::GetEntryCount() const { return static_cast<int>(m_entries.size()); }

const CNXTEntry* CNXTDiscovery::GetEntry(int index) const
{
    if (index < 0 || index >= GetEntryCount())
        return nullptr;
    return m_entries[static_cast<size_t>(index)].get();
}

QString CNXTDiscovery::GetEntryName(int index) const
{
    const CNXTEntry* entry = GetEntry(index);
    return entry ? entry->name : QString();
}

QString CNXTDiscovery::GetEntryAddress(int index) const
{
    const CNXTEntry* entry = GetEntry(index);
    return entry ? entry->address : QString();
}

QString CNXTDiscovery::GetEntryLocalAddress(int index) const
{
    const CNXTEntry* entry = GetEntry(index);
    return entry ? entry->localAddress : QString();
}

bool CNXTDiscovery::IsListenerAddress(const QString&) const { return false; }

bool CNXTDiscovery::Lookup(int index, QString& name, QString& address, QString& detail) const
{
    const CNXTEntry* entry = GetEntry(index);
    if (!entry)
        return false;
    name = entry->name;
    address = entry->address;
    detail = entry->detail;
    return true;
}
