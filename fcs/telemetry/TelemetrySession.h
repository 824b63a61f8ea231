#pragma once

#include "fcs/core/FieldSnapshot.h"
#include "fcs/telemetry/TelemetryRecorder.h"
#include "fcs/telemetry/TelemetryWriter.h"

#include <QDateTime>
#include <QString>

// One match's recording from start to report: starts when the field leaves
// idle, ends at the match's end (or when it is called off), and hands every
// row to the writer thread. Fed on the field's thread; never waits.
class TelemetrySession {
public:
    TelemetrySession(QString folder, TelemetryLimits limits, std::function<void(QString)> onStopped = {});

    void OnSnapshot(const FieldSnapshot& field, qint32 nowMs, const QDateTime& wallTime);
    // Ends a match still running (shutdown).
    void Finish();

    bool recording() const { return m_recorder.running(); }
    TelemetryWriter& writer() { return m_writer; }
    // "<match>-<date>-<time>", the match's name made safe for a file name.
    static QString BaseName(const QString& match, const QDateTime& start);

private:
    TelemetryRecorder m_recorder;
    TelemetryWriter m_writer;
};
