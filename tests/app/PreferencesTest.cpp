#include "tests/support/MemorySettingsStore.h"

#include "fcs/app/FieldPassword.h"
#include "fcs/app/PreferencesStore.h"

#include <QHash>
#include <QRandomGenerator>
#include <QSet>

#include <gtest/gtest.h>
#include <utility>

namespace {

const QString kSec = QStringLiteral("Preferences");
const auto fixedPassword = [] { return QStringLiteral("K7XMPQ3RTW"); };

TEST(Preferences, DefaultsOnAnEmptyStore)
{
    MemorySettingsStore store;
    const Preferences p = PreferencesStore::load(store, 3, 0, fixedPassword);
    EXPECT_EQ(p.errorColor, 3947775);
    EXPECT_EQ(p.okColor, 28672);
    EXPECT_EQ(p.cautionColor, 65535);
    EXPECT_EQ(p.redTeamColor, 255);
    EXPECT_EQ(p.blueTeamColor, 16711680);
    EXPECT_EQ(p.autonomousTimeLimit, 30);
    EXPECT_EQ(p.warnEndOfMatchLimit, 30);
    EXPECT_EQ(p.teleopTimeLimit, 120);
    EXPECT_EQ(p.joystickFrequency, 30);
    EXPECT_EQ(p.password, QStringLiteral("K7XMPQ3RTW")) << "a new password when none is stored";
    EXPECT_EQ(p.username, QStringLiteral("JRVScoring"));
    EXPECT_EQ(p.ssAddress, 0xFFFFFFFFu);
    EXPECT_EQ(p.minModuleMajor, 2);
    EXPECT_EQ(p.minModuleMinor, 0);
    EXPECT_EQ(p.programVersionMajor, 3);
}

TEST(Preferences, SaveWritesAllValuesInOrderAndDefaultsRoundTrip)
{
    MemorySettingsStore store;
    Preferences p = PreferencesStore::load(store, 3, 0, fixedPassword);
    PreferencesStore::save(store, p);
    const QStringList expected = {
        "Version Major", "Version Minor", "Error color", "OK Color", "Caution Color",
        "Red Team Color", "Blue Team Color", "Autonomous Time Limit", "Teleop Time Limit",
        "Warn End of Match Limit", "Joystick Frequency", "Joystick Reply Required",
        "Debug Fake Messaging", "Password", "Scoring Password", "Username", "SS Integration", "SS Division",
        "SS Key 1", "SS Key 2", "SS IPAddr", "SS FtpPort", "SS MsgPort", "Tervana Major",
        "Tervana Minor", "Upload Telemetry"};
    EXPECT_EQ(store.writeOrder, expected);
    EXPECT_EQ(store.readInt(kSec, "Upload Telemetry", -1), 0) << "off unless asked for";
    EXPECT_EQ(store.readString(kSec, "SS IPAddr", "x"), QString()) << "no address stays empty";
    EXPECT_EQ(store.readString(kSec, "Password", {}), QStringLiteral("K7XMPQ3RTW"));

    // The next run keeps the stored password and makes no new one.
    const Preferences again = PreferencesStore::load(store, 3, 0, [] { return QStringLiteral("NEW"); });
    EXPECT_EQ(again.password, QStringLiteral("K7XMPQ3RTW"));

    // The telemetry upload comes back as it was set; any other number reads as on.
    for (const auto& [stored, read] : {std::pair{1, 1}, std::pair{0, 0}, std::pair{7, 1}}) {
        store.writeInt(kSec, "Upload Telemetry", stored);
        EXPECT_EQ(PreferencesStore::load(store, 3, 0, fixedPassword).uploadTelemetry, read) << stored;
    }
}

struct FixUpCase {
    bool storeVersion;
    int major;
    int minor;
    int storedAutonomous;
    int expectedAutonomous;
};

class VersionFixUp : public ::testing::TestWithParam<FixUpCase> {};

TEST_P(VersionFixUp, FortySecondsOfVersion21BecomeThirty)
{
    const FixUpCase c = GetParam();
    MemorySettingsStore store;
    store.writeInt(kSec, "Autonomous Time Limit", c.storedAutonomous);
    if (c.storeVersion) {
        store.writeInt(kSec, "Version Major", c.major);
        store.writeInt(kSec, "Version Minor", c.minor);
    }
    const Preferences p = PreferencesStore::load(store, 3, 0, fixedPassword);
    EXPECT_EQ(p.autonomousTimeLimit, c.expectedAutonomous);
    EXPECT_EQ(p.programVersionMajor, 3) << "the program's own version replaces the stored one";
}

INSTANTIATE_TEST_SUITE_P(Preferences, VersionFixUp,
                         ::testing::Values(FixUpCase{true, 2, 1, 40, 30}, FixUpCase{false, 0, 0, 40, 30},
                                           FixUpCase{true, 2, 2, 40, 40}, FixUpCase{true, 3, 0, 40, 40},
                                           FixUpCase{true, 2, 1, 45, 45}));

TEST(Preferences, PortsKeepTheirLow16Bits)
{
    MemorySettingsStore store;
    store.writeInt(kSec, "SS FtpPort", 70000);
    store.writeInt(kSec, "SS MsgPort", 65535);
    const Preferences p = PreferencesStore::load(store, 3, 0, fixedPassword);
    EXPECT_EQ(p.ssFtpPort, 4464);
    EXPECT_EQ(p.ssMsgPort, 65535);
}

// The field monitor's settings are set by hand where a field wants them; the
// program reads them and never writes them back (see the write order above).
TEST(Preferences, TheFieldMonitorsSettingsAreRead)
{
    MemorySettingsStore store;
    Preferences p = PreferencesStore::load(store, 3, 0, fixedPassword);
    EXPECT_EQ(p.monitorAddress, QString()) << "off unless asked for";
    EXPECT_EQ(p.monitorPerAddress, 0) << "the monitor's own share";
    EXPECT_EQ(p.monitorForeignOrigins, 0) << "other sites' pages refused";
    store.writeString(kSec, "Field Monitor", "10.0.100.5:8088");
    store.writeInt(kSec, "Field Monitor Viewers Per Address", 3);
    store.writeInt(kSec, "Field Monitor Foreign Origins", 1);
    p = PreferencesStore::load(store, 3, 0, fixedPassword);
    EXPECT_EQ(p.monitorAddress, QStringLiteral("10.0.100.5:8088"));
    EXPECT_EQ(p.monitorPerAddress, 3);
    EXPECT_EQ(p.monitorForeignOrigins, 1);
}

TEST(Preferences, DottedAddressParsesAndFormats)
{
    EXPECT_EQ(PreferencesStore::parseDottedAddress("10.0.0.5"), 0x0A000005u);
    EXPECT_EQ(PreferencesStore::parseDottedAddress(""), 0xFFFFFFFFu);
    EXPECT_EQ(PreferencesStore::parseDottedAddress("10.0.0"), 0xFFFFFFFFu);
    EXPECT_EQ(PreferencesStore::parseDottedAddress("10.0.0.256"), 0xFFFFFFFFu);
    EXPECT_EQ(PreferencesStore::parseDottedAddress("a.b.c.d"), 0xFFFFFFFFu);
    EXPECT_EQ(PreferencesStore::formatDottedAddress(0xC0A80102u), QStringLiteral("192.168.1.2"));

    MemorySettingsStore store;
    store.writeString(kSec, "SS IPAddr", "172.16.4.9");
    Preferences p = PreferencesStore::load(store, 3, 0, fixedPassword);
    PreferencesStore::save(store, p);
    EXPECT_EQ(store.readString(kSec, "SS IPAddr", {}), QStringLiteral("172.16.4.9"));
}

TEST(Preferences, FakeMessagingIsWrittenButNeverRead)
{
    MemorySettingsStore store;
    store.writeInt(kSec, "Debug Fake Messaging", 1);
    Preferences p = PreferencesStore::load(store, 3, 0, fixedPassword);
    EXPECT_EQ(p.fakeModuleMode, 0);
    PreferencesStore::save(store, p);
    EXPECT_EQ(store.readInt(kSec, "Debug Fake Messaging", -1), 0);
}

TEST(Preferences, UnusableJoystickFrequencyRunsAtThirtyAndIsKept)
{
    struct Case {
        int stored;
        int period;
        qint64 periodNs;
        bool usable;
    };
    for (const Case c : {Case{30, 33, 33'333'333, true}, Case{1, 1000, 1'000'000'000, true},
                         Case{1000, 1, 1'000'000, true}, Case{100, 10, 10'000'000, true},
                         Case{0, 33, 33'333'333, false}, Case{-5, 33, 33'333'333, false},
                         Case{1001, 33, 33'333'333, false}}) {
        MemorySettingsStore store;
        store.writeInt(kSec, "Joystick Frequency", c.stored);
        Preferences p = PreferencesStore::load(store, 3, 0, fixedPassword);
        EXPECT_EQ(p.timerPeriodMs(), c.period) << c.stored;
        EXPECT_EQ(p.tickPeriodNs(), c.periodNs) << c.stored;
        EXPECT_EQ(p.joystickFrequencyUsable(), c.usable) << c.stored;
        PreferencesStore::save(store, p);
        EXPECT_EQ(store.readInt(kSec, "Joystick Frequency", 0), c.stored) << "the stored value stays";
    }
}

TEST(Preferences, DefaultPasswordIsRandomAndEasyToReadAloud)
{
    const QString alphabet = QString::fromLatin1(FieldPassword::kAlphabet);
    for (const QChar confusable : QStringLiteral("0O1lIL"))
        EXPECT_FALSE(alphabet.contains(confusable)) << confusable.toLatin1();
    QSet<QString> seen;
    for (int i = 0; i < 200; ++i) {
        // The real source, at one and the same time of day: nothing is derived from the clock.
        MemorySettingsStore store;
        const QString password = PreferencesStore::load(store, 3, 0).password;
        ASSERT_EQ(password.size(), FieldPassword::kLength) << password.toStdString();
        for (const QChar c : password)
            EXPECT_TRUE(alphabet.contains(c)) << password.toStdString();
        seen.insert(password);
    }
    EXPECT_EQ(seen.size(), 200) << "ten of 31 characters do not repeat in 200 draws";

    // Every character of the alphabet can come up, evenly enough.
    QRandomGenerator seeded(2026);
    QHash<QChar, int> counts;
    for (int i = 0; i < 3100; ++i)
        for (const QChar c : FieldPassword::Generate(seeded))
            ++counts[c];
    EXPECT_EQ(counts.size(), alphabet.size());
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        EXPECT_NEAR(it.value(), 1000, 150) << it.key().toLatin1();
}

TEST(Preferences, AStoredEmptyPasswordIsKept)
{
    MemorySettingsStore store;
    store.writeString(kSec, "Password", "");
    EXPECT_EQ(PreferencesStore::load(store, 3, 0).password, QString());
}

TEST(Preferences, PeriodLengthsAreClampedToWhatTheDialogShows)
{
    struct Case {
        int stored;
        int used;
    };
    for (const Case c : {Case{0, 0}, Case{45, 45}, Case{3599, 3599}, Case{3600, 3599}, Case{100000, 3599},
                         Case{-1, 0}, Case{-2147483647, 0}}) {
        MemorySettingsStore store;
        store.writeInt(kSec, "Autonomous Time Limit", c.stored);
        store.writeInt(kSec, "Teleop Time Limit", c.stored);
        store.writeInt(kSec, "Warn End of Match Limit", c.stored);
        const Preferences p = PreferencesStore::load(store, 3, 0, fixedPassword);
        EXPECT_EQ(p.autonomousTimeLimit, c.used) << c.stored;
        EXPECT_EQ(p.teleopTimeLimit, c.used) << c.stored;
        EXPECT_EQ(p.warnEndOfMatchLimit, c.used) << c.stored;
    }
}

} // namespace
