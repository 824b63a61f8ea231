#pragma once

#include <QString>
#include <QtGlobal>
#include <algorithm>

// What stopped a robot or a match before its time, as the window, the
// audience display, the monitor and the match log name it.
enum class StopCause {
    None,
    EStop,      // a position's E-Stop (button or Ctrl+1 to Ctrl+4)
    EStopAll,   // E-Stop All, or Space
    StopMatch,  // the Stop Match button
    AutoEStop,  // the robot stayed silent too long after its link was lost
    Disconnect, // the operator's Disconnect in the middle of the match
    WindowStalled, // the field's own halt: the window stopped answering mid-match
};

// One stop: its cause and when, in match time (the periods' time played).
struct StopNote {
    StopCause cause = StopCause::None;
    qint32 matchMs = 0;
    // An E-Stop in autonomous: the robot is stopped for the rest of the
    // autonomous period only and drives again in tele-op.
    bool autonomousOnly = false;

    bool stopped() const { return cause != StopCause::None; }
    bool operator==(const StopNote&) const = default;
};

namespace MatchStop {

// "E-Stop", "E-Stop All", "Stop Match", "Auto E-Stop", "Disconnect", "Window Stalled".
inline QString CauseText(StopCause cause)
{
    switch (cause) {
    case StopCause::EStop: return QStringLiteral("E-Stop");
    case StopCause::EStopAll: return QStringLiteral("E-Stop All");
    case StopCause::StopMatch: return QStringLiteral("Stop Match");
    case StopCause::AutoEStop: return QStringLiteral("Auto E-Stop");
    case StopCause::Disconnect: return QStringLiteral("Disconnect");
    case StopCause::WindowStalled: return QStringLiteral("Window Stalled");
    case StopCause::None: break;
    }
    return {};
}

// Match time as the clocks write it: "0:04", "2:30".
inline QString TimeText(qint32 ms)
{
    const qint32 seconds = std::max<qint32>(0, ms) / 1000;
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// A position's stop in a few words: "E-Stop at 0:12", "E-stopped for
// autonomous (E-Stop at 0:12)"; empty when it was not stopped.
inline QString PositionText(const StopNote& note)
{
    if (!note.stopped())
        return {};
    const QString what = CauseText(note.cause) + QStringLiteral(" at ") + TimeText(note.matchMs);
    return note.autonomousOnly ? QStringLiteral("E-stopped for autonomous (%1)").arg(what)
                               : QStringLiteral("E-stopped (%1)").arg(what);
}

// The whole match's halt: "Match 3 halted at 0:04 (Stop Match)"; "Match
// halted ..." without a match loaded; empty when it was not halted.
inline QString MatchText(const QString& matchNumber, const StopNote& note)
{
    if (!note.stopped())
        return {};
    const QString match = matchNumber.isEmpty() ? QStringLiteral("Match") : QStringLiteral("Match %1").arg(matchNumber);
    return QStringLiteral("%1 halted at %2 (%3)").arg(match, TimeText(note.matchMs), CauseText(note.cause));
}

} // namespace MatchStop
