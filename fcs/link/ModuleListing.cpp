#include "fcs/link/ModuleListing.h"

#include "fcs/link/AnnouncementParser.h"

#include <algorithm>

namespace {
// A dotted address as a number that sorts as the addresses do; text that is
// none sorts after every address.
quint64 addressOrder(const QString& address)
{
    const QStringList parts = address.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return quint64(1) << 32;
    quint64 value = 0;
    for (const QString& part : parts) {
        bool ok = false;
        const uint octet = part.toUInt(&ok);
        if (!ok || octet > 255)
            return quint64(1) << 32;
        value = value << 8 | octet;
    }
    return value;
}
}

ModuleListing::ModuleListing(std::vector<CNXTEntry> modules, quint64 sequence)
    : m_modules(std::move(modules)), m_sequence(sequence)
{
}

const CNXTEntry* ModuleListing::Entry(int index) const
{
    if (index < 0 || index >= Count())
        return nullptr;
    return &m_modules[static_cast<size_t>(index)];
}

bool ModuleListing::SameModule(const CNXTEntry& a, const CNXTEntry& b)
{
    const bool bothKnown = !a.mac.isEmpty() && !b.mac.isEmpty();
    return bothKnown ? a.mac == b.mac : a.name == b.name;
}

void ModuleListing::Candidates(const QString& teamName, std::vector<int>& live, std::vector<int>& stale) const
{
    // No team number means no robot to look for (a module named "NXT" would
    // otherwise match it).
    if (teamName.isEmpty())
        return;
    const bool numberMatching = teamName.back().isDigit();
    const int number = numberMatching ? AnnouncementParser::TeamNumberOf(teamName) : -1;
    const QString names[] = {teamName, QStringLiteral("NXT") + teamName, QStringLiteral("JRV") + teamName};
    for (int i = 0; i < Count(); ++i) {
        const CNXTEntry& entry = m_modules[static_cast<size_t>(i)];
        if (entry.state == 0)
            continue;
        bool candidate = numberMatching && number >= 0 && entry.teamNumber == number;
        for (const QString& name : names)
            candidate = candidate || entry.name.compare(name, Qt::CaseInsensitive) == 0;
        if (!candidate)
            continue;
        // A module not heard for a few requests has gone: it no longer
        // competes with one that still answers.
        (entry.age > kGoneAfterRequests ? stale : live).push_back(i);
    }
}

int ModuleListing::FindByName(const QString& teamName) const
{
    std::vector<int> live, stale;
    Candidates(teamName, live, stale);
    const std::vector<int>& heard = live.empty() ? stale : live;
    if (heard.empty())
        return -1;
    return heard.size() == 1 ? heard.front() : -2;
}

QStringList ModuleListing::CandidateAddresses(const QString& teamName) const
{
    std::vector<int> live, stale;
    Candidates(teamName, live, stale);
    QStringList addresses;
    for (const int i : live.empty() ? stale : live) {
        const QString& address = m_modules[static_cast<size_t>(i)].address;
        if (!addresses.contains(address))
            addresses << address;
    }
    // In address order, whichever was heard first: the operator reads the same text every time.
    std::sort(addresses.begin(), addresses.end(), [](const QString& a, const QString& b) {
        const quint64 x = addressOrder(a), y = addressOrder(b);
        return x != y ? x < y : a < b;
    });
    return addresses;
}
