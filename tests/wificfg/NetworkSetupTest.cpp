/*
 * Checks NetworkChoices and NetworkSetup together. NetworkChoices holds the authentication and
 * encryption lists behind the dialog. The tests check which entries each list offers, which
 * positions survive a rebuild when ad hoc mode or the authentication changes, and when the key
 * boxes are enabled. NetworkSetup takes typed values, converts passphrases, and saves to or loads
 * from drives. Its tests use temporary folders as drives, count search-ended callbacks, record
 * each list offered to the drive chooser and answer prompts from a script. Each save calls
 * takeValues before saveFlow, and the prompt's recorded messages show what the operator was told.
 */
#include "tests/support/ScriptedPrompt.h"
#include "tests/wificfg/Printers.h"
#include "wificfg/FixedDriveList.h"
#include "wificfg/NetworkSetup.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Reduces entries to their display texts so whole lists compare in one EXPECT_EQ; no entries give
// an empty QStringList.
QStringList texts(const QList<NetworkChoices::Entry>& entries)
{
    QStringList out;
    for (const auto& entry : entries)
        out << entry.text;
    return out;
}

TEST(NetworkChoices, StartWithNothingSelectedAndTheKeyBoxesOff)
{
    const NetworkChoices choices;
    EXPECT_EQ(texts(choices.authEntries()), (QStringList{"Open", "Shared", "WPA-PSK", "WPA2-PSK"}));
    // Position -1 means no entry is selected, and with nothing selected authenticationText is
    // empty.
    EXPECT_EQ(choices.authPosition(), -1);
    EXPECT_EQ(texts(choices.encEntries()), (QStringList{"Disabled", "WEP"}));
    EXPECT_EQ(choices.encPosition(), -1);
    EXPECT_FALSE(choices.keyBoxesEnabled());
    EXPECT_EQ(choices.authenticationText(), "");
}

TEST(NetworkChoices, KeyBoxesFollowTheEncryption)
{
    NetworkChoices choices;
    choices.selectAuthentication(0);
    EXPECT_FALSE(choices.keyBoxesEnabled());
    // Position 1 of the Open encryption list is WEP; selecting it enables the key boxes and
    // encryptionChoice reports 109, while Disabled at position 0 reports 108.
    choices.selectEncryption(1);
    EXPECT_TRUE(choices.keyBoxesEnabled());
    EXPECT_EQ(choices.encryptionChoice(), 109);
    choices.selectEncryption(0);
    EXPECT_FALSE(choices.keyBoxesEnabled());
    EXPECT_EQ(choices.encryptionChoice(), 108);
}

// One rebuild scenario: the ad hoc flag and selected positions before the change, the ad hoc flag
// and optional authentication after it, then the lists, texts and key-box state expected.
struct RebuildCase {
    const char* name;
    bool adHocFirst;
    int authFirst, encFirst;
    bool adHocThen;
    int authThen; // -2: leave the authentication as it is
    QStringList authTexts, encTexts;
    QString auth, enc;
    bool keyBoxes;
};

class RebuildTest : public ::testing::TestWithParam<RebuildCase> {};

TEST_P(RebuildTest, KeepsPositionsThatStillFit)
{
    const RebuildCase& test = GetParam();
    NetworkChoices choices;
    choices.setAdHoc(test.adHocFirst);
    choices.selectAuthentication(test.authFirst);
    choices.selectEncryption(test.encFirst);
    // setAdHoc comes after the first selections so the test sees which of them survive the lists
    // being rebuilt.
    choices.setAdHoc(test.adHocThen);
    // -2 is the skip marker because -1 is a real position meaning no selection.
    if (test.authThen != -2)
        choices.selectAuthentication(test.authThen);
    EXPECT_EQ(texts(choices.authEntries()), test.authTexts);
    EXPECT_EQ(texts(choices.encEntries()), test.encTexts);
    EXPECT_EQ(choices.authenticationText(), test.auth);
    EXPECT_EQ(choices.encryptionText(), test.enc);
    EXPECT_EQ(choices.keyBoxesEnabled(), test.keyBoxes);
}

