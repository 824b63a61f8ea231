// WSETTING.TXT and Settings.xml as TervoCfg loads them from a drive: the
// first byte picks the role and the file, the rest is the file. Settings that
// pass the save checks must read back unchanged from the file written for them.
#include "tools/fuzz/FuzzSupport.h"

#include "wificfg/DriveLister.h"
#include "wificfg/KeyConversion.h"
#include "wificfg/NetworkSetup.h"
#include "wificfg/SettingsFile.h"

#include <QDir>

namespace {

class NoDrives : public DriveLister {
public:
    QStringList removableMountPoints() const override { return {}; }
};

// A drive folder holding only the one file at its relative path.
QString driveWith(const QString& name, const QString& relative, const QByteArray& bytes)
{
    const QString root = Fuzz::scratchFolder() + QLatin1Char('/') + name;
    const QString path = root + QLatin1Char('/') + relative;
    QDir().mkpath(QFileInfo(path).path());
    Fuzz::writeFile(path, bytes);
    return root;
}

bool fitsOnLine(const QString& text) { return !text.contains(QLatin1Char('\n')); }

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const uint8_t choice = Fuzz::takeByte(data, size);
    const QByteArray file = Fuzz::bytesOf(data, size);
    const bool xml = choice & 2;
    const SettingsRole role = xml || (choice & 1) ? SettingsRole::Secondary : SettingsRole::Primary;
    const QString root = xml ? driveWith(QStringLiteral("xml"), QStringLiteral("Settings/Settings.xml"), file)
                         : role == SettingsRole::Primary
                             ? driveWith(QStringLiteral("primary"), QStringLiteral("JRVNTKY/WSETTING.TXT"), file)
                             : driveWith(QStringLiteral("secondary"), QStringLiteral("DOZODURU/WSETTING.TXT"), file);

    const NoDrives drives;
    Fuzz::QuietPrompt prompt;
    NetworkSetup setup(role, drives, prompt);
    if (!setup.readDrive(root))
        return 0;
    NetworkSettings& values = setup.values();
    FUZZ_CHECK(values.keyIndex >= 1 && values.keyIndex <= 4);
    FUZZ_CHECK(fitsOnLine(values.ssid) && fitsOnLine(values.key));
    FUZZ_CHECK(values.key == values.confirmKey);

    // Passphrases take the slow key derivation: left to the unit tests.
    if (!setup.takeValues()
        || (IsPskAuthentication(values.authentication) && values.key.size() != 64))
        return 0;
    const std::optional<QString> key = ConvertKeyForSave(values, prompt, false);
    FUZZ_CHECK(key.has_value());
    const QString written = driveWith(QStringLiteral("written"), QStringLiteral("DOZODURU/WSETTING.TXT"),
                                      SettingsFileBytes(values, *key));
    NetworkSetup again(SettingsRole::Secondary, drives, prompt);
    FUZZ_CHECK(again.readDrive(written));
    const NetworkSettings& back = again.values();
    FUZZ_CHECK(back.ssid == values.ssid);
    FUZZ_CHECK(back.key == *key);
    FUZZ_CHECK(back.authentication == values.authentication);
    FUZZ_CHECK(back.encryption == values.encryption);
    FUZZ_CHECK(back.keyIndex == values.keyIndex);
    FUZZ_CHECK(back.adHoc == values.adHoc);
    return 0;
}
