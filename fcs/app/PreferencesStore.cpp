/*
 * Moves the "Preferences" section between a SettingsStore and a Preferences value. load reads each
 * key over the struct's defaults, can copy the values exactly as stored into a baseline, then
 * migrates and clamps the periods and sets this program's version. save writes every value, or,
 * given that baseline, only those this run changed, filling in keys the file lacks as defaults.
 * The dotted address helpers turn "SS IPAddr" text into a host-order number and back, with
 * 0xFFFFFFFF meaning no address.
 */
#include "fcs/app/PreferencesStore.h"

#include "fcs/app/FieldPassword.h"
#include "platform/SettingsStore.h"

#include <QStringList>
#include <algorithm>

namespace PreferencesStore {

namespace {
// Built once from kSection so every read and write names the same section.
const QString kSec = QString::fromLatin1(kSection);
}

quint32 parseDottedAddress(const QString& text)
{
    // Four decimal parts of 0..255, as the classic dotted parser accepts them.
    const QStringList parts = text.trimmed().split(QLatin1Char('.'));
    // Fewer or more than four dot-separated parts cannot be an address, so the text counts as
    // unset.
    if (parts.size() != 4)
        return 0xFFFFFFFFu;
    quint32 address = 0;
    for (const QString& part : parts) {
        bool ok = false;
        const uint value = part.toUInt(&ok, 10);
        // A part over 255, an empty part between two dots or a non-digit part rejects the whole
        // text rather than giving a partial address.
        if (!ok || part.isEmpty() || value > 255)
            return 0xFFFFFFFFu;
        address = (address << 8) | value;
    }
    return address;
}

QString formatDottedAddress(quint32 address)
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg((address >> 24) & 0xff)
        .arg((address >> 16) & 0xff)
        .arg((address >> 8) & 0xff)
        .arg(address & 0xff);
}

namespace {
// Writes each value; with a baseline, only what this run changed, and the
// values the file lacks filled in without covering another program's.
void write(SettingsStore& store, const Preferences& p, const Preferences* asStored)
{
    // Without a baseline every key is written. With one, a changed value is written, and an
    // unchanged one goes through writeDefault only when the key is missing, so a value another
    // program put in the file meanwhile is left as it is.
    auto put = [&](const char* name, const QString& value, bool changed) {
        const QString key = QString::fromLatin1(name);
        if (!asStored || changed)
            store.writeString(kSec, key, value);
        else if (!store.contains(kSec, key))
            store.writeDefault(kSec, key, value);
    };
    // The field's type is deduced, so the same lambda serves the int fields and the quint16 ports;
    // a value counts as changed only against a baseline.
    auto writeInt = [&](const char* key, auto Preferences::*field) {
        put(key, QString::number(p.*field), asStored && p.*field != asStored->*field);
    };
    auto writeText = [&](const char* key, QString Preferences::*field) {
        put(key, p.*field, asStored && p.*field != asStored->*field);
    };

    // The calls run in the section's order, which both save overloads keep.
    writeInt("Version Major", &Preferences::programVersionMajor);
    writeInt("Version Minor", &Preferences::programVersionMinor);
    writeInt("Error color", &Preferences::errorColor);
    writeInt("OK Color", &Preferences::okColor);
    writeInt("Caution Color", &Preferences::cautionColor);
    writeInt("Red Team Color", &Preferences::redTeamColor);
    writeInt("Blue Team Color", &Preferences::blueTeamColor);
    writeInt("Autonomous Time Limit", &Preferences::autonomousTimeLimit);
    writeInt("Teleop Time Limit", &Preferences::teleopTimeLimit);
    writeInt("Warn End of Match Limit", &Preferences::warnEndOfMatchLimit);
    writeInt("Joystick Frequency", &Preferences::joystickFrequency);
    writeInt("Joystick Reply Required", &Preferences::joystickReplyRequired);
    writeInt("Debug Fake Messaging", &Preferences::fakeModuleMode);
    writeText("Password", &Preferences::password);
    writeText("Scoring Password", &Preferences::scoringPassword);
    writeText("Username", &Preferences::username);
    writeInt("SS Integration", &Preferences::ssIntegration);
    writeInt("SS Division", &Preferences::ssDivision);
    writeInt("SS Key 1", &Preferences::ssKey1);
    writeInt("SS Key 2", &Preferences::ssKey2);
    // The "no address" value goes back as the empty default, not as a broadcast address.
    put("SS IPAddr", p.ssAddress == 0xFFFFFFFFu ? QString() : formatDottedAddress(p.ssAddress),
        asStored && p.ssAddress != asStored->ssAddress);
    writeInt("SS FtpPort", &Preferences::ssFtpPort);
    writeInt("SS MsgPort", &Preferences::ssMsgPort);
    writeInt("Tervana Major", &Preferences::minModuleMajor);
    writeInt("Tervana Minor", &Preferences::minModuleMinor);
    writeInt("Upload Telemetry", &Preferences::uploadTelemetry);
    // Pushes everything written above to the backing store in one go.
    store.sync();
}
}

