#pragma once

#include "fcs/telemetry/TelemetryRow.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

// The telemetry file's line format, both ways: the report reads back what
// the writer wrote.
namespace TelemetryCsv {
QByteArray header();
QByteArray line(const TelemetryRow& row);
// Nothing when the line is not one of ours (the header, a cut-off last line).
std::optional<TelemetryRow> parse(const QString& line);
// Every row of a telemetry file, in file order; empty when it is no regular
// file or cannot be read.
std::vector<TelemetryRow> readRows(const QString& path);
}
