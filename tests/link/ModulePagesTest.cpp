// The module pages' parsers and addresses, from texts alone.
#include "fcs/link/ModulePages.h"

#include <QRandomGenerator>
#include <QStringList>
#include <gtest/gtest.h>

using namespace ModulePages;

namespace {

// Collects every token by calling Token again and again with the position it hands back. When
// positions is given, it records the position after each call, including the final -1. The token
// returned with -1 is dropped. For example, "a;b;c" yields a, b, c with positions 2, 4, 5, -1.
QStringList allTokens(const QString& s, const QString& delimiters, QList<int>* positions = nullptr)
{
    QStringList out;
    int pos = 0;
    // The guard bounds the loop at 1000 calls, so a Token that never reaches -1 fails the
    // comparison instead of hanging the test.
    for (int guard = 0; guard < 1000; ++guard) {
        const QString t = Token(s, delimiters, pos);
        if (positions)
            *positions << pos;
        if (pos < 0)
            break;
        out << t;
    }
    return out;
}

// Position is one past the delimiter that ended the token, or the text's length for the last
// token. For "{x}{y}" with "{}", the leading "{" is skipped, "x" ends at the "}" at index 2,
// giving position 3. The next token skips the "{" at 3, and "y" ends at the "}" at 5, giving 6.
// Then the third call returns -1.
TEST(Tokenizer, FieldsAndPositions)
{
    struct Case {
        const char* s;
        const char* delimiters;
        QStringList tokens;
        QList<int> positions;
    } cases[] = {
        {"a;b;c", ";", {"a", "b", "c"}, {2, 4, 5, -1}},
        {"a;;b", ";", {"a", "b"}, {2, 4, -1}}, // consecutive delimiters count as one
        {";;a", ";", {"a"}, {3, -1}},
        {"a;", ";", {"a"}, {2, -1}},
        {";;;", ";", {}, {-1}},
        {"", ";", {}, {-1}},
        {"key:\"v\"", ":", {"key", "\"v\""}, {4, 7, -1}},
        {"{x}{y}", "{}", {"x", "y"}, {3, 6, -1}},
    };
    for (const Case& c : cases) {
        QList<int> positions;
        EXPECT_EQ(allTokens(QString::fromLatin1(c.s), QString::fromLatin1(c.delimiters), &positions), c.tokens) << c.s;
        EXPECT_EQ(positions, c.positions) << c.s;
    }
    // A start position below zero or past the end of the text gives an empty token and sets the
    // position to -1, whatever its value was.
    int negative = -3, past = 10;
    EXPECT_TRUE(Token(QStringLiteral("abc"), QStringLiteral(";"), negative).isEmpty());
    EXPECT_EQ(negative, -1);
    EXPECT_TRUE(Token(QStringLiteral("abc"), QStringLiteral(";"), past).isEmpty());
    EXPECT_EQ(past, -1);
}

// Volts in text become millivolts. Only three fraction digits count, so 7.1234 gives 7123. A
// trailing unit letter is ignored, text without a number gives 0, and a value beyond the int range
// clamps to 2147483647.
TEST(ModulePageValues, ParseVoltage)
{
    struct Case {
        const char* text;
        qint32 mv;
    } cases[] = {
        {"12.1", 12100}, {"9", 9000}, {"none", 0}, {"7.1234", 7123}, {"7.5", 7500}, {"12.25", 12250},
        {"", 0},         {"12.", 12000}, {".5", 500}, {"5.020V", 5020}, {"99999999999", 2147483647},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseVoltage(QString::fromLatin1(c.text)), c.mv) << c.text;
}

// Leading spaces are skipped, reading stops at the first character that is not a digit, and a
// minus sign is honoured. Text that does not start with a number gives 0, and a number too large
// for an int clamps to 2147483647.
TEST(ModulePageValues, DecimalValue)
{
    EXPECT_EQ(DecimalValue(QStringLiteral("42")), 42);
    EXPECT_EQ(DecimalValue(QStringLiteral(" 42x")), 42);
    EXPECT_EQ(DecimalValue(QStringLiteral("-7")), -7);
    EXPECT_EQ(DecimalValue(QStringLiteral("x42")), 0);
    EXPECT_EQ(DecimalValue(QStringLiteral("123456789012345")), 2147483647);
}

// Url writes the port only when it differs from 80. ExclusiveUsePath percent-encodes &, #, %, +
// and space in the password, puts &mode=test before &force when both are asked for, and keeps
// acquire= even for an empty password. A non-ASCII character is encoded as one byte, é as %E9, not
// as a UTF-8 pair.
TEST(ModulePageAddresses, UrlsAndTheEncodedPassword)
{
    EXPECT_EQ(Url(QStringLiteral("10.0.0.7"), 80, QLatin1String(kDeviceInfoPath)),
              QStringLiteral("http://10.0.0.7/tervana/TERVANADeviceInfo.htm"));
    EXPECT_EQ(Url(QStringLiteral("127.0.0.5"), 8080, QLatin1String(kLogoPath)),
              QStringLiteral("http://127.0.0.5:8080/nxt/team.gif"));

    struct Case {
        QString password;
        bool force, test;
        QString path;
    } cases[] = {
        {QStringLiteral("Field2026"), false, false, QStringLiteral("/tervana/exclusiveUse.cgi?acquire=Field2026")},
        {QStringLiteral("a&b#c%d+e f"), false, false,
         QStringLiteral("/tervana/exclusiveUse.cgi?acquire=a%26b%23c%25d%2Be%20f")},
        {QStringLiteral("pw"), true, false, QStringLiteral("/tervana/exclusiveUse.cgi?acquire=pw&force")},
        {QStringLiteral("pw"), true, true, QStringLiteral("/tervana/exclusiveUse.cgi?acquire=pw&mode=test&force")},
        {QStringLiteral(""), false, true, QStringLiteral("/tervana/exclusiveUse.cgi?acquire=&mode=test")},
        {QString::fromUtf8("\xc3\xa9t\xc3\xa9"), false, false, QStringLiteral("/tervana/exclusiveUse.cgi?acquire=%E9t%E9")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExclusiveUsePath(c.password, c.force, c.test), c.path) << c.password.toStdString();
}

// The password after acquire=, up to the next &, becomes six asterisks. An empty password is left
// as it is, and a URL without acquire= passes through unchanged.
TEST(ModulePageAddresses, TheLoggedUrlHidesThePassword)
{
    const struct {
        const char* url;
        const char* logged;
    } cases[] = {
        {"http://10.0.0.7/tervana/exclusiveUse.cgi?acquire=a%26b", "http://10.0.0.7/tervana/exclusiveUse.cgi?acquire=******"},
        {"http://10.0.0.7/tervana/exclusiveUse.cgi?acquire=pw&mode=test&force",
         "http://10.0.0.7/tervana/exclusiveUse.cgi?acquire=******&mode=test&force"},
        {"http://10.0.0.7/tervana/exclusiveUse.cgi?acquire=&force", "http://10.0.0.7/tervana/exclusiveUse.cgi?acquire=&force"},
        {"http://10.0.0.7/tervana/TERVANADeviceInfo.htm", "http://10.0.0.7/tervana/TERVANADeviceInfo.htm"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UrlForLog(QString::fromLatin1(c.url)), QString::fromLatin1(c.logged)) << c.url;
}

// Result 1 means acquired, and the text is matched without regard to case. Result 0 means refused,
// and result 2 means held. clientIp is taken only from the text after "held by". exclusiveReply
// always gets the whole text.
TEST(ExclusiveResult, Table)
{
    struct Case {
        const char* text;
        int result;
        bool held;
        const char* lastError;
        const char* clientIp;
    } cases[] = {
        {"Exclusive use successfully acquired", 1, false, "", ""},
        {"EXCLUSIVE USE SUCCESSFULLY ACQUIRED", 1, false, "", ""},
        {"Invalid Password", 0, false, "Invalid Password", ""},
        {"Exclusive use already held by 10.0.0.9", 2, true, "Exclusive use already held by 10.0.0.9", "10.0.0.9"},
        // Other texts go by their order against the refusal.
        {"Busy", 2, true, "Busy", ""},
        {"Unknown request", 0, false, "Unknown request", ""},
        {"", 0, false, "", ""},
    };
    for (const Case& c : cases) {
        ModuleInfo info;
        // The field is seeded so that each case shows lastError overwritten: with the text on 0
        // and 2, and with nothing on success.
        info.lastError = QStringLiteral("old");
        // held starts opposite the expected value, so a parser that left it untouched would fail
        // in every case.
        bool held = !c.held;
        EXPECT_EQ(ParseExclusiveResult(QString::fromLatin1(c.text), info, held), c.result) << c.text;
        EXPECT_EQ(held, c.held) << c.text;
        EXPECT_EQ(info.lastError, QString::fromLatin1(c.lastError)) << c.text;
        EXPECT_EQ(info.clientIp, QString::fromLatin1(c.clientIp)) << c.text;
        EXPECT_EQ(info.exclusiveReply, QString::fromLatin1(c.text));
    }
}

// The key-value pairs have no outer braces and include nested objects for the networks and
// messageStats. It also holds an empty dns1, a lastError padded with spaces, and an unknownKey the
// parser must pass over. The garbage test below also cuts this page into prefixes.
const char* kDevicePage =
    "\"status\":\"In Use\",\"version\":\"V2.10/2012-05-14\",\"hostname\":\"JRV4242\",\"dhcpchecked\":\"checked\","
    "\"ip\":\"10.0.0.42\",\"gw\":\"10.0.0.1\",\"subnet\":\"255.255.255.0\",\"dns1\":\"\",\"dns2\":\"8.8.8.8\","
    "\"mac\":\"00:16:53:0A:0B:0C\",\"activeNetwork\":\"primary\","
    "\"primaryNetwork\":{\"ssid\":\"FIELD\",\"encryption\":\"WPA2\"},"
    "\"secondaryNetwork\":{\"ssid\":\"PITS\",\"encryption\":\"WPA\"},"
    "\"otherNetwork\":{\"ssid\":\"\",\"encryption\":\"None\"},\"connections_from\":\"10.0.0.2\","
    "\"messageStats\":{\"nAutonomous\":\"5\",\"nAutonomousWait\":\"2\",\"nTeleOp\":\"30\",\"nTeleOpWait\":\"4\","
    "\"nRecv\":\"60\",\"nBytesRecv\":\"1300\",\"nSent\":\"20\",\"nBytesSent\":\"100\"},"
    "\"usbDeviceStatus\":\"NXT Attached\",\"lastError\":\" Bad thing \",\"BatteryVoltage\":\"12.1\","
    "\"USBVoltage\":\"5.02\",\"client_ip\":\"10.0.0.2\",\"unknownKey\":\"x\"";

// Besides storing each string, the parser turns the quoted messageStats numbers into ints, trims
// lastError, and splits the version into major 2 and minor 10. bluetoothState, which the page does
// not carry, ends up empty rather than keeping its seeded "ON".
TEST(DevicePage, EveryKeyLandsInItsField)
{
    ModuleInfo info;
    info.bluetoothState = QStringLiteral("ON");
    ParseDevicePage(QString::fromLatin1(kDevicePage), info);
    EXPECT_EQ(info.status, QStringLiteral("In Use"));
    EXPECT_EQ(info.version, QStringLiteral("V2.10/2012-05-14"));
    EXPECT_EQ(info.versionMajor, 2);
    EXPECT_EQ(info.versionMinor, 10);
    EXPECT_EQ(info.hostname, QStringLiteral("JRV4242"));
    EXPECT_EQ(info.dhcpChecked, QStringLiteral("checked"));
    EXPECT_EQ(info.ip, QStringLiteral("10.0.0.42"));
    EXPECT_EQ(info.gateway, QStringLiteral("10.0.0.1"));
    EXPECT_EQ(info.subnet, QStringLiteral("255.255.255.0"));
    EXPECT_EQ(info.dns1, QString());
    EXPECT_EQ(info.dns2, QStringLiteral("8.8.8.8"));
    EXPECT_EQ(info.mac, QStringLiteral("00:16:53:0A:0B:0C"));
    EXPECT_EQ(info.activeNetwork, QStringLiteral("primary"));
    EXPECT_EQ(info.primaryNetwork.ssid, QStringLiteral("FIELD"));
    EXPECT_EQ(info.primaryNetwork.encryption, QStringLiteral("WPA2"));
    EXPECT_EQ(info.secondaryNetwork.ssid, QStringLiteral("PITS"));
    EXPECT_EQ(info.otherNetwork.ssid, QString());
    EXPECT_EQ(info.otherNetwork.encryption, QStringLiteral("None"));
    EXPECT_EQ(info.connectionsFrom, QStringLiteral("10.0.0.2"));
    EXPECT_EQ(info.nAutonomous, 5);
    EXPECT_EQ(info.nAutonomousWait, 2);
    EXPECT_EQ(info.nTeleOp, 30);
    EXPECT_EQ(info.nTeleOpWait, 4);
    EXPECT_EQ(info.nRecv, 60);
    EXPECT_EQ(info.nBytesRecv, 1300);
    EXPECT_EQ(info.nSent, 20);
    EXPECT_EQ(info.nBytesSent, 100);
    EXPECT_EQ(info.usbDeviceStatus, QStringLiteral("NXT Attached"));
    EXPECT_EQ(info.lastError, QStringLiteral("Bad thing"));
    EXPECT_EQ(info.batteryVoltage, QStringLiteral("12.1"));
    EXPECT_EQ(info.usbVoltage, QStringLiteral("5.02"));
    EXPECT_EQ(info.clientIp, QStringLiteral("10.0.0.2"));
    EXPECT_TRUE(info.bluetoothState.isEmpty());
}

// The first character is passed over whatever it is, as "x12" shows. Major is read up to the dot
// and minor after it as a decimal, so "05" gives 5. A missing part gives 0.
TEST(DevicePage, VersionForms)
{
    struct Case {
        const char* version;
        int major, minor;
    } cases[] = {{"V1.23/2009", 1, 23}, {"V3.05", 3, 5}, {"", 0, 0}, {"V", 0, 0}, {"x12", 12, 0}};
    for (const Case& c : cases) {
        ModuleInfo info;
        ParseDevicePage(QStringLiteral("\"version\":\"%1\"").arg(QLatin1String(c.version)), info);
        EXPECT_EQ(info.versionMajor, c.major) << c.version;
        EXPECT_EQ(info.versionMinor, c.minor) << c.version;
    }
}

// Fields go by position. Eight message counters come first, then the USB status, the trimmed
// lastError, the two voltage texts and four counters. Then two voltages are parsed to millivolts,
// 7.5 giving 7500. Anything past these, like "extra", is ignored, and voltage16's seeded 99 is
// overwritten.
TEST(PartialInfo, PositionsAndTheShiftAfterAnEmptyField)
{
    ModuleInfo info;
    info.voltage16 = 99;
    ApplyPartialInfo(QStringLiteral("1;2;3;4;5;6;7;8;NXT Attached; Oops ;12.1;5.0;11;12;13;14;7.5;3.3;extra"), info);
    EXPECT_EQ((std::vector<qint32>{info.nAutonomous, info.nAutonomousWait, info.nTeleOp, info.nTeleOpWait,
                                   info.nRecv, info.nBytesRecv, info.nSent, info.nBytesSent}),
              (std::vector<qint32>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(info.usbDeviceStatus, QStringLiteral("NXT Attached"));
    EXPECT_EQ(info.lastError, QStringLiteral("Oops"));
    EXPECT_EQ(info.batteryVoltage, QStringLiteral("12.1"));
    EXPECT_EQ(info.usbVoltage, QStringLiteral("5.0"));
    EXPECT_EQ(info.counters, (std::array<qint32, 4>{11, 12, 13, 14}));
    EXPECT_EQ(info.voltage16, 7500);
    EXPECT_EQ(info.voltage17, 3300);

    // An empty lastError: everything after it moves up one place.
    ModuleInfo shifted;
    // Token merges ";;", so every later field lands one place early. "12.1" becomes the lastError,
    // the counters read 12, 13, 14 and "7.5" read as 7, and "3.3" goes to voltage16 as 3300.
    // voltage17 gets no field and reads 0.
    ApplyPartialInfo(QStringLiteral("1;2;3;4;5;6;7;8;NXT Attached;;12.1;5.0;11;12;13;14;7.5;3.3"), shifted);
    EXPECT_EQ(shifted.lastError, QStringLiteral("12.1"));
    EXPECT_EQ(shifted.batteryVoltage, QStringLiteral("5.0"));
    EXPECT_EQ(shifted.usbVoltage, QStringLiteral("11"));
    EXPECT_EQ(shifted.counters, (std::array<qint32, 4>{12, 13, 14, 7}));
    EXPECT_EQ(shifted.voltage16, 3300);
    EXPECT_EQ(shifted.voltage17, 0);
}

// messageTotal adds the first four counters and clamps the sum to the int range instead of
// overflowing.
TEST(PartialInfo, CountersAtTheLimitKeepTheTotalDefined)
{
    ModuleInfo info;
    ApplyPartialInfo(QStringLiteral("2147483647;1;2147483647;2147483647"), info);
    // 2147483647 + 1 + 2147483647 + 2147483647 is beyond the int range, so the total clamps to
    // 2147483647.
    EXPECT_EQ(info.messageTotal(), 2147483647);
    ApplyPartialInfo(QStringLiteral("-2147483648;-1;-2147483648;0"), info);
    // The sum of -2147483648, -1, -2147483648 and 0 clamps to the lowest int. It is written as
    // -2147483647 - 1 because the literal 2147483648 does not fit an int.
    EXPECT_EQ(info.messageTotal(), -2147483647 - 1);
}

// Whatever arrives, the parsers end and store only bounded, harmless values.
TEST(PagesFromAnywhere, GarbageBinaryTruncatedAndOversized)
{
    // The fixed seed makes the 50 random pages, each up to 1999 bytes read as Latin-1, the same on
    // every run.
    QStringList pages;
    QRandomGenerator random(20261211);
    for (int n = 0; n < 50; ++n) {
        QByteArray bytes(static_cast<qsizetype>(random.bounded(2000)), '\0');
        for (char& b : bytes)
            b = static_cast<char>(random.bounded(256));
        pages << QString::fromLatin1(bytes);
    }
    const QString page = QString::fromLatin1(kDevicePage);
    // Every seventh prefix of the device page cuts it mid-key, mid-value and mid-object.
    for (qsizetype cut = 0; cut < page.size(); cut += 7)
        pages << page.left(cut);
    // The oversized inputs are two million delimiters, two million quotes, half a million braces
    // followed by half a million colons, and numbers too large for an int.
    pages << QString(2'000'000, QLatin1Char(';')) << QString(2'000'000, QLatin1Char('"'))
          << QString(500'000, QLatin1Char('{')) + QString(500'000, QLatin1Char(':'))
          << QStringLiteral("\"messageStats\":{\"nRecv\":\"99999999999999\"}")
          << QStringLiteral("\"version\":\"V99999999999.99999999999\"");

    for (const QString& text : pages) {
        ModuleInfo info;
        bool held = false;
        ParseDevicePage(text, info);
        ApplyPartialInfo(text, info);
        const int result = ParseExclusiveResult(text, info, held);
        // None of these texts is a success reply, so only refusal or held may come back.
        EXPECT_TRUE(result == 0 || result == 2);
        EXPECT_GE(ParseVoltage(info.batteryVoltage), 0);
        EXPECT_GE(info.voltage16, 0);
        // A stored field is never longer than the text it came from.
        EXPECT_LE(info.status.size(), text.size());
    }
}
}
