/*
 * Reads and writes the WSETTING.TXT text. SettingsFileBytes lays out the fixed text, and
 * WriteSettingsFile passes it to SettingsFileWriter and reports the outcome through Prompt.
 * ReadSettingsFile finds the role's file, or in the secondary role falls back to Settings.xml. It
 * splits the file into lines with readLines, takes each key's value with pick, and then uses
 * notUnderstood to check that the values would pass through the dialog's lists unchanged before
 * returning them. SettingsFileSsid reads only the name line and shows nothing.
 */
#include "wificfg/SettingsFile.h"

#include "platform/Prompt.h"
#include "platform/Text8.h"
#include "wificfg/DriveFiles.h"
#include "wificfg/FileApi.h"
#include "wificfg/NetworkChoices.h"
#include "wificfg/NetworkName.h"
#include "wificfg/SettingsFileWriter.h"
#include "wificfg/WifiText.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

// Far more than any settings file; anything bigger is not one.
constexpr qint64 MaxSettingsFileBytes = 64 * 1024;
// Counted in bytes as Text8::encode gives them, not in characters: eleven characters of three
// bytes each (33 bytes) are refused.
constexpr qsizetype MaxSsidBytes = 32;

// Each key carries its trailing ": ", so a line's value starts right after it; quoted() strips
// that ending again to name the setting in messages.
const QString SsidKey = QStringLiteral("Network Name (SSID): ");
const QString KeyKey = QStringLiteral("Network Key (WEP/WPA Key): ");
const QString AuthenticationKey = QStringLiteral("Network Authentication Type: ");
const QString EncryptionKey = QStringLiteral("Data Encryption Type: ");
const QString ConnectionKey = QStringLiteral("Connection Type: ");
const QString KeyIndexKey = QStringLiteral("Key Index: ");

// Maps the dialog's WPA names to the file's spelling; any other text is written as it is.
// notUnderstood maps these back, ignoring case.
QString fileAuthentication(const QString& authentication)
{
    using namespace WifiText;
    if (authentication == text(AuthWpaPsk))
        return text(FileAuthWpaPsk);
    if (authentication == text(AuthWpa2Psk))
        return text(FileAuthWpa2Psk);
    return authentication;
}

void warn(Prompt& prompt, const QString& message)
{
    prompt.show(message, Prompt::Icon::Warning);
}

// CannotOpen sends the secondary role on to Settings.xml; NotSettings does not, because a file was
// found but is not a settings file, so the read ends with NotASettingsFile.
enum class ReadOutcome { Read, CannotOpen, NotSettings };

struct FileLines {
    QStringList lines;
    bool crOnly = false; // line ends of CR alone, which the module would not take apart
};

