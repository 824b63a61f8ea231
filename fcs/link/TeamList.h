#pragma once

#include "fcs/core/TeamListItems.h"

#include <QString>
#include <vector>

struct CNXTEntry;
class CNXTDiscovery;

// The "Teams Found" texts and item data of the modules discovery has heard.
namespace TeamList {
// A module is not heard any more after this many broadcasts without an answer.
constexpr int kOfflineAge = 4;

Item BuildItem(int index, const CNXTEntry& entry, const Context& context);
std::vector<Item> BuildItems(const CNXTDiscovery& discovery, const Context& context);
// The brick name as listed: without a leading "NXT" in any letter case.
QString ListedName(const QString& brickName);
}