// Ad hoc offers only Open and Shared, and the PSK kinds offer AES and TKIP in place of Disabled
// and WEP.
const QStringList AllAuth{"Open", "Shared", "WPA-PSK", "WPA2-PSK"};
const QStringList AdHocAuth{"Open", "Shared"};
const QStringList OpenEnc{"Disabled", "WEP"};
const QStringList PskEnc{"AES", "TKIP"};

// Example, OpenWepToWpaPskPicksTkip: Open (0) with WEP (1), then authentication 2 gives WPA-PSK
// with the list AES, TKIP; position 1 still fits and lands on TKIP. Shared lists only WEP, so both
// Open encryptions end on WEP. Turning ad hoc on under WPA2 falls back to Open and keeps the
// encryption position, so AES gives Disabled and TKIP gives WEP. With no selection, nothing gets
// selected.
INSTANTIATE_TEST_SUITE_P(
    Lists, RebuildTest,
    ::testing::Values(
        RebuildCase{"OpenWepToWpaPskPicksTkip", false, 0, 1, false, 2, AllAuth, PskEnc, "WPA-PSK", "TKIP", true},
        RebuildCase{"OpenWepToSharedPicksWep", false, 0, 1, false, 1, AllAuth, {"WEP"}, "Shared", "WEP", true},
        RebuildCase{"OpenDisabledToSharedPicksWep", false, 0, 0, false, 1, AllAuth, {"WEP"}, "Shared", "WEP", true},
        RebuildCase{"AdHocOnWpa2AesGivesOpenDisabled", false, 3, 0, true, -2, AdHocAuth, OpenEnc, "Open", "Disabled",
                    false},
        RebuildCase{"AdHocOnWpa2TkipGivesOpenWep", false, 3, 1, true, -2, AdHocAuth, OpenEnc, "Open", "WEP", true},
        RebuildCase{"AdHocOnSharedKeepsShared", false, 1, 0, true, -2, AdHocAuth, {"WEP"}, "Shared", "WEP", true},
        RebuildCase{"AdHocOffKeepsShared", true, 1, 0, false, -2, AllAuth, {"WEP"}, "Shared", "WEP", true},
        RebuildCase{"SameAuthenticationAgainKeepsEncryption", false, 2, 1, false, 2, AllAuth, PskEnc, "WPA-PSK",
                    "TKIP", true},
        RebuildCase{"NoSelectionStaysNone", false, -1, -1, true, -2, AdHocAuth, OpenEnc, "", "", false}),
    [](const ::testing::TestParamInfo<RebuildCase>& info) { return std::string(info.param.name); });

TEST(NetworkChoices, SelectsByTheBeginningOfTheText)
{
    NetworkChoices choices;
    // Matching is by prefix without regard to case, so "wpa2" selects WPA2-PSK.
    EXPECT_TRUE(choices.selectAuthenticationText("wpa2"));
    EXPECT_EQ(choices.authenticationText(), "WPA2-PSK");
    EXPECT_TRUE(choices.selectEncryptionText("TK"));
    EXPECT_EQ(choices.encryptionText(), "TKIP");
    // WEP is not in the AES, TKIP list, so the call returns false and TKIP stays selected; an
    // empty prefix is refused as well.
    EXPECT_FALSE(choices.selectEncryptionText("WEP"));
    EXPECT_FALSE(choices.selectAuthenticationText(""));
    EXPECT_EQ(choices.encryptionText(), "TKIP");
}