// The lines of a text file; a file with NUL bytes or of unlikely size is not
// a settings file. Links are not followed.
ReadOutcome readLines(const QString& path, FileLines& read)
{
    // An empty path means no file was found. The link test comes first because isFile follows
    // links.
    if (path.isEmpty() || QFileInfo(path).isSymLink() || !QFileInfo(path).isFile())
        return ReadOutcome::CannotOpen;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return ReadOutcome::CannotOpen;
    // Reading one byte past the limit separates a file of exactly 64 KiB, which is accepted, from
    // a larger one, which comes back with 65537 bytes.
    const QByteArray bytes = file.read(MaxSettingsFileBytes + 1);
    if (file.error() != QFileDevice::NoError)
        return ReadOutcome::CannotOpen;
    if (bytes.size() > MaxSettingsFileBytes || bytes.contains('\0'))
        return ReadOutcome::NotSettings;
    // Any CR not followed by LF sets crOnly, including a CR at the very end: "a\rb" sets it,
    // "a\r\nb" does not.
    for (qsizetype at = bytes.indexOf('\r'); at >= 0; at = bytes.indexOf('\r', at + 1)) {
        if (at + 1 >= bytes.size() || bytes[at + 1] != '\n')
            read.crOnly = true;
    }
    // Splitting on LF and then dropping one trailing CR gives the same lines for CR LF and LF
    // files; a final newline leaves an empty last line, which matches no key.
    read.lines = Text8::decode(bytes).split(QLatin1Char('\n'));
    for (QString& line : read.lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
    return ReadOutcome::Read;
}

using LineValue = std::optional<QString> (*)(const QString&, const QString&);

// Applies every line's value for key to target; true when any line had it.
bool pick(const QStringList& lines, const QString& key, QString& target, LineValue value = SettingsLineValue)
{
    // Each matching line overwrites target, so the last one wins: with two SSID lines, the
    // second's value is kept.
    bool found = false;
    for (const QString& line : lines) {
        if (const auto picked = value(line, key)) {
            target = *picked;
            found = true;
        }
    }
    return found;
}

bool hasControlCharacters(const QString& text)
{
    for (const QChar c : text) {
        // C0 controls including tab, DEL, and the C1 range up to 0x9f.
        if (c.unicode() < 0x20 || (c.unicode() >= 0x7f && c.unicode() <= 0x9f))
            return true;
    }
    return false;
}

// The row whose text equals text, letter case ignored; -1 when none does.
int rowOf(const QList<NetworkChoices::Entry>& entries, const QString& text)
{
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (entries[i].text.compare(text, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

QString quoted(const QString& name, const QString& value)
{
    // The key's trailing ": " is trimmed and the colon chopped: "Key Index: " becomes "Key Index".
    return WifiText::format(WifiText::NotUnderstoodValue, {name.trimmed().chopped(1), value});
}

// What in the values the dialog could not take in as they are.
QStringList notUnderstood(const SettingsFileValues& values, bool crOnly)
{
    using namespace WifiText;
    // Lines run together: whatever else is wrong follows from that.
    if (crOnly)
        return {text(CrOnlyLineEnds)};
    QStringList problems;
    // Too long is reported before control characters, so a name gets at most one of the two
    // reasons.
    if (Text8::encode(values.ssid).size() > MaxSsidBytes)
        problems << quoted(SsidKey, NetworkName::shown(values.ssid)) + QStringLiteral(", more than 32 bytes");
    else if (!NetworkName::isWritable(values.ssid))
        problems << quoted(SsidKey, NetworkName::shown(values.ssid)) + QStringLiteral(", control characters");
    if (hasControlCharacters(values.key))
        problems << quoted(KeyKey, values.key) + QStringLiteral(", control characters");
    // Anything other than ESS (in any case) counts as ad hoc, but only IBSS is accepted: "ibss"
    // passes, while "Infra" is reported and is still checked against the ad hoc lists.
    const bool adHoc = values.connectionType.compare(QLatin1String("ESS"), Qt::CaseInsensitive) != 0;
    if (adHoc && values.connectionType.compare(QLatin1String("IBSS"), Qt::CaseInsensitive) != 0)
        problems << quoted(ConnectionKey, values.connectionType);
    // Exactly one digit from 1 to 4: "01" or " 1" is reported.
    static const QRegularExpression index(QStringLiteral("^[1-4]$"));
    if (!index.match(values.keyIndex).hasMatch())
        problems << quoted(KeyIndexKey, values.keyIndex) + QStringLiteral(", not 1 to 4");

    // The lists as the dialog would build them for this file.
    NetworkChoices choices;
    // The authentication list depends on the connection type, so it is set before any lookup.
    choices.setAdHoc(adHoc);
    QString authentication = values.authentication;
    // The file's spellings are mapped back to the dialog's names, ignoring case, before they are
    // looked up.
    if (authentication.compare(text(FileAuthWpaPsk), Qt::CaseInsensitive) == 0)
        authentication = text(AuthWpaPsk);
    else if (authentication.compare(text(FileAuthWpa2Psk), Qt::CaseInsensitive) == 0)
        authentication = text(AuthWpa2Psk);
    if (!authentication.isEmpty()) {
        const int row = rowOf(choices.authEntries(), authentication);
        if (row < 0) {
            problems << quoted(AuthenticationKey, values.authentication)
                    + (adHoc ? QStringLiteral(" on an ad hoc network") : QString());
            // Without a selected authentication the encryption list would be the wrong one, so
            // encryption is not checked after this problem.
            return problems;
        }
        choices.selectAuthentication(row);
    }
    // An empty authentication or encryption skips its check; encryption is looked up in the list
    // built for the selected authentication.
    if (!values.encryption.isEmpty() && rowOf(choices.encEntries(), values.encryption) < 0)
        problems << quoted(EncryptionKey, values.encryption)
                + QStringLiteral(" with %1").arg(choices.authenticationText().isEmpty()
                                                      ? QStringLiteral("no authentication")
                                                      : choices.authenticationText());
    return problems;
}

}

// An exact, case-sensitive prefix; the rest of the line is kept as is, trailing spaces included.
std::optional<QString> SettingsLineValue(const QString& line, const QString& key)
{
    if (!line.startsWith(key))
        return std::nullopt;
    return line.mid(key.size());
}

// Leading spaces and tabs are skipped, and quotes are removed only when both ends have one: "
// WirelessSSID=\"home\"" gives home, while a lone quote stays as it is.
std::optional<QString> SettingsXmlValue(const QString& line, const QString& key)
{
    qsizetype start = 0;
    while (start < line.size() && (line[start] == QLatin1Char(' ') || line[start] == QLatin1Char('\t')))
        ++start;
    if (!QStringView(line).mid(start).startsWith(key))
        return std::nullopt;
    QString rest = line.mid(start + key.size());
    if (rest.size() >= 2 && rest.startsWith(QLatin1Char('"')) && rest.endsWith(QLatin1Char('"')))
        rest = rest.mid(1, rest.size() - 2);
    return rest;
}

// The key is passed apart from settings, so the file may hold a different key from the one in the
// settings; connection type is IBSS for ad hoc and ESS otherwise.
QByteArray SettingsFileBytes(const NetworkSettings& settings, const QString& key)
{
    const QString text = QStringLiteral("Wireless Network Settings\n"
                                        "\n"
                                        "Print this document and store it in a safe place for future reference.  "
                                        "You may need these settings to add additional computers and devices to "
                                        "your network.\n"
                                        "\n"
                                        "\n"
                                        "Wireless Settings\n"
                                        "\n")
        + SsidKey + settings.ssid + QLatin1Char('\n') + KeyKey + key + QLatin1Char('\n')
        + QStringLiteral("Key Provided Automatically (802.1x): 0\n") + AuthenticationKey
        + fileAuthentication(settings.authentication) + QLatin1Char('\n') + EncryptionKey + settings.encryption
        + QLatin1Char('\n') + ConnectionKey + (settings.adHoc ? QStringLiteral("IBSS") : QStringLiteral("ESS"))
        + QLatin1Char('\n') + KeyIndexKey + QString::number(settings.keyIndex)
        + QStringLiteral("\n"
                         "\n"
                         "To enable File and Printer Sharing on this computer, run the Network Setup Wizard.\n"
                         "\n"
                         "To set up your Internet connection, follow the instructions from your Internet "
                         "Service Provider (ISP).\n");
    return Text8::encodeForFile(text);
}

bool WriteSettingsFile(const QString& root, SettingsRole role, const NetworkSettings& settings,
                       const QString& key, Prompt& prompt)
{
    // Uses the process-wide POSIX FileApi.
    return WriteSettingsFile(root, role, settings, key, prompt, FileApi::system());
}

bool WriteSettingsFile(const QString& root, SettingsRole role, const NetworkSettings& settings,
                       const QString& key, Prompt& prompt, FileApi& files)
{
    SettingsFileWriter writer(files);
    // The writer's own failure text is shown as a warning; on success the message names root.
    if (!writer.write(root, role, SettingsFileBytes(settings, key))) {
        warn(prompt, writer.failure());
        return false;
    }
    prompt.show(WifiText::format(WifiText::ConfigWritten, {root}), Prompt::Icon::Information);
    return true;
}

std::optional<SettingsFileValues> ReadSettingsFile(const QString& root, SettingsRole role,
                                                   const SettingsFileValues& current, Prompt& prompt)
{
    using namespace WifiText;
    // The expected path, not found, is named in the message, since found may be empty.
    const QString settingsPath = DriveFiles::settingsFilePath(root, role);
    QString found = DriveFiles::findSettingsFile(root, role);
    FileLines file;
    ReadOutcome outcome = readLines(found, file);
    bool fromXml = false;
    // Only CannotOpen falls back; the primary role has no second file.
    if (outcome == ReadOutcome::CannotOpen) {
        if (role == SettingsRole::Primary) {
            warn(prompt, format(UnableToOpen, {settingsPath}));
            return std::nullopt;
        }
        const QString xmlPath = DriveFiles::settingsXmlPath(root);
        found = DriveFiles::findSettingsXml(root);
        outcome = readLines(found, file);
        if (outcome == ReadOutcome::CannotOpen) {
            warn(prompt, format(UnableToOpenEither, {settingsPath, xmlPath}));
            return std::nullopt;
        }
        fromXml = true;
    }

    // Values the file does not name keep those in current, except connection type and key index:
    // these start as ESS and 1, so a file without those lines gives them regardless of current.
    SettingsFileValues values = current;
    values.connectionType = QStringLiteral("ESS");
    values.keyIndex = QStringLiteral("1");
    bool any = false;
    if (outcome == ReadOutcome::Read) {
        // Settings.xml supplies only the name and password; authentication and encryption are
        // fixed to WPA2-PSK and AES, and connection type and key index stay ESS and 1.
        if (fromXml) {
            any |= pick(file.lines, QStringLiteral("WirelessSSID="), values.ssid, SettingsXmlValue);
            any |= pick(file.lines, QStringLiteral("WirelessPassword="), values.key, SettingsXmlValue);
            values.authentication = text(AuthWpa2Psk);
            values.encryption = text(EncAes);
        } else {
            any |= pick(file.lines, SsidKey, values.ssid);
            any |= pick(file.lines, KeyKey, values.key);
            any |= pick(file.lines, AuthenticationKey, values.authentication);
            any |= pick(file.lines, EncryptionKey, values.encryption);
            any |= pick(file.lines, ConnectionKey, values.connectionType);
            any |= pick(file.lines, KeyIndexKey, values.keyIndex);
        }
    }
    // A file that names none of the settings is not taken as a successful
    // load: the dialog keeps what it had.
    if (!any && !file.crOnly) {
        warn(prompt, format(NotASettingsFile, {found}));
        return std::nullopt;
    }
    // With crOnly set, notUnderstood returns only the line-end message, so a CR-only file ends
    // here with that reason even when no key matched.
    const QStringList problems = notUnderstood(values, file.crOnly);
    if (!problems.isEmpty()) {
        warn(prompt, format(NotUnderstood, {found, problems.join(QLatin1Char('\n'))}));
        return std::nullopt;
    }
    return values;
}

// Reads no Settings.xml and checks nothing; a missing file, a file that is not a settings file or
// a missing name line gives nothing, and with several name lines the last wins.
std::optional<QString> SettingsFileSsid(const QString& root, SettingsRole role)
{
    FileLines file;
    if (readLines(DriveFiles::findSettingsFile(root, role), file) != ReadOutcome::Read)
        return std::nullopt;
    QString ssid;
    if (!pick(file.lines, SsidKey, ssid))
        return std::nullopt;
    return ssid;
}
