/*
 * Turns field snapshots into one recording per match. The first snapshot outside idle and match
 * over starts the recorder and the writer's file, and each snapshot's rows are queued to the
 * writer. A return to idle or match over ends both through Finish, which does nothing when no
 * match is running.
 */
#include "fcs/telemetry/TelemetrySession.h"

#include <QRegularExpression>

TelemetrySession::TelemetrySession(QString folder, TelemetryLimits limits, std::function<void(QString)> onStopped)
    : m_writer(std::move(folder), limits, std::move(onStopped))
{
}

QString TelemetrySession::BaseName(const QString& match, const QDateTime& start)
{
    QString name = match.trimmed();
    static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9_.-]+"));
    name.replace(unsafe, QStringLiteral("_"));
    // An empty or dot-led name, such as ".5", becomes "Match.5", so the file is neither nameless
    // nor hidden.
    if (name.isEmpty() || name.startsWith(QLatin1Char('.')))
        name.prepend(QStringLiteral("Match"));
    return QStringLiteral("%1-%2").arg(name, start.toString(QStringLiteral("yyyy-MM-dd-HHmmss")));
}

void TelemetrySession::OnSnapshot(const FieldSnapshot& field, qint32 nowMs, const QDateTime& wallTime)
{
    const bool idle = field.phase == MatchPhase::Idle;
    if (!m_recorder.running()) {
        if (idle || field.phase == MatchPhase::MatchOver)
            return;
        m_recorder.Start(nowMs);
        const QString match = field.matchNumber.isEmpty() ? QStringLiteral("Match") : field.matchNumber;
        m_writer.Begin(BaseName(match, wallTime),
                       QStringLiteral("%1, %2").arg(match, wallTime.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))));
    }
    for (TelemetryRow& row : m_recorder.Feed(field, nowMs))
        m_writer.Push(std::move(row));
    // Rows of the snapshot that ends the match are pushed first, so they land before End closes
    // the file.
    if (idle || field.phase == MatchPhase::MatchOver)
        Finish();
}

void TelemetrySession::Finish()
{
    if (!m_recorder.running())
        return;
    m_recorder.Stop();
    m_writer.End();
}
