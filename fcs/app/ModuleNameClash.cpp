/*
 * Runs once per check for a position whose module name may be announced from several addresses. It
 * keeps the chosen or live link, ends a link bound by name alone, or leaves the position waiting,
 * and logs what it did. clashAddresses holds the list seen on the previous call, so an unchanged
 * clash is logged once rather than on every call.
 */
#include "fcs/app/ModuleNameClash.h"

#include "fcs/app/LogSink.h"
#include "fcs/app/MatchClockView.h"
#include "fcs/link/TeamEntry.h"

namespace ModuleNameClash {
namespace {
QString others(QStringList addresses, const QString& own)
{
    // The list is taken by value, so removing the position's own address leaves the caller's list
    // intact.
    addresses.removeAll(own);
    return addresses.join(QStringLiteral(", "));
}
}

Outcome Check(TeamEntry& position, ModuleFinder& finder, bool matchInProgress, LogSink& log)
{
    const QString name = position.GetTeamName();
    // An empty team name gives an empty list and is treated as no clash.
    const QStringList addresses = name.isEmpty() ? QStringList() : finder.AddressesFor(position.moduleName);
    if (addresses.size() < 2) {
        // A clash that was recorded and has now gone is logged once, naming the single address, or
        // "nowhere" when none remains.
        if (!position.clashAddresses.isEmpty())
            log.LogEvent(position.position, QStringLiteral("%1 is announced from %2 alone again")
                                                .arg(name, addresses.value(0, QStringLiteral("nowhere"))));
        position.clashAddresses.clear();
        return Outcome::None;
    }
    // told means the same addresses were seen last time, which keeps the messages below from
    // repeating.
    const bool told = addresses == position.clashAddresses;
    position.clashAddresses = addresses;
    // Bound covers both a module picked from discovery and a live link.
    const bool bound = position.discoveryIndex >= 0 || position.connected;
    const QString own = position.moduleAddress;
    // The operator's choice holds only while the chosen address is still among those announced.
    if (bound && position.chosenByOperator && addresses.contains(own)) {
        if (!told)
            log.LogEvent(position.position, QStringLiteral("Keeping the chosen module at %1; %2 is also announced from %3")
                                                .arg(own, name, others(addresses, own)));
        return Outcome::KeptChosen;
    }
    // Mid-match a live link is never ended over what discovery hears.
    if (position.connected && matchInProgress) {
        if (!told)
            log.LogEvent(position.position,
                         QStringLiteral("Keeping the link to %1 until the match is over; %2 is also announced from %3")
                             .arg(own, name, others(addresses, own)));
        return Outcome::KeptForMatch;
    }
    if (bound) {
        log.LogEvent(position.position, QStringLiteral("Link to %1 ended: %2 is also announced from %3")
                                            .arg(own, name, others(addresses, own)));
        position.CloseLink();
        position.AssignModule(-1);
        // Nothing may reach either module until one is picked.
        position.moduleAddress.clear();
        // Stored again after CloseLink and AssignModule, so the list stays as recorded whatever
        // those calls change.
        position.clashAddresses = addresses;
    }
    // After a link has ended, the waiting message is logged even for a clash already told.
    if (!told || bound)
        log.LogEvent(position.position, QStringLiteral("%1 is announced from %2: no password is sent until only one "
                                                       "remains or one is chosen")
                                            .arg(name, addresses.join(QStringLiteral(" and "))));
    position.multipleMatches = true;
    return Outcome::Waiting;
}
}
