/*
 * Turns the field and match-list snapshots into the monitor's JSON objects and compact bytes. Each
 * enum is mapped to a fixed lowercase name, with a fallback for a value no case names. field()
 * nests one object per position and matches() one per scheduled match, and both carry kVersion and
 * the snapshot's sequence.
 */
#include "fcs/monitor/FieldStateJson.h"

#include "fcs/core/FieldSnapshot.h"
#include "fcs/core/MatchListSnapshot.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

namespace FieldStateJson {

namespace {
QString phaseName(MatchPhase phase)
{
    switch (phase) {
    case MatchPhase::Idle: return QStringLiteral("idle");
    case MatchPhase::AutonomousStarting: return QStringLiteral("autonomous-starting");
    case MatchPhase::AutonomousRunning: return QStringLiteral("autonomous");
    case MatchPhase::AutonomousEnded: return QStringLiteral("autonomous-ended");
    case MatchPhase::Waiting: return QStringLiteral("waiting");
    case MatchPhase::TeleopStarting: return QStringLiteral("teleop-starting");
    case MatchPhase::TeleopRunning: return QStringLiteral("teleop");
    case MatchPhase::TeleopEnded: return QStringLiteral("teleop-ended");
    case MatchPhase::MatchOver: return QStringLiteral("match-over");
    }
    // Reached only for a value no case names, such as one cast from an integer; it is reported as
    // idle.
    return QStringLiteral("idle");
}

QString styleName(TimerStyle style)
{
    switch (style) {
    case TimerStyle::EndGame: return QStringLiteral("end-game");
    case TimerStyle::Neutral: return QStringLiteral("neutral");
    case TimerStyle::Autonomous: return QStringLiteral("autonomous");
    case TimerStyle::Teleop: return QStringLiteral("teleop");
    }
    return QStringLiteral("neutral");
}

QString linkName(LinkState link)
{
    switch (link) {
    case LinkState::Linked: return QStringLiteral("linked");
    case LinkState::Failed: return QStringLiteral("failed");
    case LinkState::Frozen: return QStringLiteral("frozen");
    }
    return QStringLiteral("failed");
}

QString levelName(int level)
{
    switch (level) {
    case StatusError: return QStringLiteral("error");
    case StatusWarning: return QStringLiteral("warning");
    case StatusGood: return QStringLiteral("good");
    // Any level other than the three named constants comes out as "none".
    default: return QStringLiteral("none");
    }
}

QString driverName(DriverPresence presence)
{
    switch (presence) {
    case DriverPresence::Unassigned: return QStringLiteral("unassigned");
    case DriverPresence::Idle: return QStringLiteral("idle");
    case DriverPresence::Active: return QStringLiteral("active");
    case DriverPresence::Lost: return QStringLiteral("lost");
    }
    return QStringLiteral("unassigned");
}

// "02:03" as the clocks show it: whole seconds, rounded up while time runs.
QString clockText(qint32 ms)
{
    // Negative times count as zero, and adding 999 rounds up: 61001 ms gives 62 s, shown as
    // "01:02", and 1 ms still shows "00:01".
    const qint32 seconds = (std::max<qint32>(ms, 0) + 999) / 1000;
    return QString::asprintf("%02d:%02d", seconds / 60, seconds % 60);
}

const char* const kPositionNames[] = {"Red 1", "Red 2", "Blue 1", "Blue 2"};

QJsonObject position(const PositionSnapshot& p, int index)
{
    QJsonArray drivers;
    // One name per driver slot, in the snapshot's order.
    for (const DriverPresence d : p.drivers)
        drivers.append(driverName(d));
    // index is used directly in kPositionNames, so it must be 0 to 3; 0 and 1 are red, 2 and 3
    // blue. A negative round trip or loss percent means none is known and becomes JSON null.
    return QJsonObject{
        {"position", index},
        {"name", QString::fromLatin1(kPositionNames[index])},
        {"alliance", index < 2 ? QStringLiteral("red") : QStringLiteral("blue")},
        {"team", p.team},
        {"link", linkName(p.link)},
        {"statusText", p.statusText},
        {"statusLevel", levelName(p.statusLevel)},
        {"batteryLevel", levelName(p.batteryLevel)},
        {"brickBatteryMv", p.brickBatteryMv},
        {"moduleBatteryMv", p.moduleBatteryMv},
        {"roundTripMs", p.roundTripMs < 0 ? QJsonValue() : QJsonValue(p.roundTripMs)},
        {"messagesSent", p.messagesSent},
        {"messagesLost", p.messagesLost},
        {"messagesUnanswered", p.messagesUnanswered},
        {"recentLossPercent", p.recentLossPercent < 0 ? QJsonValue() : QJsonValue(p.recentLossPercent)},
        {"joystickLosses", p.joystickLosses},
        {"reconnects", p.reconnects},
        {"eStop", p.eStop},
        // "E-stopped for autonomous (E-Stop at 0:12)": by what and when; it
        // stays after an E-Stop of autonomous has ended, so tele-op shows it too.
        {"stopText", MatchStop::PositionText(p.stop)},
        {"eStopForAutonomous", p.stop.autonomousOnly},
        {"stopFlag", p.stopFlag},
        {"programRunning", p.programRunning},
        {"program", p.program},
        {"drivers", drivers},
    };
}

QJsonArray teams(const std::array<QString, 3>& alliance)
{
    QJsonArray out;
    // Empty team slots are left out, so an alliance with two teams gives a two-element array.
    for (const QString& team : alliance)
        if (!team.isEmpty())
            out.append(team);
    return out;
}

QString matchStatusName(int status)
{
    switch (status) {
    case 1: return QStringLiteral("played");
    // Only statuses 1 and 2 are named; every other value, 0 included, is "not-played".
    case 2: return QStringLiteral("stopped");
    default: return QStringLiteral("not-played");
    }
}
}

QJsonObject field(const FieldSnapshot& s)
{
    QJsonArray positions;
    // Exactly four positions, in the order of kPositionNames.
    for (int t = 0; t < 4; ++t)
        positions.append(position(s.positions[static_cast<size_t>(t)], t));
    // "clock" is worked out from timeLeftMs by clockText, so the two fields agree.
    return QJsonObject{
        {"version", kVersion},
        {"sequence", static_cast<qint64>(s.sequence)},
        {"phase", phaseName(s.phase)},
        {"modeText", s.modeText},
        {"haltText", s.haltText},
        {"robotsEnabled", s.robotsEnabled()},
        {"timeLeftMs", s.timeLeftMs},
        {"clock", clockText(s.timeLeftMs)},
        {"clockStyle", styleName(s.clockStyle)},
        {"endGame", s.inEndGame},
        {"match", s.matchNumber},
        {"positions", positions},
    };
}

QJsonObject matches(const MatchListSnapshot& list)
{
    QJsonArray out;
    for (size_t i = 0; i < list.matches.size(); ++i) {
        const ScheduledMatch& m = list.matches[i];
        // At most one match is marked current; a currentIndex outside the list, such as -1, marks
        // none.
        out.append(QJsonObject{
            {"number", m.number},
            {"red", teams(m.red)},
            {"blue", teams(m.blue)},
            {"type", m.type},
            {"status", matchStatusName(m.status)},
            {"current", static_cast<int>(i) == list.currentIndex},
        });
    }
    return QJsonObject{
        {"version", kVersion},
        {"sequence", static_cast<qint64>(list.sequence)},
        {"current", list.currentIndex},
        {"matches", out},
    };
}

QByteArray fieldBytes(const FieldSnapshot& snapshot)
{
    // Compact output, with no whitespace between tokens.
    return QJsonDocument(field(snapshot)).toJson(QJsonDocument::Compact);
}

QByteArray matchesBytes(const MatchListSnapshot& list)
{
    return QJsonDocument(matches(list)).toJson(QJsonDocument::Compact);
}

}
