#pragma once

#include <QByteArray>
#include <QJsonObject>

struct FieldSnapshot;
struct MatchListSnapshot;

// The field monitor's JSON: the field snapshot as /api/state and /ws give it,
// the schedule as /api/matches gives it. The field names are documented in
// docs/monitor.md; a reader checks "version" and ignores fields it does not know.
namespace FieldStateJson {

// Raised when a field changes meaning or goes away; new fields keep it.
constexpr int kVersion = 1;

QJsonObject field(const FieldSnapshot& snapshot);
QJsonObject matches(const MatchListSnapshot& list);
QByteArray fieldBytes(const FieldSnapshot& snapshot);
QByteArray matchesBytes(const MatchListSnapshot& list);

}
