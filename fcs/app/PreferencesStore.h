#pragma once

#include "fcs/app/Preferences.h"

#include <functional>

class SettingsStore;

// Reads and writes the "Preferences" section in its fixed orders.
namespace PreferencesStore {

inline constexpr const char* kSection = "Preferences";

// The longest period length the configuration dialog can show (59:59).
inline constexpr int kMaxPeriodSeconds = 59 * 60 + 59;

// programMajor/Minor replace the stored version; newPassword makes the
// default "Password" (a random one unless a test gives its own).
Preferences load(const SettingsStore& store, int programMajor, int programMinor,
                 const std::function<QString()>& newPassword = {});
void save(SettingsStore& store, const Preferences& prefs);

// "SS IPAddr" text to address and back; an unparsable text gives 0xFFFFFFFF.
quint32 parseDottedAddress(const QString& text);
QString formatDottedAddress(quint32 address);

}