// Temporary folders stand in for the flash drives.
class NetworkSetupTest : public ::testing::Test {
protected:
    QString drive(const QString& name)
    {
        // Creates the folder under the temporary directory and returns its full path for use as a
        // drive root.
        QDir().mkpath(dir.filePath(name));
        return dir.filePath(name);
    }
    void put(const QString& relative, const QByteArray& bytes)
    {
        // Parent folders come first so a file can go into a settings folder that does not exist
        // yet; a failed open records a fatal failure and returns without writing.
        QDir().mkpath(QFileInfo(dir.filePath(relative)).path());
        QFile file(dir.filePath(relative));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QByteArray read(const QString& relative)
    {
        QFile file(dir.filePath(relative));
        // A missing file reads as an empty array.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static void choose(NetworkSetup& setup, const char* auth, const char* enc, bool adHoc = false)
    {
        // Ad hoc is set first because it rebuilds the lists that the text lookups then search.
        setup.choices().setAdHoc(adHoc);
        ASSERT_TRUE(setup.choices().selectAuthenticationText(auth));
        ASSERT_TRUE(setup.choices().selectEncryptionText(enc));
    }
    static void type(NetworkSetup& setup, const QString& ssid, const QString& key, int index = 1)
    {
        setup.values().ssid = ssid;
        setup.values().key = key;
        // The confirmation gets the same key, as when an operator types both boxes alike.
        setup.values().confirmKey = key;
        setup.values().keyIndex = index;
    }

    QTemporaryDir dir;
    ScriptedPrompt prompt;
    // Counts calls to the search-ended callback.
    int searchesEnded = 0;
    // Every list handed to the drive chooser, in call order.
    QList<QStringList> offered;
    // What the drive chooser returns; left empty it acts as a cancelled choice.
    std::optional<QString> pick;

    std::unique_ptr<NetworkSetup> makeSetup(const FixedDriveList& drives, SettingsRole role = SettingsRole::Secondary)
    {
        // The role defaults to Secondary, whose files go under DOZODURU.
        auto setup = std::make_unique<NetworkSetup>(role, drives, prompt);
        setup->setSearchEnded([this] { ++searchesEnded; });
        setup->setDriveChooser([this](const QStringList& list) {
            offered << list;
            return pick;
        });
        return setup;
    }
};

TEST_F(NetworkSetupTest, SavesToTheOnlyDrive)
{
    const FixedDriveList drives({drive("stick")});
    auto setup = makeSetup(drives);
    choose(*setup, "Open", "WEP");
    type(*setup, "lab", "ABCDE", 2);
    ASSERT_TRUE(setup->takeValues());
    EXPECT_TRUE(setup->saveFlow());
    // With one drive the search ends once and the chooser is never shown.
    EXPECT_EQ(searchesEnded, 1);
    EXPECT_TRUE(offered.isEmpty());
    // The file holds 4142434445 for the typed ABCDE, while values() keeps the key as typed.
    EXPECT_TRUE(read("stick/DOZODURU/WSETTING.TXT").contains("Network Key (WEP/WPA Key): 4142434445\r\n"));
    EXPECT_EQ(setup->values().key, "ABCDE");
    EXPECT_EQ(prompt.asked, QStringList{"Configuration written to " + dir.filePath("stick")});
}

TEST_F(NetworkSetupTest, SeveralDrivesAskWhichAndCancelWritesNothing)
{
    const FixedDriveList drives({drive("zeta"), drive("alpha")});
    auto setup = makeSetup(drives);
    choose(*setup, "Open", "Disabled");
    type(*setup, "lab", "");
    ASSERT_TRUE(setup->takeValues());
    EXPECT_FALSE(setup->saveFlow());
    // Drives are offered sorted by path, alpha before zeta, though the list was built zeta first.
    EXPECT_EQ(offered, (QList<QStringList>{{dir.filePath("alpha"), dir.filePath("zeta")}}));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("alpha/DOZODURU")));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("zeta/DOZODURU")));
    // A cancelled choice writes nothing and shows no message.
    EXPECT_TRUE(prompt.asked.isEmpty());

    // Picking a drive lets a second saveFlow on the same setup write without taking values again.
    pick = dir.filePath("zeta");
    EXPECT_TRUE(setup->saveFlow());
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("zeta/DOZODURU/WSETTING.TXT")));
}

