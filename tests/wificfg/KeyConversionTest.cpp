/*
 * Checks the key helpers the dialog relies on. PassphraseToPsk is tested against fixed 64-digit
 * results for ASCII, 8-bit and typed UTF-8 names, and WepAsciiToHex against fixed hex. ValidateKey
 * runs over a table of settings, each paired with the single message it must show.
 * ConvertKeyForSave is tested for its question, cancel and pass-through cases. A ScriptedPrompt
 * stands in for the operator: it records every message in asked and replies from answers, so each
 * test checks both the result and exactly what was said.
 */
#include "tests/support/ScriptedPrompt.h"
#include "tests/wificfg/Printers.h"
#include "wificfg/KeyConversion.h"
#include "wificfg/NetworkName.h"

#include <gtest/gtest.h>

namespace {

// The passphrase-to-PSK vectors published with IEEE 802.11i (Annex H.4),
// cross-checked with OpenSSL's PBKDF2 and Python's hashlib.
struct PskVector {
    // Both inputs pass through QString::fromLatin1, so each character is one byte; psk is the
    // expected key as 64 lowercase hex digits, that is 32 bytes.
    const char* passphrase;
    const char* ssid;
    const char* psk;
};

const PskVector PublishedVectors[] = {
    {"password", "IEEE", "f4283b8e6940bc1d97d04814799eeff98ed1b904ac01079fbff2591de6862e91"},
    {"ThisIsAPassword", "ThisIsASSID", "0dc6e368c20ad8b091d39484626366da2481302443ee8419b473201c1b64a0b6"},
    {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", "ZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZ",
     "becb93866bb8c3832cb777c2f559807c8c59afcb6eae734885001300a981cc62"},
};

TEST(PassphraseToPsk, GivesThePublishedKeys)
{
    for (const PskVector& vector : PublishedVectors) {
        EXPECT_EQ(PassphraseToPsk(QString::fromLatin1(vector.passphrase), QString::fromLatin1(vector.ssid)),
                  QString::fromLatin1(vector.psk))
            << vector.passphrase << " / " << vector.ssid;
    }
}

TEST(PassphraseToPsk, UsesTheBytesOfEightBitText)
{
    // "\xe9" is one byte in the file's 8-bit text; the salt must be that byte.
    const QString ssid = QString::fromLatin1("caf\xe9");
    const QString psk = PassphraseToPsk(QStringLiteral("password"), ssid);
    // The result is 64 characters whatever the name: 32 key bytes, two hex digits each.
    EXPECT_EQ(psk.size(), 64);
    // A key different from the one for the first three characters shows the last byte reaches the
    // salt rather than being dropped.
    EXPECT_NE(psk, PassphraseToPsk(QStringLiteral("password"), QStringLiteral("caf")));
    // python3: hashlib.pbkdf2_hmac('sha1', b'password', b'caf\xe9', 4096, 32).hex()
    EXPECT_EQ(psk, QStringLiteral("38932b16dd6adf8c322eee0c9c54a83497b16e566aff700495f046c5e5645ee8"));
}

// The keys wpa_passphrase (Debian's wpasupplicant) prints for these names
// typed in a UTF-8 terminal, with the passphrase "field password 2026":
// stations derive the key from the name's UTF-8 bytes, and so does a name
// typed in the dialog.
TEST(PassphraseToPsk, GivesStationsKeysForTypedNames)
{
    // Each row pairs the bytes an operator's terminal produces with the key stations compute; the
    // passphrase is the same for every row.
    const struct {
        const char* utf8;
        const char* psk;
    } cases[] = {
        {"IEEE", "7ac81a0d21ee5728a45db0eb7cfd5dacea66811e680d129e3a4e3ef131ab8bde"},
        {"Caf\xc3\xa9", "14c713f2511209e9586b80f0bb52bf0ea95234abd2d44519b4a4c4256a4df621"},
        {"Stra\xc3\x9f" "e Halle 3", "7ebabdf6523addb5d92aec2b0a3f08fb86ff46a021618c5ea40002418d27f5d8"},
        {"\xe3\x83\xad\xe3\x83\x9c\xe3\x83\x83\xe3\x83\x88\xe7\xab\xb6\xe6\x8a\x80",
         "42b87973e08c2c52dd0eb39da38efa68e8e92ca1e0defc5dccaf5815db7f490f"},
        {"Z\xc3\xbcrich-\xce\xa9", "937647b98c4858fdd86f31e6c43faae51673d3b404e9d65c6377b50e40fc9b36"},
        {"\xf0\x9f\xa4\x96 field", "cc5f696fb010d1bc9f541429735354bc915ee4b37daa9e826955eac0312eba78"},
    };
    for (const auto& test : cases) {
        const QString typed = QString::fromUtf8(test.utf8);
        // The key goes through NetworkName::fromTyped, the form a typed name is kept in, so a
        // mismatch here means that form no longer holds the name's UTF-8 bytes.
        EXPECT_EQ(PassphraseToPsk(QStringLiteral("field password 2026"), NetworkName::fromTyped(typed)),
                  QString::fromLatin1(test.psk))
            << test.utf8;
        // shown must turn the kept form back into exactly the typed text, so kept names round-trip
        // to what was typed.
        EXPECT_EQ(NetworkName::shown(NetworkName::fromTyped(typed)), typed) << test.utf8;
    }
    // A name kept as ISO 8859-1 bytes by a file of an older version keeps the
    // key of those bytes: wpa_passphrase "$(printf 'Caf\xe9')".
    EXPECT_EQ(PassphraseToPsk(QStringLiteral("field password 2026"), QString::fromLatin1("Caf\xe9")),
              QStringLiteral("fc7ba64f5640bf125346413617fb8fdccd166ea7d3da780dccb64a3ec4547a6f"));
    // The 8-bit name is shown as the same text as its UTF-8 counterpart in cases, yet its key
    // differs from that row's, so the kept bytes, not the shown text, decide the key.
    EXPECT_EQ(NetworkName::shown(QString::fromLatin1("Caf\xe9")), QString::fromUtf8("Caf\xc3\xa9"));
}

TEST(WepAsciiToHex, WritesEachByteAsTwoLowercaseDigits)
{
    // Five characters give ten digits, the length the WEP checks accept for hex keys: A is 0x41,
    // so "ABCDE" becomes 41 through 45.
    EXPECT_EQ(WepAsciiToHex(QStringLiteral("ABCDE")), QStringLiteral("4142434445"));
    EXPECT_EQ(WepAsciiToHex(QStringLiteral("z0 ~!")), QStringLiteral("7a30207e21"));
}

// A name as the program keeps it: its UTF-8 bytes, one a character.
QString utf8Bytes(const char* utf8)
{
    // fromLatin1 maps each byte to one character, so the string's length is the byte count: a
    // two-byte sequence plus 30 letters makes 32.
    return QString::fromLatin1(utf8);
}

NetworkSettings settingsWith(const QString& authentication, const QString& encryption, const QString& key,
                             const QString& ssid = QStringLiteral("field"))
{
    // confirmKey copies key so the match check passes and only the field under test can fail; the
    // default name is non-empty for the same reason.
    NetworkSettings settings;
    settings.ssid = ssid;
    settings.key = key;
    settings.confirmKey = key;
    settings.authentication = authentication;
    settings.encryption = encryption;
    return settings;
}

struct ValidationCase {
    const char* name;
    NetworkSettings settings;
    // Passed to ValidateKey as whether the key boxes are on; the DisabledChecksNoKey row shows
    // that an off state lets a key of any length through.
    bool keyBoxEnabled;
    QString message; // empty: accepted
};

class ValidateKeyTest : public ::testing::TestWithParam<ValidationCase> {};

TEST_P(ValidateKeyTest, AcceptsOrShowsTheReason)
{
    const ValidationCase& test = GetParam();
    ScriptedPrompt prompt;
    // The refusal is expected as the one message asked of the prompt, so a check that spoke twice,
    // or spoke on success, fails here too.
    const bool accepted = ValidateKey(test.settings, test.keyBoxEnabled, prompt);
    EXPECT_EQ(accepted, test.message.isEmpty());
    if (test.message.isEmpty())
        EXPECT_TRUE(prompt.asked.isEmpty()) << prompt.asked.join('|').toStdString();
    else
        EXPECT_EQ(prompt.asked, QStringList{test.message});
}

// The two keys differ only in letter case, so the match is case-sensitive; the key itself is a
// valid 5-character WEP key, so the mismatch message is the only one left.
NetworkSettings mismatched()
{
    NetworkSettings settings = settingsWith("Open", "WEP", "ABCDE");
    settings.confirmKey = "abcde";
    return settings;
}

// Uses a key that passes on its own, so only the index decides; the rows show 0 and 5 refused and
// 4 accepted, the range being 1 to 4.
NetworkSettings withIndex(int index)
{
    NetworkSettings settings = settingsWith("Open", "WEP", "ABCDE");
    settings.keyIndex = index;
    return settings;
}

// Compared by exact equality with what was asked, so any change in ValidateKey's wording must be
// made here too.
const QString NonHex = "WEP key contains non-hex characters (0-9 A-F)";
const QString WepLength = "WEP Key must be 10 or 26 Hex characters (or 5 or 13 Ascii characters)";
const QString Range = "Please enter an integer between 1 and 4.";
const QString Passphrase = "WPA PassPhrase must be 8 to 63 characters (or a 64 character PSK)";

// The name limit is counted in bytes: 32 accepted, 33 refused, whether plain letters or a two-byte
// sequence plus letters (2+30, 2+31). With no name, a 64-digit key still gets the plain name
// message while a passphrase gets the one about conversion, as the name is the salt. Passphrases
// must be 8 to 63 characters; exactly 64 means a PSK and must be hex. Keys and names with line
// breaks or the listed control bytes are refused as unwritable.
INSTANTIATE_TEST_SUITE_P(
    Keys, ValidateKeyTest,
    ::testing::Values(
        ValidationCase{"KeysDifferInCase", mismatched(), true, "Network Keys do not match"},
        ValidationCase{"Wep5", settingsWith("Open", "WEP", "ABCDE"), true, {}},
        ValidationCase{"Wep13", settingsWith("Shared", "WEP", "ABCDEFGHIJKLM"), true, {}},
        ValidationCase{"Wep10Hex", settingsWith("Open", "WEP", "0123456789"), true, {}},
        ValidationCase{"Wep26Hex", settingsWith("Open", "wep", "0123456789abcdefABCDEF0123"), true, {}},
        ValidationCase{"Wep10WithG", settingsWith("Open", "WEP", "012345678g"), true, NonHex},
        ValidationCase{"Wep26WithSpace", settingsWith("Open", "WEP", "0123456789abcdef 123456789"), true, NonHex},
        ValidationCase{"Wep0", settingsWith("Open", "WEP", ""), true, WepLength},
        ValidationCase{"Wep4", settingsWith("Open", "WEP", "ABCD"), true, WepLength},
        ValidationCase{"Wep6", settingsWith("Open", "WEP", "ABCDEF"), true, WepLength},
        ValidationCase{"Wep11", settingsWith("Open", "WEP", "0123456789a"), true, WepLength},
        ValidationCase{"Wep27", settingsWith("Open", "WEP", "0123456789abcdef0123456789a"), true, WepLength},
        ValidationCase{"IndexZero", withIndex(0), true, Range},
        ValidationCase{"IndexFive", withIndex(5), true, Range},
        ValidationCase{"IndexFour", withIndex(4), true, {}},
        ValidationCase{"DisabledChecksNoKey", settingsWith("Open", "Disabled", "any length"), false, {}},
        ValidationCase{"NothingChosen", settingsWith("", "", ""), false,
                       "Choose the Network Authentication and Data Encryption"},
        ValidationCase{"Ssid32", settingsWith("Open", "Disabled", "", QString(32, 'S')), false, {}},
        ValidationCase{"Ssid33", settingsWith("Open", "Disabled", "", QString(33, 'S')), false,
                       "Network Name (SSID) must be at most 32 bytes"},
        ValidationCase{"Ssid32BytesOfUtf8",
                       settingsWith("Open", "Disabled", "", utf8Bytes("\xc3\xa9") + QString(30, 'S')), false, {}},
        ValidationCase{"Ssid33BytesOfUtf8",
                       settingsWith("Open", "Disabled", "", utf8Bytes("\xc3\xa9") + QString(31, 'S')), false,
                       "Network Name (SSID) must be at most 32 bytes"},
        ValidationCase{"SsidEmptyOpen", settingsWith("Open", "Disabled", "", ""), false,
                       "Enter the Network Name (SSID)"},
        ValidationCase{"SsidEmptyWep", settingsWith("Open", "WEP", "ABCDE", ""), true, "Enter the Network Name (SSID)"},
        ValidationCase{"SsidEmptyPsk", settingsWith("WPA2-PSK", "AES", QString(64, 'a'), ""), true,
                       "Enter the Network Name (SSID)"},
        ValidationCase{"SsidC1Byte", settingsWith("Open", "Disabled", "", QString::fromLatin1("a\x85" "b")), false,
                       "Network Name (SSID) contains characters that cannot be written to the config file"},
        ValidationCase{"SsidC1InUtf8", settingsWith("Open", "Disabled", "", utf8Bytes("a\xc2\x9f" "b")), false,
                       "Network Name (SSID) contains characters that cannot be written to the config file"},
        ValidationCase{"SsidUtf8WithBytesAbove0x7f", settingsWith("Open", "Disabled", "", utf8Bytes("\xe2\x82\x80")),
                       false, {}},
        ValidationCase{"KeyC1Byte", settingsWith("Open", "Disabled", QString::fromLatin1("a\x9f" "b")), false,
                       "Network key contains characters that cannot be written to the config file"},
        ValidationCase{"SsidLineBreak", settingsWith("Open", "Disabled", "", "a\nb"), false,
                       "Network Name (SSID) contains characters that cannot be written to the config file"},
        ValidationCase{"SsidBeyond8Bit", settingsWith("Open", "Disabled", "", QString::fromUtf8("\xe2\x82\xac")),
                       false, "Network Name (SSID) contains characters that cannot be written to the config file"},
        ValidationCase{"KeyLineBreak", settingsWith("Open", "Disabled", "a\r\nb"), false,
                       "Network key contains characters that cannot be written to the config file"},
        ValidationCase{"Passphrase7", settingsWith("WPA2-PSK", "AES", "1234567"), true, Passphrase},
        ValidationCase{"Passphrase8", settingsWith("WPA2-PSK", "AES", "12345678"), true, {}},
        ValidationCase{"Passphrase63", settingsWith("WPA-PSK", "TKIP", QString(63, 'p')), true, {}},
        ValidationCase{"Passphrase65", settingsWith("WPA-PSK", "TKIP", QString(65, 'p')), true, Passphrase},
        ValidationCase{"Psk64Hex", settingsWith("WPA2-PSK", "AES", QString(32, 'A') + QString(32, 'f')), true, {}},
        ValidationCase{"Psk64NotHex", settingsWith("WPA2-PSK", "AES", QString(64, 'z')), true,
                       "A 64 character WPA key must be hex digits (0-9 A-F)"},
        ValidationCase{"PassphraseNotAscii", settingsWith("WPA2-PSK", "AES", QString::fromLatin1("pass\xe9word")), true,
                       "WPA PassPhrase may contain only printable ASCII characters"},
        ValidationCase{"PassphraseWithoutSsid", settingsWith("WPA2-PSK", "AES", "password", ""), true,
                       "Enter the Network Name (SSID) before the PassPhrase is converted"}),
    [](const ::testing::TestParamInfo<ValidationCase>& info) { return std::string(info.param.name); });

TEST(ConvertKeyForSave, AsksThenReplacesThePassphraseByItsPsk)
{
    ScriptedPrompt prompt;
    // The queued Ok is the reply to the conversion question.
    prompt.answers = {Prompt::Answer::Ok};
    NetworkSettings settings = settingsWith("WPA2-PSK", "AES", "password", "IEEE");
    // The returned key and both key fields all become the PSK, so what is saved and what the
    // fields hold agree.
    const auto key = ConvertKeyForSave(settings, prompt);
    ASSERT_TRUE(key);
    const QString psk = "f4283b8e6940bc1d97d04814799eeff98ed1b904ac01079fbff2591de6862e91";
    EXPECT_EQ(*key, psk);
    EXPECT_EQ(settings.key, psk);
    EXPECT_EQ(settings.confirmKey, psk);
    ASSERT_EQ(prompt.asked.size(), 1);
    // Only the start and end of the question are pinned; the text between may change without
    // breaking this test.
    EXPECT_TRUE(prompt.asked[0].startsWith(
        "TervoCfg will now automatically convert the PassPhrase to a 32 byte PSK value.\n\nPlease note"));
    EXPECT_TRUE(prompt.asked[0].endsWith("\n\nClick Cancel to return to editing without converting and saving."));
}

TEST(ConvertKeyForSave, CancelKeepsThePassphrase)
{
    ScriptedPrompt prompt;
    prompt.answers = {Prompt::Answer::Cancel};
    NetworkSettings settings = settingsWith("WPA-PSK", "TKIP", "password");
    // Cancel yields no key and leaves both fields as typed, so the operator can go on editing.
    EXPECT_FALSE(ConvertKeyForSave(settings, prompt));
    EXPECT_EQ(settings.key, "password");
    EXPECT_EQ(settings.confirmKey, "password");
}

TEST(ConvertKeyForSave, WithoutTheQuestionConvertsAtOnce)
{
    ScriptedPrompt prompt;
    NetworkSettings settings = settingsWith("WPA-PSK", "TKIP", "ThisIsAPassword", "ThisIsASSID");
    // The third argument false skips the question and converts straight away; the vector is the
    // second one from the table above.
    EXPECT_EQ(ConvertKeyForSave(settings, prompt, false),
              "0dc6e368c20ad8b091d39484626366da2481302443ee8419b473201c1b64a0b6");
    EXPECT_TRUE(prompt.asked.isEmpty());
}

TEST(ConvertKeyForSave, TakesSixtyFourCharactersAsAPskWithoutAsking)
{
    // Any 64-character key counts as a PSK for these four names, here even one that is not hex,
    // and is returned unchanged; the hex check is ValidateKey's.
    for (const char* authentication : {"WPA-PSK", "WPA2-PSK", "WPA", "WPA2"}) {
        ScriptedPrompt prompt;
        NetworkSettings settings = settingsWith(authentication, "AES", QString(64, 'x'));
        EXPECT_EQ(ConvertKeyForSave(settings, prompt), QString(64, 'x')) << authentication;
        EXPECT_TRUE(prompt.asked.isEmpty());
    }
}

TEST(ConvertKeyForSave, WritesFiveCharacterWepKeysAsHexButKeepsThemTyped)
{
    ScriptedPrompt prompt;
    NetworkSettings settings = settingsWith("Open", "WEP", "ABCDE");
    // Calling twice gives the same hex and leaves the fields as typed, so the conversion lives
    // only in the return value and can be repeated.
    EXPECT_EQ(ConvertKeyForSave(settings, prompt), "4142434445");
    EXPECT_EQ(ConvertKeyForSave(settings, prompt), "4142434445");
    EXPECT_EQ(settings.key, "ABCDE");
    EXPECT_EQ(settings.confirmKey, "ABCDE");
    EXPECT_TRUE(prompt.asked.isEmpty());
}

TEST(ConvertKeyForSave, WritesOtherKeysAsTheyAre)
{
    ScriptedPrompt prompt;
    // Ten hex digits, 13 characters and 26 characters already have a length WEP takes, so they are
    // written as given.
    for (const QString& key : {QString("0123456789"), QString("ABCDEFGHIJKLM"), QString(26, 'a')}) {
        NetworkSettings settings = settingsWith("Shared", "WEP", key);
        EXPECT_EQ(ConvertKeyForSave(settings, prompt), key);
    }
    NetworkSettings disabled = settingsWith("Open", "Disabled", "ABCDE");
    // With encryption Disabled, a 5-character key is not turned into hex.
    EXPECT_EQ(ConvertKeyForSave(disabled, prompt), "ABCDE");
    EXPECT_TRUE(prompt.asked.isEmpty());
}

}
