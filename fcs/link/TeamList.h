#pragma once

#include <QString>
#include <array>
#include <vector>

struct CNXTEntry;
class CNXTDiscovery;

// The "Teams Found" list as plain data: one text and item data per heard
// module. The data carries the discovery index in its low 14 bits, 0x8000 for
// a module that cannot be chosen and 0x4000 with it for one that is offline or
// not responding.
namespace TeamList {
constexpr int kIndexMask = 0x3FFF;
constexpr int kOfflineBit = 0x4000;
constexpr int kDisabledBit = 0x8000;
// A module is not heard any more after this many broadcasts without an answer.
constexpr int kOfflineAge = 4;

struct Item {
    QString text;
    int data = 0;
    bool operator==(const Item&) const = default;
};

// What decides the texts besides the entry: fake module messaging lets offline
// modules be chosen; the four positions' module addresses tell a module this
// station holds from one another program on this machine holds.
struct Context {
    bool fakeModuleMode = false;
    std::array<QString, 4> positionAddresses;
};

Item BuildItem(int index, const CNXTEntry& entry, const Context& context);
std::vector<Item> BuildItems(const CNXTDiscovery& discovery, const Context& context);
// The discovery index an item's data lets the operator choose, or -1.
int ChoosableIndex(int data, int entryCount);
// The brick name as listed: without a leading "NXT" in any letter case.
QString ListedName(const QString& brickName);
}
