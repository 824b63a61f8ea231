/*
 * Reads the IPv4 addresses of interfaces that are up, using getifaddrs, and frees the list on each
 * call. Owner() reads the list again on every call and matches the dotted text exactly.
 */
#include "platform/LocalInterfaces.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

namespace LocalInterfaces {

std::vector<LocalInterface> List()
{
    std::vector<LocalInterface> out;
    ifaddrs* list = nullptr;
    // On failure there is no list to free, so the empty vector is returned at once.
    if (getifaddrs(&list) != 0)
        return out;
    for (const ifaddrs* item = list; item; item = item->ifa_next) {
        // An interface with several IPv4 addresses gives one item per address.
        if (!item->ifa_addr || item->ifa_addr->sa_family != AF_INET || !(item->ifa_flags & IFF_UP))
            continue;
        const auto* in = reinterpret_cast<const sockaddr_in*>(item->ifa_addr);
        char text[INET_ADDRSTRLEN] = {};
        if (!inet_ntop(AF_INET, &in->sin_addr, text, sizeof text))
            continue;
        out.push_back({QString::fromLocal8Bit(item->ifa_name), QString::fromLatin1(text),
                       (item->ifa_flags & IFF_LOOPBACK) != 0});
    }
    freeifaddrs(list);
    return out;
}

LocalInterface Owner(const QString& address)
{
    for (const LocalInterface& item : List())
        if (item.address == address)
            return item;
    return {};
}

}