TEST_F(NetworkSetupTest, NoDriveIsReportedAfterThePassphraseIsConverted)
{
    const FixedDriveList drives({});
    auto setup = makeSetup(drives);
    choose(*setup, "WPA2-PSK", "AES");
    type(*setup, "IEEE", "password");
    // The one scripted Ok answers the conversion prompt; the second recorded message is the
    // no-drive report.
    prompt.answers = {Prompt::Answer::Ok};
    ASSERT_TRUE(setup->takeValues());
    EXPECT_FALSE(setup->saveFlow());
    EXPECT_EQ(searchesEnded, 1);
    ASSERT_EQ(prompt.asked.size(), 2);
    EXPECT_EQ(prompt.asked[1], "No Flash Drives detected to save config to");
    // The passphrase has been replaced by its 64-character converted key although nothing was
    // saved.
    EXPECT_EQ(setup->values().key, "f42c6fc52df0ebef9ebb4b90b38a5f902e83fe1b135a70e23aed762e9710a12e");
}

TEST_F(NetworkSetupTest, APskIsRefusedForAnotherNetworkName)
{
    const FixedDriveList drives({drive("stick")});
    auto setup = makeSetup(drives);
    choose(*setup, "WPA2-PSK", "AES");
    type(*setup, "IEEF", "password");
    prompt.answers = {Prompt::Answer::Ok};
    ASSERT_TRUE(setup->takeValues());
    ASSERT_TRUE(setup->saveFlow());
    // The operator mends the name after the passphrase is gone.
    setup->values().ssid = "IEEE";
    prompt.asked.clear();
    // takeValues refuses a converted key once the name it was made for has changed.
    EXPECT_FALSE(setup->takeValues());
    EXPECT_EQ(prompt.asked, QStringList{"The network key was converted for the Network Name (SSID) \"IEEF\". "
                                        "Type the PassPhrase again for the new name."});
    // Typing the passphrase again gives the key for the new name.
    type(*setup, "IEEE", "password");
    prompt.answers = {Prompt::Answer::Ok, Prompt::Answer::Yes};
    ASSERT_TRUE(setup->takeValues());
    ASSERT_TRUE(setup->saveFlow());
    EXPECT_EQ(setup->values().key, "f42c6fc52df0ebef9ebb4b90b38a5f902e83fe1b135a70e23aed762e9710a12e");

    // A PSK read from a drive belongs to the name read with it.
    auto loaded = makeSetup(drives);
    ASSERT_TRUE(loaded->loadFlow());
    loaded->values().ssid = "other";
    prompt.asked.clear();
    // A changed name is refused with one message; putting back the name read with the key makes
    // takeValues succeed again.
    EXPECT_FALSE(loaded->takeValues());
    EXPECT_EQ(prompt.asked.size(), 1);
    loaded->values().ssid = "IEEE";
    EXPECT_TRUE(loaded->takeValues());
}

TEST_F(NetworkSetupTest, CancelledConversionSearchesNoDrive)
{
    const FixedDriveList drives({drive("a"), drive("b")});
    auto setup = makeSetup(drives);
    choose(*setup, "WPA-PSK", "TKIP");
    type(*setup, "lab", "password");
    // Cancel at the conversion ends the save before any drive search: no chooser, one message, the
    // key left as typed, and the search-ended callback still runs once.
    prompt.answers = {Prompt::Answer::Cancel};
    ASSERT_TRUE(setup->takeValues());
    EXPECT_FALSE(setup->saveFlow());
    EXPECT_EQ(searchesEnded, 1);
    EXPECT_TRUE(offered.isEmpty());
    EXPECT_EQ(prompt.asked.size(), 1);
    EXPECT_EQ(setup->values().key, "password");
}

TEST_F(NetworkSetupTest, LoadWithoutSettingsDriveSaysSo)
{
    const FixedDriveList drives({drive("blank")});
    auto setup = makeSetup(drives);
    // A drive folder with no settings file counts as no drive to load from.
    EXPECT_FALSE(setup->loadFlow());
    EXPECT_EQ(searchesEnded, 1);
    EXPECT_EQ(prompt.asked, QStringList{"No Flash Drives detected to load config from"});
}

