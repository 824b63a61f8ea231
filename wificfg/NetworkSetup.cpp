/*
 * Runs the Network Setup dialog's logic without widgets. takeValues checks the typed values.
 * saveFlow converts the key, picks a drive and writes the file. loadFlow picks a drive, and
 * readDrive copies that drive's settings into the values and choices. Callbacks set by the owner
 * choose among several drives, check a target and report the end of a drive search. m_psk and
 * m_pskSsid hold the last PSK that was derived or loaded, so a key kept under a changed network
 * name can be refused.
 */
#include "wificfg/NetworkSetup.h"

#include "platform/Prompt.h"
#include "wificfg/DriveFiles.h"
#include "wificfg/KeyConversion.h"
#include "wificfg/NetworkName.h"
#include "wificfg/SettingsDrives.h"
#include "wificfg/SettingsFile.h"
#include "wificfg/WifiText.h"

#include <QFile>

namespace {

// The key index text as the module's tools read numbers: leading blanks, an
// optional sign, then digits up to the first other character.
int leadingInteger(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+')))
        negative = text[i++] == QLatin1Char('-');
    qint64 value = 0;
    for (; i < text.size() && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'); ++i) {
        value = value * 10 + text[i].digitValue();
        // Stopping once the value passes 1000000 keeps it well inside int. For example, "  +3x"
        // gives 3, "-2" gives -2 and "" gives 0.
        if (value > 1000000)
            break;
    }
    return int(negative ? -value : value);
}

}

NetworkSetup::NetworkSetup(SettingsRole role, const DriveLister& drives, Prompt& prompt)
    : m_role(role), m_drives(drives), m_prompt(prompt)
{
}

bool NetworkSetup::takeValues()
{
    m_values.authentication = m_choices.authenticationText();
    m_values.encryption = m_choices.encryptionText();
    m_values.adHoc = m_choices.adHoc();
    if (!ValidateKey(m_values, m_choices.keyBoxesEnabled(), m_prompt))
        return false;
    // The key boxes still hold the PSK made for m_pskSsid, but the name has changed. For example,
    // a PSK loaded for "Lab" is kept while the SSID is retyped to "Hall": that key does not fit
    // the new name.
    if (m_choices.keyBoxesEnabled() && IsPskAuthentication(m_values.authentication) && !m_psk.isEmpty()
        && m_values.key == m_psk && m_values.ssid != m_pskSsid) {
        m_prompt.show(WifiText::format(WifiText::PskForOtherSsid, {NetworkName::shown(m_pskSsid)}),
                      Prompt::Icon::Warning);
        return false;
    }
    return true;
}

bool NetworkSetup::saveFlow()
{
    const QString typed = m_values.key;
    const std::optional<QString> key = ConvertKeyForSave(m_values, m_prompt);
    if (!key) {
        // The search window is closed on every way out, including a conversion cancelled before
        // any search.
        searchEnded();
        return false;
    }
    // A changed key means a passphrase became its PSK, which is remembered together with the SSID
    // it was derived from.
    if (m_values.key != typed)
        rememberPsk();
    const QStringList drives = FindSettingsDrives(m_drives, m_role, false);
    searchEnded();
    if (drives.isEmpty()) {
        m_prompt.show(WifiText::text(WifiText::NoDrivesToSave), Prompt::Icon::Warning);
        return false;
    }
    const std::optional<QString> drive = chooseDrive(drives);
    if (!drive)
        return false;
    // The check runs on the drive the operator chose, and a refusal ends the save with its reason.
    if (m_targetCheck) {
        const QString refused = m_targetCheck(*drive);
        if (!refused.isEmpty()) {
            m_prompt.show(refused, Prompt::Icon::Warning);
            return false;
        }
    }
    if (!mayReplace(*drive, SettingsFileBytes(m_values, *key)))
        return false;
    return WriteSettingsFile(*drive, m_role, m_values, *key, m_prompt);
}

