// Discovery datagrams as a listener receives them: the bytes go to the
// announcement parser as they came off the socket, from a sender on the
// field network, heard on a socket bound to the wildcard or to one address.
#include "tools/fuzz/FuzzSupport.h"

#include "fcs/link/AnnouncementParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const uint8_t socket = Fuzz::takeByte(data, size);
    const QByteArrayView datagram(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const AnnouncementParser parser({QStringLiteral("10.0.0.1"), QStringLiteral("192.168.1.10")});
    const QString local = socket & 1 ? QStringLiteral("0.0.0.0") : QStringLiteral("10.0.0.1");
    const std::unique_ptr<CNXTEntry> entry =
        parser.Parse(datagram, QStringLiteral("10.0.0.9"), local, QStringLiteral("10.0.0.1"));
    if (!entry)
        return 0;
    FUZZ_CHECK(!entry->name.isEmpty());
    FUZZ_CHECK(entry->name.size() <= datagram.size());
    FUZZ_CHECK(entry->mac.size() <= datagram.size());
    FUZZ_CHECK(entry->detail.size() <= datagram.size());
    FUZZ_CHECK(entry->teamNumber >= -1);
    FUZZ_CHECK(entry->teamNumber == AnnouncementParser::TeamNumberOf(entry->name));
    FUZZ_CHECK(entry->state >= 0 && entry->state <= 6);
    FUZZ_CHECK(entry->address == QLatin1String("10.0.0.9"));
    FUZZ_CHECK(!entry->localAddress.isEmpty() && entry->localAddress != QLatin1String("0.0.0.0"));
    return 0;
}