// One file on one drive: the role, the path under the drive, its raw bytes, and the values the
// dialog should show afterwards.
struct ReadCase {
    const char* name;
    SettingsRole role;
    const char* file;
    QByteArray bytes;
    QString ssid, key, auth, enc;
    bool adHoc;
    int index;
};

class ReadBackTest : public NetworkSetupTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(ReadBackTest, PicksTheDialogsEntries)
{
    const ReadCase& test = GetParam();
    const QString root = drive("stick");
    put(QString("stick/") + test.file, test.bytes);
    const FixedDriveList drives({root});
    auto setup = makeSetup(drives, test.role);
    EXPECT_TRUE(setup->loadFlow());
    // A good load shows no message, and the choices' ad hoc flag follows the loaded one.
    EXPECT_TRUE(prompt.asked.isEmpty()) << prompt.asked.join('|').toStdString();
    const NetworkSettings& values = setup->values();
    EXPECT_EQ(values.ssid, test.ssid);
    EXPECT_EQ(values.key, test.key);
    EXPECT_EQ(values.confirmKey, test.key);
    EXPECT_EQ(values.authentication, test.auth);
    EXPECT_EQ(values.encryption, test.enc);
    EXPECT_EQ(values.adHoc, test.adHoc);
    EXPECT_EQ(setup->choices().adHoc(), test.adHoc);
    EXPECT_EQ(values.keyIndex, test.index);
}

