/*
 * Builds the status datagram for the scoring server. StatusDatagramFromField copies the phase,
 * clock reading, positions and match from a field snapshot; the caller adds the keys and division;
 * BuildStatusDatagram then encodes everything as seventeen big-endian 32-bit words. The helpers
 * reduce the match clock's phase, the time and each position's state to the numbers the datagram
 * carries.
 */
#include "fcs/app/ScoringServerDatagram.h"

#include <limits>

namespace {

qint32 periodCode(const TickReport& tick)
{
    // End game is checked before the phase, so any phase in end game reports 4.
    if (tick.inEndGame)
        return 4;
    switch (tick.phase) {
    case MatchPhase::Idle:
    case MatchPhase::AutonomousRunning:
    case MatchPhase::AutonomousEnded:
        return 1;
    case MatchPhase::Waiting:
    case MatchPhase::TeleopRunning:
    case MatchPhase::MatchOver:
        return 2;
    default:
        return 0;
    }
}

qint32 phaseCode(const TickReport& tick)
{
    // A match that ended in this tick reports 64 even while in end game; end game then wins over
    // the phase.
    if (tick.matchEndedThisTick)
        return 64;
    if (tick.inEndGame)
        return 32;
    switch (tick.phase) {
    case MatchPhase::AutonomousRunning: return 1;
    case MatchPhase::Waiting: return 16;
    case MatchPhase::TeleopRunning: return 17;
    case MatchPhase::MatchOver: return 18;
    default: return 0;
    }
}

qint32 timeCode(const StatusDatagramInput& input)
{
    const qint32 teleopMs = input.teleopSeconds * 1000;
    const MatchPhase phase = input.tick.phase;
    // While waiting between periods the full tele-op length is sent, since the clock may show
    // something else then.
    if (phase == MatchPhase::Waiting)
        return teleopMs;
    // Before tele-op the server is told the time left in the whole match.
    if (input.teleopEnabled && phase <= MatchPhase::AutonomousEnded)
        return teleopMs + input.tick.timeShown;
    return input.tick.timeShown;
}

qint32 positionState(bool halted, int level)
{
    // A halted position reports 3 whatever its status level; levels other than error and warning
    // give 0.
    if (halted)
        return 3;
    switch (level) {
    case StatusError: return 2;
    case StatusWarning: return 1;
    default: return 0;
    }
}

void put(StatusDatagram& bytes, size_t offset, qint32 value)
{
    // The cast keeps the bits of a negative value, which is then written high byte first.
    const auto v = static_cast<std::uint32_t>(value);
    bytes[offset] = static_cast<std::uint8_t>(v >> 24);
    bytes[offset + 1] = static_cast<std::uint8_t>(v >> 16);
    bytes[offset + 2] = static_cast<std::uint8_t>(v >> 8);
    bytes[offset + 3] = static_cast<std::uint8_t>(v);
}

} // namespace

qint32 LeadingDecimal(const QString& text)
{
    qint64 value = 0;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            break;
        // Accumulating in 64 bits lets the check below catch the overflow: "99999999999" stops at
        // 2147483647, and "12A" gives 12.
        value = value * 10 + (c.unicode() - '0');
        if (value > std::numeric_limits<qint32>::max())
            return std::numeric_limits<qint32>::max();
    }
    return static_cast<qint32>(value);
}

StatusDatagramInput StatusDatagramFromField(const FieldSnapshot& field, bool matchEndedThisTick)
{
    StatusDatagramInput input;
    input.tick.phase = field.phase;
    input.tick.inEndGame = field.inEndGame;
    input.tick.matchEndedThisTick = matchEndedThisTick;
    input.tick.timeShown = field.clockReadingMs;
    // The snapshot's four positions keep their order, which becomes the order of the team words in
    // the datagram.
    for (size_t t = 0; t < 4; ++t) {
        const PositionSnapshot& position = field.positions[t];
        input.tick.halted[t] = position.eStop;
        input.tick.levels[t] = position.statusLevel;
        input.teamNames[t] = position.team;
    }
    input.matchType = field.matchType;
    input.matchNumber = field.matchNumber;
    input.teleopEnabled = field.settings.teleopEnabled;
    input.teleopSeconds = field.settings.teleopSeconds;
    return input;
}

StatusDatagram BuildStatusDatagram(const StatusDatagramInput& input)
{
    StatusDatagram bytes{};
    // The first word is always the fixed 1000, ahead of the two keys and the division.
    put(bytes, 0, 1000);
    put(bytes, 4, input.key1);
    put(bytes, 8, input.key2);
    put(bytes, 12, input.division);
    put(bytes, 16, input.matchType);
    put(bytes, 20, periodCode(input.tick));
    put(bytes, 24, phaseCode(input.tick));
    put(bytes, 28, timeCode(input));
    // Only a match number's leading digits are sent; a text such as "Q5" gives 0.
    put(bytes, 32, LeadingDecimal(input.matchNumber));
    // Each position takes two words, its team number then its state, at offsets 36, 44, 52 and 60;
    // the last ends at byte 68.
    for (size_t t = 0; t < 4; ++t) {
        put(bytes, 36 + 8 * t, LeadingDecimal(input.teamNames[t]));
        put(bytes, 40 + 8 * t, positionState(input.tick.halted[t], input.tick.levels[t]));
    }
    return bytes;
}
