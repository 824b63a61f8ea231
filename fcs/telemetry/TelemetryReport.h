#pragma once

#include "fcs/telemetry/TelemetryRow.h"

#include <QByteArray>
#include <QString>
#include <vector>

// A match's telemetry as one self-contained HTML page: four plots drawn as
// SVG (battery, round trip, messages lost per second, link state with the
// events) and the match's totals. It names no other file and no other host,
// so it works from a USB stick on any machine.
class TelemetryReport {
public:
    TelemetryReport(QString title, std::vector<TelemetryRow> rows);

    void setTruncated(bool truncated) { m_truncated = truncated; }
    QByteArray html() const;

private:
    QString linePlot(const QString& id, const QString& caption, const QString& unit,
                     qint32 (*value)(const TelemetryRow&)) const;
    QString linkPlot() const;
    QString totals() const;
    qint32 endMs() const;

    QString m_title;
    std::vector<TelemetryRow> m_rows;
    bool m_truncated = false;
};
