/*
 * Turns one announcement datagram into a CNXTEntry. Parse cuts the bytes at the first NUL, decodes
 * them, drops discovery requests, then takes the first line as the name, the second as the
 * hardware address and the third as a status letter with its detail. TeamNumberOf takes the team
 * number from the name, and StateOf turns the letter and detail into the entry's state number.
 */
#include "fcs/link/AnnouncementParser.h"

#include "platform/Text8.h"

namespace {
// Collects the run of ASCII digits from start; isDigit alone would also accept digits of other
// scripts. From index 3 of "NXT1234b" it gives "1234".
QString digitsFrom(const QString& text, qsizetype start)
{
    qsizetype end = start;
    while (end < text.size() && text[end].isDigit() && text[end].unicode() < 128)
        ++end;
    return text.mid(start, end - start);
}
}

int AnnouncementParser::TeamNumberOf(const QString& name)
{
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (name[i].unicode() >= '0' && name[i].unicode() <= '9') {
            bool ok = false;
            const int number = digitsFrom(name, i).toInt(&ok);
            // Only the first digit run counts: "A12B34" gives 12. A run too long for an int, such
            // as "99999999999", fails toInt and gives -1.
            return ok ? number : -1;
        }
    }
    return -1;
}

int AnnouncementParser::StateOf(QChar letter, const QString& detail) const
{
    switch (letter.unicode()) {
    case 'E':
        return 2;
    case 'Y':
        return 3;
    case 'U':
        // The detail of a "U" line is an address: 4 when it is one of this station's listener
        // addresses, 5 for any other.
        return m_listenerAddresses.contains(detail) ? 4 : 5;
    case 'O':
        // An "O" without an "L" detail is state 0, which ModuleListing::Candidates skips.
        return detail.startsWith(QLatin1Char('L')) ? 6 : 0;
    default:
        return 1;
    }
}

std::unique_ptr<CNXTEntry> AnnouncementParser::Parse(QByteArrayView bytes,
                                                     const QString& senderAddress,
                                                     const QString& socketAddress,
                                                     const QString& listenerAddress) const
{
    const qsizetype nul = bytes.indexOf('\0');
    QString text = Text8::decode(nul >= 0 ? bytes.first(nul) : bytes);
    // A discovery request, this station's own broadcast among them.
    if (text.startsWith(QLatin1Char('D')))
        return nullptr;
    // Removing every CR lets CR LF and LF lines split alike.
    text.remove(QLatin1Char('\r'));
    const qsizetype firstEnd = text.indexOf(QLatin1Char('\n'));
    if (firstEnd < 0)
        return nullptr;

    auto entry = std::make_unique<CNXTEntry>();
    entry->name = text.left(firstEnd).trimmed();
    // Nothing could ever find or tell apart a module without a name.
    if (entry->name.isEmpty())
        return nullptr;
    entry->address = senderAddress;
    entry->teamNumber = TeamNumberOf(entry->name);

    const QString rest = text.mid(firstEnd + 1);
    const qsizetype secondEnd = rest.indexOf(QLatin1Char('\n'));
    QString status;
    if (secondEnd >= 0) {
        entry->mac = rest.left(secondEnd).trimmed();
        status = rest.mid(secondEnd + 1);
    } else {
        entry->mac = rest;
    }
    const QChar letter = status.isEmpty() ? QLatin1Char('A') : status[0];
    entry->detail = status.mid(1).trimmed();
    if (entry->detail.startsWith(QLatin1Char(':')))
        entry->detail.remove(0, 1);
    entry->state = StateOf(letter, entry->detail);

    // An empty socket address, when the socket's own address could not be read, is treated like
    // 0.0.0.0.
    if (socketAddress == QLatin1String("0.0.0.0") || socketAddress.isEmpty()) {
        entry->nullInterface = true;
        entry->localAddress = listenerAddress;
    } else {
        entry->localAddress = socketAddress;
    }
    return entry;
}
