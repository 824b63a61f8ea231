#pragma once

#include "fcs/link/NxtEntry.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <memory>

// Turns one discovery datagram into a heard module. Runs on the listener
// threads: it holds only the listener addresses, fixed before they start.
//
// An announcement is text lines (CR LF or LF): the brick name, the module's
// hardware address and an optional status line, a letter with its detail
// ("A", "E:10.0.0.9", "Y", "U:10.0.0.5", "O", "OL").
class AnnouncementParser {
public:
    explicit AnnouncementParser(QStringList listenerAddresses = {})
        : m_listenerAddresses(std::move(listenerAddresses)) {}

    // The entry the datagram describes, or none for a discovery request
    // ("D..."), a datagram without a line end or one without a name.
    // socketAddress is the receiving socket's own address; when that is
    // 0.0.0.0 the listener's address stands in for it.
    std::unique_ptr<CNXTEntry> Parse(QByteArrayView bytes, const QString& senderAddress,
                                     const QString& socketAddress,
                                     const QString& listenerAddress) const;

    // Availability state for a status letter and its detail; 0 (no letter)
    // counts as "A".
    int StateOf(QChar letter, const QString& detail) const;

    // The decimal number that starts at the name's first digit; -1 when the
    // name has none or the number does not fit.
    static int TeamNumberOf(const QString& name);

private:
    QStringList m_listenerAddresses;
};
