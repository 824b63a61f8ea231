/*
 * Tests AnnouncementParser::Parse, which turns one discovery datagram into a heap entry or returns
 * null when the text is not an announcement. Its arguments are the datagram, the sender's address,
 * the socket's local address and a listener address. The table pins how the name, hardware
 * address, status line and team number are read. The other tests check how the local address is
 * picked, that bytes above 127 decode as Latin-1, and that random input only yields entries with a
 * non-empty name and a state from 0 to 6.
 */
#include "fcs/link/AnnouncementParser.h"

#include <gtest/gtest.h>

namespace {

// One expected outcome per datagram; when parsed is false the fields after it are not checked.
struct ParseCase {
    const char* what;
    QByteArray datagram;
    bool parsed;
    const char* name;
    const char* mac;
    int state;
    const char* detail;
    // Taken from the first run of digits in the name, so "ab12cd34" gives 12; -1 when there is no
    // digit or the run is too long to fit.
    int teamNumber;
};

TEST(AnnouncementParser, AnnouncementsTable)
{
    // The two NUL cases pass an explicit length so the bytes after the NUL stay in the array. A
    // name starting with D is refused like the "D" request itself. A hardware address is trimmed
    // only when a line end follows it.
    const ParseCase cases[] = {
        {"three lines, CR LF", "NXT0042\r\n00:04:A3:12:34:56\r\nA\r\n", true, "NXT0042",
         "00:04:A3:12:34:56", 1, "", 42},
        {"two lines, LF only: mac as received", "NXT0042\n 00:04:A3:12:34:56 ", true, "NXT0042",
         " 00:04:A3:12:34:56 ", 1, "", 42},
        {"trimmed name and mac", "  JRV7 \n 00:16:53:00:00:07 \nY", true, "JRV7",
         "00:16:53:00:00:07", 3, "", 7},
        {"exclusive elsewhere", "NXT1\nm\nE:10.0.0.9", true, "NXT1", "m", 2, "10.0.0.9", 1},
        {"exclusive, detail without colon", "NXT1\nm\nE 10.0.0.9 ", true, "NXT1", "m", 2,
         "10.0.0.9", 1},
        {"in use by a listener address", "NXT1\nm\nU:10.0.0.5", true, "NXT1", "m", 4, "10.0.0.5", 1},
        {"in use by another station", "NXT1\nm\nU:10.0.0.6", true, "NXT1", "m", 5, "10.0.0.6", 1},
        {"not responding", "NXT1\nm\nOL", true, "NXT1", "m", 6, "L", 1},
        {"offline", "NXT1\nm\nO", true, "NXT1", "m", 0, "", 1},
        {"offline with a detail", "NXT1\nm\nO:x", true, "NXT1", "m", 0, "x", 1},
        {"unknown letter counts as free", "NXT1\nm\nQ", true, "NXT1", "m", 1, "", 1},
        {"empty third line counts as free", "NXT1\nm\n", true, "NXT1", "m", 1, "", 1},
        {"no digit, no number", "Robots\nm\nA", true, "Robots", "m", 1, "", -1},
        {"number from the first digit", "ab12cd34\nm", true, "ab12cd34", "m", 1, "", 12},
        {"number too big", "NXT99999999999999\nm", true, "NXT99999999999999", "m", 1, "", -1},
        {"text ends at a NUL", QByteArray("NXT5\nm\nE:1\0junk\n", 16), true, "NXT5", "m", 2, "1", 5},
        {"discovery request", "D", false, "", "", 0, "", 0},
        {"name starting with D", "Dozer\nm\nA", false, "", "", 0, "", 0},
        {"no line end", "NXT0042 00:04:A3", false, "", "", 0, "", 0},
        {"CR only is no line end", "NXT0042\r00:04:A3\r", false, "", "", 0, "", 0},
        {"empty name", "\nm\nA", false, "", "", 0, "", 0},
        {"blank name", " \r\n\nA", false, "", "", 0, "", 0},
        {"empty datagram", "", false, "", "", 0, "", 0},
        {"NUL before the line end", QByteArray("NXT5\0\nm\n", 8), false, "", "", 0, "", 0},
    };
    const AnnouncementParser parser({QStringLiteral("10.0.0.5"), QStringLiteral("192.168.1.2")});
    for (const ParseCase& c : cases) {
        // Every parsed entry must carry this sender address and start at age 0.
        auto entry = parser.Parse(c.datagram, QStringLiteral("10.0.0.7"), QStringLiteral("10.0.0.5"),
                                  QStringLiteral("10.0.0.5"));
        // ASSERT rather than EXPECT, so a wrong parse result ends the test before the field checks
        // below read through a null pointer.
        ASSERT_EQ(entry != nullptr, c.parsed) << c.what;
        if (!entry)
            continue;
        EXPECT_EQ(entry->name, QString::fromLatin1(c.name)) << c.what;
        EXPECT_EQ(entry->mac, QString::fromLatin1(c.mac)) << c.what;
        EXPECT_EQ(entry->state, c.state) << c.what;
        EXPECT_EQ(entry->detail, QString::fromLatin1(c.detail)) << c.what;
        EXPECT_EQ(entry->teamNumber, c.teamNumber) << c.what;
        EXPECT_EQ(entry->address, QStringLiteral("10.0.0.7")) << c.what;
        EXPECT_EQ(entry->age, 0) << c.what;
    }
}

TEST(AnnouncementParser, LocalAddressFromTheSocketOrTheListener)
{
    const AnnouncementParser parser;
    // With the socket bound to a real address, that address is the local one and nullInterface
    // stays false.
    auto bound = parser.Parse("NXT1\nm\n", QStringLiteral("10.0.0.7"), QStringLiteral("10.0.0.2"),
                              QStringLiteral("10.0.0.3"));
    ASSERT_TRUE(bound);
    EXPECT_EQ(bound->localAddress, QStringLiteral("10.0.0.2"));
    EXPECT_FALSE(bound->nullInterface);

    auto wide = parser.Parse("NXT1\nm\n", QStringLiteral("10.0.0.7"), QStringLiteral("0.0.0.0"),
                             QStringLiteral("10.0.0.3"));
    ASSERT_TRUE(wide);
    EXPECT_EQ(wide->localAddress, QStringLiteral("10.0.0.3"));
    EXPECT_TRUE(wide->nullInterface);
}

TEST(AnnouncementParser, BytesAboveSevenBitsAreLatin1)
{
    const AnnouncementParser parser;
    // The literal is split after \xf6 so that the following "b" is not read as another hex digit
    // of the escape.
    auto entry = parser.Parse("R\xf6" "bot 9\n\xff\xfe\n", QStringLiteral("10.0.0.7"),
                              QStringLiteral("10.0.0.2"), QString());
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->name, QString::fromUtf8("R\u00f6bot 9"));
    EXPECT_EQ(entry->mac, QString::fromUtf8("\u00ff\u00fe"));
    EXPECT_EQ(entry->teamNumber, 9);
}

