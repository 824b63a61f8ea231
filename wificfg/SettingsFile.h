#pragma once

#include "wificfg/NetworkSettings.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

class FileApi;
class Prompt;

// The texts read from a settings file, before the dialog picks its entries.
struct SettingsFileValues {
    QString ssid;
    QString key;
    QString authentication;
    QString encryption;
    QString connectionType = QStringLiteral("ESS");
    QString keyIndex = QStringLiteral("1");
};

// WSETTING.TXT as the module reads it, CR LF line ends.
QByteArray SettingsFileBytes(const NetworkSettings& settings, const QString& key);

// Writes WSETTING.TXT in the role's folder on the drive with key as its
// network key (see SettingsFileWriter: a failure leaves the old file).
// Shows the outcome; returns whether the file is on the drive.
bool WriteSettingsFile(const QString& root, SettingsRole role, const NetworkSettings& settings,
                       const QString& key, Prompt& prompt);
bool WriteSettingsFile(const QString& root, SettingsRole role, const NetworkSettings& settings,
                       const QString& key, Prompt& prompt, FileApi& files);

// Reads the role's WSETTING.TXT (or, in the secondary role, Settings.xml) from
// the drive. Values the file does not name keep the ones in current. Shows
// the reason and returns nothing when the file cannot be read, or when it
// holds values this program does not understand (they would be changed by
// taking them in).
std::optional<SettingsFileValues> ReadSettingsFile(const QString& root, SettingsRole role,
                                                   const SettingsFileValues& current, Prompt& prompt);

// The network name in the role's WSETTING.TXT, read quietly; nothing when
// there is no such file or line.
std::optional<QString> SettingsFileSsid(const QString& root, SettingsRole role);

// The value of key on a WSETTING.TXT line that starts with it: the rest of
// the line, exactly. Nothing when the line does not start with the key.
std::optional<QString> SettingsLineValue(const QString& line, const QString& key);

// The same for a Settings.xml line, which may be indented and may quote its
// value: WirelessSSID="field" gives field.
std::optional<QString> SettingsXmlValue(const QString& line, const QString& key);
