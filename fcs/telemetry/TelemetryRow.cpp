/*
 * Turns a row's position index, phase and link state into the words that telemetry lines and
 * reports show. Each function returns an empty string for a value it does not know.
 */
#include "fcs/telemetry/TelemetryRow.h"

QString TelemetryPositionName(int position)
{
    static const char* const names[] = {"Red 1", "Red 2", "Blue 1", "Blue 2"};
    // Positions 0 to 3 index the table; anything else, such as -1 or 4, yields an empty string
    // instead of reading past it.
    return position >= 0 && position < 4 ? QString::fromLatin1(names[position]) : QString();
}

QString TelemetryPhaseName(MatchPhase phase)
{
    switch (phase) {
    case MatchPhase::Idle: return QStringLiteral("idle");
    case MatchPhase::AutonomousStarting: return QStringLiteral("autonomous starting");
    case MatchPhase::AutonomousRunning: return QStringLiteral("autonomous");
    case MatchPhase::AutonomousEnded: return QStringLiteral("autonomous ended");
    case MatchPhase::Waiting: return QStringLiteral("waiting");
    case MatchPhase::TeleopStarting: return QStringLiteral("tele-op starting");
    case MatchPhase::TeleopRunning: return QStringLiteral("tele-op");
    case MatchPhase::TeleopEnded: return QStringLiteral("tele-op ended");
    case MatchPhase::MatchOver: return QStringLiteral("match over");
    }
    return {};
}

QString TelemetryLinkName(LinkState link)
{
    switch (link) {
    case LinkState::Linked: return QStringLiteral("linked");
    case LinkState::Failed: return QStringLiteral("no link");
    case LinkState::Frozen: return QStringLiteral("frozen");
    }
    return {};
}
