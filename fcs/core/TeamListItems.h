#pragma once

#include <QString>
#include <array>
#include <vector>

// The "Teams Found" list as plain data: one text and item data per heard
// module. The data carries the discovery index in its low 14 bits, 0x8000 for
// a module that cannot be chosen and 0x4000 with it for one that is offline or
// not responding.
namespace TeamList {
constexpr int kIndexMask = 0x3FFF;
constexpr int kOfflineBit = 0x4000;
constexpr int kDisabledBit = 0x8000;

struct Item {
    QString text;
    int data = 0;
    // The team the module names, as the position it is chosen for names it.
    QString team{};
    bool operator==(const Item&) const = default;
};

// The list at one moment: its items, and how many modules the discovery
// holds (an index at or past it is gone and cannot be chosen).
struct Listing {
    std::vector<Item> items;
    int entryCount = 0;
};

// What decides the texts besides the module: fake module messaging lets
// offline modules be chosen; the four positions' module addresses tell a
// module this station holds from one another program on this machine holds.
struct Context {
    bool fakeModuleMode = false;
    std::array<QString, 4> positionAddresses;
};

// The discovery index an item's data lets the operator choose, or -1.
int ChoosableIndex(int data, int entryCount);
}
