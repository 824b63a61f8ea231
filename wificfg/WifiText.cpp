/*
 * Keeps the program's texts in one table keyed by the ids declared in the header, and fills
 * numbered placeholders in them. text looks an id up, and format expands %1 to %9 from a list in a
 * single scan. The table is built on first use and then shared for the rest of the run.
 */
#include "wificfg/WifiText.h"

#include <QHash>

namespace WifiText {
namespace {

const QHash<int, QString>& table()
{
    // A function-local static, so the table is built once, on the first call, with the
    // initialisation safe across threads under C++11. Some authentication names appear twice:
    // hyphenated under the Auth ids and unhyphenated under the FileAuth ids.
    static const QHash<int, QString> texts{
        {AuthOpen, QStringLiteral("Open")},
        {AuthShared, QStringLiteral("Shared")},
        {AuthWpaPsk, QStringLiteral("WPA-PSK")},
        {AuthWpa2Psk, QStringLiteral("WPA2-PSK")},
        {AuthWpa, QStringLiteral("WPA")},
        {AuthWpa2, QStringLiteral("WPA2")},
        {EncDisabled, QStringLiteral("Disabled")},
        {EncWep, QStringLiteral("WEP")},
        {EncAes, QStringLiteral("AES")},
        {EncTkip, QStringLiteral("TKIP")},
        {FileAuthWpaPsk, QStringLiteral("WPAPSK")},
        {FileAuthWpa2Psk, QStringLiteral("WPA2PSK")},

        {Title, QStringLiteral("Tervana Network Setup")},
        {RolePrimary, QStringLiteral("Primary")},
        {RoleSecondary, QStringLiteral("Secondary")},
        {SsidLabel, QStringLiteral("&Network Name (SSID)")},
        {KeyGroup, QStringLiteral("Wireless network key")},
        {KeyRequiredLabel, QStringLiteral("This network requires a key for the following")},
        {AuthLabel, QStringLiteral("Network &Authentication:")},
        {EncLabel, QStringLiteral("Data &Encryption:")},
        {KeyLabel, QStringLiteral("Network &key:")},
        {ConfirmKeyLabel, QStringLiteral("Confirm network key:")},
        {KeyIndexLabel, QStringLiteral("Key &index (advanced)")},
        {AdHocCheck, QStringLiteral("This is a &computer-to-computer [ad hoc] network; wirelss access points are not used")},
        {LoadButton, QStringLiteral("&Load")},
        {SaveButton, QStringLiteral("&Save")},
        {ExitButton, QStringLiteral("E&xit")},
        {AboutMenu, QStringLiteral("&About TervoCfg...")},
        {AboutText, QStringLiteral("TervoCfg Version 1.0")},
        {SearchingTitle, QStringLiteral("Searching Drives for Config Files...")},
        {SearchingText, QStringLiteral("This should only take a moment.")},
        {SelectTitle, QStringLiteral("Select Wireless Config")},
        {SelectLabel, QStringLiteral("Select drive for config file")},

        {KeysDoNotMatch, QStringLiteral("Network Keys do not match")},
        {WepNonHex, QStringLiteral("WEP key contains non-hex characters (0-9 A-F)")},
        {WepLength, QStringLiteral("WEP Key must be 10 or 26 Hex characters (or 5 or 13 Ascii characters)")},
        {IntegerRange, QStringLiteral("Please enter an integer between %1 and %2.")},
        {ConvertQuestion,
         QStringLiteral("TervoCfg will now automatically convert the PassPhrase to a 32 byte PSK value.\n\n"
                        "Please note that this is a one-way operation and for security reasons, you can not "
                        "recover the PassPhrase from the config file.\n\n"
                        "Click Cancel to return to editing without converting and saving.")},
        {ConfigWritten, QStringLiteral("Configuration written to %1")},
        {UnableToOpenSettingsFile, QStringLiteral("Unable to open %1/WSETTING.TXT")},
        {UnableToOpen, QStringLiteral("Unable to open %1")},
        {UnableToOpenEither, QStringLiteral("Unable to open %1 or %2")},
        {NoDrivesToSave, QStringLiteral("No Flash Drives detected to save config to")},
        {NoDrivesToLoad, QStringLiteral("No Flash Drives detected to load config from")},

        {SsidTooLong, QStringLiteral("Network Name (SSID) must be at most 32 bytes")},
        {SsidUnwritable, QStringLiteral("Network Name (SSID) contains characters that cannot be written to the config file")},
        {KeyUnwritable, QStringLiteral("Network key contains characters that cannot be written to the config file")},
        {PassphraseLength, QStringLiteral("WPA PassPhrase must be 8 to 63 characters (or a 64 character PSK)")},
        {PassphraseCharacters, QStringLiteral("WPA PassPhrase may contain only printable ASCII characters")},
        {SsidNeededForPassphrase, QStringLiteral("Enter the Network Name (SSID) before the PassPhrase is converted")},
        {ChooseAuthAndEncryption, QStringLiteral("Choose the Network Authentication and Data Encryption")},
        {UnableToWriteSettingsFile, QStringLiteral("Unable to write %1/WSETTING.TXT")},
        {NotASettingsFile, QStringLiteral("%1 is not a wireless config file")},
        {PskNotHex, QStringLiteral("A 64 character WPA key must be hex digits (0-9 A-F)")},
        {PskForOtherSsid,
         QStringLiteral("The network key was converted for the Network Name (SSID) \"%1\". "
                        "Type the PassPhrase again for the new name.")},
        {SsidMissing, QStringLiteral("Enter the Network Name (SSID)")},
        {ReplaceQuestion, QStringLiteral("%1 already holds the settings for the network \"%2\".\n\n"
                                         "Replace them with the settings for the network \"%3\"?")},
        {NotARemovableDrive, QStringLiteral("%1 is not a removable drive: TervoCfg writes only to USB flash drives "
                                            "(start it with --any-folder to write to a plain folder)")},
        {FolderOnDrive, QStringLiteral("%1 is a folder on the drive %2, not the drive itself: the modules look for "
                                       "their settings at the top of the drive (start TervoCfg with --any-folder "
                                       "to write there anyway)")},
        {LinkRefused, QStringLiteral("%1 is a link: TervoCfg writes nothing through a link, so nothing outside "
                                     "the drive is changed")},
        {WithCause, QStringLiteral("%1: %2")},
        {CauseReadOnly, QStringLiteral("the drive is read-only")},
        {CauseFull, QStringLiteral("the drive is full")},
        {CauseGone, QStringLiteral("the drive is gone or failing")},
        {CauseNoAccess, QStringLiteral("permission denied")},
        {NotUnderstood, QStringLiteral("%1 holds settings that TervoCfg does not understand, so nothing was "
                                       "loaded:\n%2")},
        {NotUnderstoodValue, QStringLiteral("%1 \"%2\"")},
        {CrOnlyLineEnds, QStringLiteral("lines that end in CR alone")},
        {KeyFileUnreadable, QStringLiteral("Unable to read the key from %1")},
        {KeyFileLines, QStringLiteral("%1 holds more than one line; the key file must hold the key alone")},

        {WatchButton, QStringLiteral("&Write every inserted stick...")},
        {WatchTitle, QStringLiteral("Write every inserted stick")},
        {WatchWaiting, QStringLiteral("Insert the flash drives one after another. Each one is written, checked "
                                      "and ejected.")},
        {WatchStop, QStringLiteral("&Stop")},
        {WatchOk, QStringLiteral("%1 %2: OK")},
        {WatchFailed, QStringLiteral("%1 %2: FAILED, %3")},
        {WatchNotEjected, QStringLiteral("%1 %2: written and checked, but not ejected: %3")},
        {WatchVerifyFailed, QStringLiteral("the file read back differs from the one written; the drive was not "
                                           "ejected")},
        {WatchCount, QStringLiteral("%1 sticks written")},
        {WatchAlreadyThere, QStringLiteral("%1 %2: already inserted, left as it is")},
        {WatchNoLabel, QStringLiteral("(no label)")},
        {WatchNoSerial, QStringLiteral("(no serial)")},
    };
    // Returned by reference, so every caller reads the one shared table without copying it.
    return texts;
}

}

QString text(int id)
{
    // An id that is missing from the table gives an empty string, not an error.
    return table().value(id);
}

QString format(int id, const QStringList& values)
{
    // One pass, so a value that itself holds "%2" stays as it is.
    const QString pattern = text(id);
    // Only one digit is read, so "%10" is %1 followed by "0". For example, WatchOk "%1 %2: OK"
    // with {"KEY", "0123"} gives "KEY 0123: OK". A value "%2" put in for %1 is not expanded again,
    // which chained QString::arg calls would do.
    QString out;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        // A '%' at the end of the pattern, or before a character that is not a digit, is copied as
        // it is. isDigit also accepts decimal digits from other scripts, and their digitValue is
        // used the same way.
        if (c == QLatin1Char('%') && i + 1 < pattern.size() && pattern[i + 1].isDigit()) {
            const int number = pattern[i + 1].digitValue();
            // %0, or a number beyond the values given, is copied unchanged, so a missing value
            // shows up in the text.
            if (number >= 1 && number <= values.size()) {
                out += values[number - 1];
                // Skips the digit just used.
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

}