Preferences load(const SettingsStore& store, int programMajor, int programMinor,
                 const std::function<QString()>& newPassword, Preferences* asStored)
{
    Preferences p;
    auto readInt = [&](const char* key, int def) {
        return store.readInt(kSec, QString::fromLatin1(key), def);
    };
    auto readText = [&](const char* key, const QString& def) {
        return store.readString(kSec, QString::fromLatin1(key), def);
    };

    p.errorColor = readInt("Error color", p.errorColor);
    p.okColor = readInt("OK Color", p.okColor);
    p.cautionColor = readInt("Caution Color", p.cautionColor);
    p.redTeamColor = readInt("Red Team Color", p.redTeamColor);
    p.blueTeamColor = readInt("Blue Team Color", p.blueTeamColor);
    p.autonomousTimeLimit = readInt("Autonomous Time Limit", p.autonomousTimeLimit);
    p.warnEndOfMatchLimit = readInt("Warn End of Match Limit", p.warnEndOfMatchLimit);
    p.teleopTimeLimit = readInt("Teleop Time Limit", p.teleopTimeLimit);
    p.joystickFrequency = readInt("Joystick Frequency", p.joystickFrequency);
    p.joystickReplyRequired = readInt("Joystick Reply Required", p.joystickReplyRequired);
    // Made only when missing: it is saved at exit and stays the field's password.
    p.password = store.contains(kSec, QStringLiteral("Password"))
                     ? readText("Password", QString())
                     : (newPassword ? newPassword() : FieldPassword::Generate());
    p.scoringPassword = readText("Scoring Password", QString());
    p.username = readText("Username", p.username);
    p.ssIntegration = readInt("SS Integration", p.ssIntegration);
    p.ssDivision = readInt("SS Division", p.ssDivision);
    p.ssKey1 = readInt("SS Key 1", p.ssKey1);
    p.ssKey2 = readInt("SS Key 2", p.ssKey2);
    // A missing or empty entry parses to 0xFFFFFFFF, the no-address value that write turns back
    // into an empty text.
    p.ssAddress = parseDottedAddress(readText("SS IPAddr", QString()));
    // Only the low 16 bits are kept, so a stored 70000 becomes port 4464.
    p.ssFtpPort = static_cast<quint16>(readInt("SS FtpPort", 0) & 0xffff);
    p.ssMsgPort = static_cast<quint16>(readInt("SS MsgPort", 0) & 0xffff);
    // A file without a version counts as 2.1, so the autonomous migration below also reaches files
    // that never stored one.
    const int storedMajor = readInt("Version Major", 2);
    const int storedMinor = readInt("Version Minor", 1);
    p.minModuleMajor = readInt("Tervana Major", p.minModuleMajor);
    p.minModuleMinor = readInt("Tervana Minor", p.minModuleMinor);
    // Any non-zero value becomes 1, so a stored 5 reads as on.
    p.uploadTelemetry = readInt("Upload Telemetry", p.uploadTelemetry) != 0 ? 1 : 0;
    // Set by hand where a field wants its monitor; the program never changes
    // it, so it is not written back.
    p.monitorAddress = readText("Field Monitor", p.monitorAddress);
    p.monitorPerAddress = readInt("Field Monitor Viewers Per Address", p.monitorPerAddress);
    p.monitorForeignOrigins = readInt("Field Monitor Foreign Origins", p.monitorForeignOrigins);
    // Set by hand too, and not written back: a field that must run on through
    // a stalled window sets it to 0.
    p.windowStallLimitMs = std::max(0, readInt("Window Stall Limit", p.windowStallLimitMs));
    // The baseline is copied before the migration, the clamping and the new version. Its password
    // is read again, so a password made above differs from the empty stored one and is saved at
    // exit. Its version and fake messaging are the file's, so the running program's values count
    // as changes.
    if (asStored) {
        *asStored = p;
        asStored->password = readText("Password", QString());
        asStored->programVersionMajor = storedMajor;
        asStored->programVersionMinor = storedMinor;
        asStored->fakeModuleMode = readInt("Debug Fake Messaging", 0);
    }

    // Version 2.1 shipped a 40 s autonomous default; bring it to 30 once.
    if (storedMajor == 2 && storedMinor == 1 && p.autonomousTimeLimit == 40)
        p.autonomousTimeLimit = 30;
    // A length edited by hand beyond what the configuration dialog can show
    // would be shown and saved wrong there.
    for (int* seconds : {&p.autonomousTimeLimit, &p.teleopTimeLimit, &p.warnEndOfMatchLimit})
        *seconds = std::clamp(*seconds, 0, kMaxPeriodSeconds);
    // Set after the baseline was taken, so the save at exit writes this program's version.
    p.programVersionMajor = programMajor;
    p.programVersionMinor = programMinor;
    return p;
}

void save(SettingsStore& store, const Preferences& p)
{
    // With no baseline, put writes every key in turn.
    write(store, p, nullptr);
}

void save(SettingsStore& store, const Preferences& p, const Preferences& asStored)
{
    // The baseline should come from load's asStored at start-up, or values this run never touched
    // would count as changed.
    write(store, p, &asStored);
}

}
