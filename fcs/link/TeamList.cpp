/*
 * Builds the "Teams Found" entries from discovery, one Item for each entry the discovery returns.
 * Each Item carries display text, the discovery index with offline and disabled bits, and the team
 * name. The text depends on the entry's age first and then on its state. States 2, 4 and 5 are
 * disabled, and so, outside fake-module mode, are states 0 and 6.
 */
#include "fcs/link/TeamList.h"

#include "fcs/link/NxtDiscovery.h"
#include "fcs/link/NxtEntry.h"
#include "fcs/link/TeamEntryTexts.h"

namespace TeamList {
namespace {
const QString kLineBreak = QStringLiteral("\r\n");
const QString kOffline = QStringLiteral("Offline");
const QString kExclusive = QStringLiteral("Exclusive");
const QString kHeldHere = QStringLiteral("Already connected to by this FCS");
const QString kHeldByOtherProgram = QStringLiteral("In use by another program on this machine.");
const QString kInUse = QStringLiteral("In Use");
const QString kNotResponding = QStringLiteral("Not Responding");

bool heldByAPosition(const CNXTEntry& entry, const Context& context)
{
    // An entry with no address is never counted as held by a position, even if a position's
    // address is empty too.
    if (entry.address.isEmpty())
        return false;
    for (const QString& address : context.positionAddresses)
        if (address == entry.address)
            return true;
    return false;
}

// The list's text and data of one module.
Item listedItem(int index, const CNXTEntry& entry, const Context& context)
{
    const QString base = ListedName(entry.name);
    // In fake-module mode, states 0 and 6 stay selectable; otherwise they get both the offline and
    // disabled bits.
    const int offlineData = context.fakeModuleMode ? index : (index | kOfflineBit | kDisabledBit);
    // Age wins over state: at kOfflineAge or older, the entry shows only Offline, without its
    // address.
    if (entry.age >= kOfflineAge)
        return {base + QStringLiteral(" - ") + kOffline, index | kOfflineBit | kDisabledBit};

    QString text = base + QStringLiteral(" - ") + entry.address;
    switch (entry.state) {
    case 0: return {text + kLineBreak + kOffline, offlineData};
    case 2: return {text + kLineBreak + kExclusive + QLatin1Char(' ') + entry.detail, index | kDisabledBit};
    // State 3 and any unlisted state stay selectable, and their text starts with a space.
    case 3: return {QLatin1Char(' ') + text + kLineBreak + kExclusive, index};
    case 4:
        // Held from this PC: by one of our positions, or by some other program here.
        return {text + kLineBreak + (heldByAPosition(entry, context) ? kHeldHere : kHeldByOtherProgram),
                index | kDisabledBit};
    case 5: return {text + kLineBreak + kInUse + QLatin1Char(' ') + entry.detail, index | kDisabledBit};
    case 6: return {text + kLineBreak + kNotResponding, offlineData};
    default: return {QLatin1Char(' ') + text, index};
    }
}
}

QString ListedName(const QString& brickName)
{
    if (brickName.startsWith(QStringLiteral("NXT"), Qt::CaseInsensitive))
        return brickName.mid(3);
    return brickName;
}

Item BuildItem(int index, const CNXTEntry& entry, const Context& context)
{
    Item item = listedItem(index, entry, context);
    item.team = TeamEntryTexts::teamNameOf(entry.name);
    return item;
}

std::vector<Item> BuildItems(const CNXTDiscovery& discovery, const Context& context)
{
    std::vector<Item> items;
    const int count = discovery.GetEntryCount();
    items.reserve(static_cast<size_t>(count));
    // Null entries are skipped, so an Item's index is the discovery index, not its place in the
    // vector.
    for (int i = 0; i < count; ++i)
        if (const CNXTEntry* entry = discovery.GetEntry(i))
            items.push_back(BuildItem(i, *entry, context));
    return items;
}
}