TEST(AnnouncementParser, RandomBytesNeverBreakIt)
{
    const AnnouncementParser parser({QStringLiteral("10.0.0.5")});
    // A fixed seed and a linear congruential step make every run feed the same 2000 datagrams.
    quint32 seed = 12345;
    for (int round = 0; round < 2000; ++round) {
        // Lengths run from 0 to 2048 bytes, so the empty datagram is among them.
        QByteArray bytes(static_cast<int>(seed % 2049), '\0');
        for (char& b : bytes) {
            seed = seed * 1103515245u + 12345u;
            // Line ends and status letters often enough to reach every branch.
            const quint32 pick = (seed >> 16) % 16;
            // Each of pick 0 to 3 comes up one time in 16. Every other value takes a byte from the
            // seed, which can be any value including NUL.
            b = pick == 0 ? '\n' : pick == 1 ? '\r' : pick == 2 ? 'U' : pick == 3 ? 'O' : static_cast<char>(seed >> 8);
        }
        auto entry = parser.Parse(bytes, QStringLiteral("10.0.0.7"), QStringLiteral("10.0.0.5"),
                                  QString());
        // Null is an allowed result, so only the invariants of a parsed entry are checked.
        if (entry) {
            EXPECT_FALSE(entry->name.isEmpty());
            EXPECT_GE(entry->state, 0);
            EXPECT_LE(entry->state, 6);
        }
    }
}

}
