#pragma once

#include "fcs/link/ModuleInfo.h"

#include <QString>
#include <QtGlobal>

// The module's web pages: their addresses and the parsers of their texts.
// Plain functions over a ModuleInfo; whatever a page holds, the parsers only
// ever store texts and bounded numbers.
namespace ModulePages {

// Paths of the pages.
QString ExclusiveUsePath(const QString& password, bool force, bool testMode);
inline const char* kLastErrorPath = "/tervana/TERVANALastErrorByIP.htm";
inline const char* kDeviceInfoPath = "/tervana/TERVANADeviceInfo.htm";
inline const char* kPartialInfoPath = "/tervana/TERVANAPartialInfoTerse.htm";
inline const char* kLogoPath = "/nxt/team.gif";

// "http://" + address, ":port" unless the port is 80, then the path.
QString Url(const QString& address, quint16 port, const QString& path);

// The URL as the debug log shows it: the field password after "acquire=" is
// replaced by asterisks, since debug logs travel to the scoring server.
QString UrlForLog(const QString& url);

// Percent-encodes everything but ASCII letters and digits (8-bit text).
QString PercentEncode(const QString& text);

// The next field of s from pos: leading delimiters are skipped, the field runs
// to the next delimiter, and pos moves just past it. At the end (or for a
// negative pos) the result is empty and pos = -1.
QString Token(const QString& s, const QString& delimiters, int& pos);

// The value of leading decimal digits (optional sign), 0 when none; saturates.
qint32 DecimalValue(const QString& text);

// Millivolts of a voltage text such as "12.25".
qint32 ParseVoltage(const QString& text);

// Exclusive-use result: 1 acquired, 0 refused, 2 held by another station.
inline const QString kAcquired = QStringLiteral("Exclusive use successfully acquired");
inline const QString kInvalidPassword = QStringLiteral("Invalid Password");
inline const QString kHeldBy = QStringLiteral("Exclusive use already held by ");
int ParseExclusiveResult(const QString& text, ModuleInfo& info, bool& heldByOther);

// The device page of quoted keys and values.
void ParseDevicePage(const QString& text, ModuleInfo& info);

// The terse ";"-separated partial information.
void ApplyPartialInfo(const QString& text, ModuleInfo& info);
}
