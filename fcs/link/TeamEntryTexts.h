/*
 * Constants and small helpers shared by the TeamEntry source files: string-table ids for status
 * messages, the line ending and control service texts, a default Preferences built once, and name
 * helpers for modules whose names start with a team prefix.
 */
#pragma once

#include "fcs/app/Preferences.h"

#include <QString>

// The status texts and helpers the parts of TeamEntry share.
namespace TeamEntryTexts {
// Status texts.
inline constexpr int kStrMatchOver = 2101;
inline constexpr int kStrMultiple = 2102;
inline constexpr int kStrAnnouncedFromSeveral = 2144;
inline constexpr int kStrAlsoAnnounced = 2145;
inline constexpr int kStrReservedName = 2103;
inline constexpr int kStrCantFind = 2104;
inline constexpr int kStrOffOrFirewalled = 2105;
inline constexpr int kStrDisabledStatus = 2106;
inline constexpr int kStrNotConnected = 2107;
inline constexpr int kStrNoConnection = 2108;
inline constexpr int kStrAttempting = 2109;
inline constexpr int kStrInspecting = 2110;
inline constexpr int kStrNoTeleop = 2111;
inline constexpr int kStrLostJoysticks = 2112;
inline constexpr int kStrNoProgram = 2113;
inline constexpr int kStrNxtBattery = 2114;
inline constexpr int kStrLow = 2115;
inline constexpr int kStrBad = 2116;
inline constexpr int kStrModuleBattery = 2117;
inline constexpr int kStrTervanaVersion = 2118;
inline constexpr int kStrDisabledNote = 2119;
inline constexpr int kStrSendFail = 258;
inline constexpr int kStrCannotStart = 2140;
inline constexpr int kStrNoAnswer = 2141;
inline constexpr int kStrNxtBatteryUnknown = 2142;
inline constexpr int kStrConnectFailed = 2143;

inline const QString kLineEnd = QStringLiteral("\r\n");
inline const QString kControlService = QStringLiteral("2901");

inline const Preferences& defaultPreferences()
{
    // Built on the first call, and the same object is returned afterwards; C++ makes this
    // function-local static initialisation thread-safe.
    static const Preferences prefs;
    return prefs;
}

inline bool hasTeamPrefix(const QString& name)
{
    return name.startsWith(QLatin1String("NXT"), Qt::CaseInsensitive)
           || name.startsWith(QLatin1String("JRV"), Qt::CaseInsensitive);
}

// The team a module's name gives its position: the name without the prefix.
inline QString teamNameOf(const QString& moduleName)
{
    // mid(3) drops the three-letter prefix, matched in any letter case: "nxt1234" gives "1234",
    // and a name without the prefix is returned unchanged.
    return hasTeamPrefix(moduleName) ? moduleName.mid(3) : moduleName;
}

inline QString volts(qint32 mv)
{
    // Millivolts to volts with three decimals: 7450 gives "7.450".
    return QString::asprintf("%.3f", mv / 1000.0);
}
} // namespace TeamEntryTexts