// File spellings map to dialog entries: WPA2PSK and WPAPSK select the hyphenated entries, IBSS
// means ad hoc, lowercase ess is accepted, and a missing Key Index gives 1. Values are taken as
// written, quotes and trailing blank included, and only lines that start with a key count. A
// Secondary Settings.xml loads as WPA2-PSK with AES.
INSTANTIATE_TEST_SUITE_P(
    Files, ReadBackTest,
    ::testing::Values(
        ReadCase{"Ibss", SettingsRole::Secondary, "DOZODURU/WSETTING.TXT",
                 "Network Name (SSID): pits\r\nNetwork Key (WEP/WPA Key): ABCDE\r\nNetwork Authentication Type: "
                 "Open\r\nData Encryption Type: WEP\r\nConnection Type: IBSS\r\nKey Index: 2\r\n",
                 "pits", "ABCDE", "Open", "WEP", true, 2},
        ReadCase{"KeyIndexFour", SettingsRole::Secondary, "DOZODURU/WSETTING.TXT",
                 "Network Authentication Type: Open\r\nData Encryption Type: Disabled\r\nKey Index: 4\r\n", "", "",
                 "Open", "Disabled", false, 4},
        ReadCase{"ValuesAsWrittenEvenWithQuotesAndBlanks", SettingsRole::Secondary, "DOZODURU/WSETTING.TXT",
                 "Network Name (SSID): \"quoted\" name \r\nNetwork Key (WEP/WPA Key): \"ABC\"\r\n"
                 "Network Authentication Type: Shared\r\nData Encryption Type: WEP\r\n",
                 "\"quoted\" name ", "\"ABC\"", "Shared", "WEP", false, 1},
        ReadCase{"KeysOnlyAtTheLineStart", SettingsRole::Secondary, "DOZODURU/WSETTING.TXT",
                 "Network Name (SSID): lab\r\nOld Network Name (SSID): other\r\n", "lab", "", "", "", false, 1},
        ReadCase{"Wpa2PskSelectsWpa2Psk", SettingsRole::Primary, "JRVNTKY/WSETTING.TXT",
                 "Network Name (SSID): IEEE\r\nNetwork Key (WEP/WPA Key): " + QByteArray(64, 'a')
                     + "\r\nNetwork Authentication Type: WPA2PSK\r\nData Encryption Type: AES\r\nConnection Type: "
                       "ess\r\n",
                 "IEEE", QString(64, 'a'), "WPA2-PSK", "AES", false, 1},
        ReadCase{"WpaPskSelectsWpaPsk", SettingsRole::Secondary, "DOZODURU/WSETTING.TXT",
                 "Network Authentication Type: WPAPSK\r\nData Encryption Type: TKIP\r\n", "", "", "WPA-PSK", "TKIP",
                 false, 1},
        ReadCase{"SettingsXmlInTheSecondaryRole", SettingsRole::Secondary, "Settings/Settings.xml",
                 "<Settings>\r\n  WirelessSSID=\"lab\"\r\n  WirelessPassword=\"lab password\"\r\n</Settings>\r\n", "lab",
                 "lab password", "WPA2-PSK", "AES", false, 1}),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

// Values the dialog would have to change to show are reported, and nothing
// is taken in: the operator sees what the drive really holds.
TEST_F(NetworkSetupTest, ValuesNotUnderstoodAreReportedAndNothingIsLoaded)
{
    // Refused inputs: a Key Index outside 1 to 4 or with extra text, an authentication that is
    // only a prefix or unknown, WPA on IBSS, an encryption the authentication does not list, a
    // 33-byte SSID, the byte 0x85 read as a C1 control character, and lines ending in CR alone.
    const struct {
        const char* name;
        QByteArray bytes;
        QString problem;
    } cases[] = {
        {"KeyIndexSeven", "Network Authentication Type: Open\r\nKey Index: 7\r\n", "Key Index \"7\", not 1 to 4"},
        {"KeyIndexWithText", "Key Index: 3 (advanced)\r\n", "Key Index \"3 (advanced)\", not 1 to 4"},
        {"UnknownAuthentication", "Network Authentication Type: EAP\r\n", "Network Authentication Type \"EAP\""},
        {"AuthenticationPrefixOnly", "Network Authentication Type: WPA\r\n", "Network Authentication Type \"WPA\""},
        {"WpaOnAnAdHocNetwork", "Network Authentication Type: WPA2PSK\r\nConnection Type: IBSS\r\n",
         "Network Authentication Type \"WPA2PSK\" on an ad hoc network"},
        {"UnknownEncryption", "Network Authentication Type: Open\r\nData Encryption Type: CCMP\r\n",
         "Data Encryption Type \"CCMP\" with Open"},
        {"EncryptionNotForTheAuthentication", "Network Authentication Type: Shared\r\nData Encryption Type: AES\r\n",
         "Data Encryption Type \"AES\" with Shared"},
        {"UnknownConnectionType", "Connection Type: Mesh\r\n", "Connection Type \"Mesh\""},
        {"SsidOver32Bytes", "Network Name (SSID): " + QByteArray(33, 'S') + "\r\n",
         "Network Name (SSID) \"" + QString(33, 'S') + "\", more than 32 bytes"},
        {"SsidWithAC1Control", "Network Name (SSID): a\x85" "b\r\n",
         "Network Name (SSID) \"a" + QString(QChar(0x85)) + "b\", control characters"},
        {"CrOnlyLineEnds", "Network Name (SSID): lab\rKey Index: 2\r", "lines that end in CR alone"},
    };
    // Each pass starts a fresh setup with typed values, so finding them unchanged afterwards shows
    // the refused load took nothing in.
    for (const auto& test : cases) {
        put("stick/DOZODURU/WSETTING.TXT", test.bytes);
        const FixedDriveList drives({dir.filePath("stick")});
        auto setup = makeSetup(drives);
        choose(*setup, "Shared", "WEP");
        type(*setup, "typed", "ABCDE", 4);
        prompt.asked.clear();
        EXPECT_FALSE(setup->loadFlow()) << test.name;
        EXPECT_EQ(prompt.asked, QStringList{dir.filePath("stick/DOZODURU/WSETTING.TXT")
                                            + " holds settings that TervoCfg does not understand, so nothing was "
                                              "loaded:\n"
                                            + test.problem})
            << test.name;
        EXPECT_EQ(setup->values().ssid, "typed") << test.name;
        EXPECT_EQ(setup->values().keyIndex, 4) << test.name;
        EXPECT_EQ(setup->choices().authenticationText(), "Shared") << test.name;
    }
}

TEST_F(NetworkSetupTest, SettingsXmlIsNotReadInThePrimaryRole)
{
    put("stick/Settings/Settings.xml", "WirelessSSID=lab\r\n");
    const FixedDriveList drives({dir.filePath("stick")});
    auto setup = makeSetup(drives, SettingsRole::Primary);
    EXPECT_FALSE(setup->loadFlow());
    EXPECT_EQ(prompt.asked, QStringList{"No Flash Drives detected to load config from"});
    // A separate prompt keeps readDrive's message apart from the one loadFlow recorded.
    ScriptedPrompt direct;
    NetworkSetup primary(SettingsRole::Primary, drives, direct);
    EXPECT_FALSE(primary.readDrive(dir.filePath("stick")));
    EXPECT_EQ(direct.asked, QStringList{"Unable to open " + dir.filePath("stick/JRVNTKY/WSETTING.TXT")});
}

TEST_F(NetworkSetupTest, AFailedReadKeepsTheValues)
{
    // Binary bytes with NULs make the read fail with one message.
    put("stick/DOZODURU/WSETTING.TXT", QByteArray("\x7f" "ELF\0\0\0", 7));
    const FixedDriveList drives({dir.filePath("stick")});
    auto setup = makeSetup(drives);
    choose(*setup, "Shared", "WEP");
    type(*setup, "typed", "ABCDE", 4);
    EXPECT_FALSE(setup->loadFlow());
    EXPECT_EQ(prompt.asked.size(), 1);
    EXPECT_EQ(setup->values().ssid, "typed");
    EXPECT_EQ(setup->values().keyIndex, 4);
    EXPECT_EQ(setup->choices().authenticationText(), "Shared");
}

// What one setup saves, a fresh one loads back into the same values.
TEST_F(NetworkSetupTest, SavedDrivesReadBackIntoTheSameSettings)
{
    // keyAfterSave is what a fresh loader reads back: empty and WEP keys as typed, and a WPA or
    // WPA2 passphrase as its 64-character converted key.
    struct Case {
        const char* auth;
        const char* enc;
        bool adHoc;
        QString key;
        int index;
        QString keyAfterSave;
    } cases[] = {
        {"Open", "Disabled", false, "", 1, ""},
        {"Open", "WEP", true, "0123456789", 4, "0123456789"},
        {"Shared", "WEP", false, "ABCDEFGHIJKLM", 2, "ABCDEFGHIJKLM"},
        {"WPA-PSK", "TKIP", false, "ThisIsAPassword", 1,
         "0dc0d6eb90555ed6419756b9a15ec3e3209b63df707dd508d14581f8982721af"},
        {"WPA2-PSK", "AES", false, "ThisIsAPassword", 3,
         "0dc0d6eb90555ed6419756b9a15ec3e3209b63df707dd508d14581f8982721af"},
    };
    const FixedDriveList drives({drive("stick")});
    for (const Case& test : cases) {
        // The folder is removed each time so each loader reads only this case's file.
        QDir(dir.filePath("stick/DOZODURU")).removeRecursively();
        auto saver = makeSetup(drives);
        choose(*saver, test.auth, test.enc, test.adHoc);
        type(*saver, "ThisIsASSID", test.key, test.index);
        // Ok is scripted for every case; the PSK cases use it for the conversion prompt.
        prompt.answers = {Prompt::Answer::Ok};
        ASSERT_TRUE(saver->takeValues()) << test.auth;
        ASSERT_TRUE(saver->saveFlow()) << test.auth;
        auto loader = makeSetup(drives);
        ASSERT_TRUE(loader->loadFlow()) << test.auth;
        EXPECT_EQ(loader->values().ssid, "ThisIsASSID");
        EXPECT_EQ(loader->values().key, test.keyAfterSave) << test.auth;
        EXPECT_EQ(loader->values().authentication, test.auth);
        EXPECT_EQ(loader->values().encryption, test.enc);
        EXPECT_EQ(loader->values().adHoc, test.adHoc);
        EXPECT_EQ(loader->values().keyIndex, test.index);
    }
}

}
