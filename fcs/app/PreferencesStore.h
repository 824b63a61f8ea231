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
// asStored, when given, receives the values exactly as the store held them,
// before anything this run decided (a new password, a migrated or clamped
// period, this program's version, its command line's fake messaging).
Preferences load(const SettingsStore& store, int programMajor, int programMinor,
                 const std::function<QString()>& newPassword = {}, Preferences* asStored = nullptr);
// Every value, in the section's order.
void save(SettingsStore& store, const Preferences& prefs);
// Only the values that differ from asStored, in the same order: what this
// run changed itself. A value another program (TervoDbLg) changed in the
// file meanwhile is not written over with the one read at start.
void save(SettingsStore& store, const Preferences& prefs, const Preferences& asStored);

// "SS IPAddr" text to address and back; an unparsable text gives 0xFFFFFFFF.
quint32 parseDottedAddress(const QString& text);
QString formatDottedAddress(quint32 address);

}