std::optional<QByteArray> NetworkSetup::fileForEveryDrive()
{
    const QString typed = m_values.key;
    const std::optional<QString> key = ConvertKeyForSave(m_values, m_prompt);
    if (!key)
        return std::nullopt;
    if (m_values.key != typed)
        rememberPsk();
    return SettingsFileBytes(m_values, *key);
}

bool NetworkSetup::mayReplace(const QString& root, const QByteArray& bytes)
{
    const QString existing = DriveFiles::findSettingsFile(root, m_role);
    if (existing.isEmpty())
        return true;
    QFile file(existing);
    // Reading one byte more than the new file means a longer old file cannot match. Only identical
    // contents skip the question, and a file that cannot be opened leads to the question.
    if (file.open(QIODevice::ReadOnly) && file.read(bytes.size() + 1) == bytes)
        return true;
    // An old file with no readable SSID shows as an empty name in the question.
    const QString oldName = NetworkName::shown(SettingsFileSsid(root, m_role).value_or(QString()));
    const QString question =
        WifiText::format(WifiText::ReplaceQuestion, {root, oldName, NetworkName::shown(m_values.ssid)});
    return m_prompt.ask(question, Prompt::Buttons::YesNo, Prompt::Icon::Question) == Prompt::Answer::Yes;
}

bool NetworkSetup::loadFlow()
{
    const QStringList drives = FindSettingsDrives(m_drives, m_role, true);
    searchEnded();
    if (drives.isEmpty()) {
        m_prompt.show(WifiText::text(WifiText::NoDrivesToLoad), Prompt::Icon::Warning);
        return false;
    }
    const std::optional<QString> drive = chooseDrive(drives);
    return drive && readDrive(*drive);
}

bool NetworkSetup::readDrive(const QString& root)
{
    using namespace WifiText;
    SettingsFileValues current;
    current.ssid = m_values.ssid;
    current.key = m_values.key;
    current.authentication = m_choices.authenticationText();
    current.encryption = m_choices.encryptionText();
    const std::optional<SettingsFileValues> read = ReadSettingsFile(root, m_role, current, m_prompt);
    if (!read)
        return false;

    m_values.ssid = read->ssid;
    m_values.key = read->key;
    m_values.confirmKey = read->key;
    const int index = leadingInteger(read->keyIndex);
    // An index that is unreadable or outside 1–4 falls back to 1: "7" reads as 7 and "x" as 0.
    m_values.keyIndex = index < 1 || index > 4 ? 1 : index;
    m_choices.setAdHoc(read->connectionType.compare(QLatin1String("ESS"), Qt::CaseInsensitive) != 0);

    // The file's spellings of the two PSK methods are mapped to the list texts before they are
    // selected.
    QString authentication = read->authentication;
    if (authentication == text(FileAuthWpaPsk))
        authentication = text(AuthWpaPsk);
    else if (authentication == text(FileAuthWpa2Psk))
        authentication = text(AuthWpa2Psk);
    m_choices.selectAuthenticationText(authentication);
    m_choices.selectEncryptionText(read->encryption);

    // The values are read back from the choices after selecting, so they hold what the lists show.
    m_values.authentication = m_choices.authenticationText();
    m_values.encryption = m_choices.encryptionText();
    m_values.adHoc = m_choices.adHoc();
    // Under PSK, a 64-character key is taken as a PSK and remembered with the name just loaded.
    if (IsPskAuthentication(m_values.authentication) && m_values.key.size() == 64)
        rememberPsk();
    return true;
}

void NetworkSetup::rememberPsk()
{
    m_psk = m_values.key;
    m_pskSsid = m_values.ssid;
}

std::optional<QString> NetworkSetup::chooseDrive(const QStringList& drives)
{
    if (drives.size() == 1)
        return drives.first();
    // Several drives with no chooser give nothing, just as a cancel does.
    return m_chooser ? m_chooser(drives) : std::nullopt;
}

void NetworkSetup::searchEnded()
{
    if (m_searchEnded)
        m_searchEnded();
}
