// A position's result row is read from a field snapshot: the match's record
// and the position's figures as the snapshot holds them, each in its column.

#include "fcs/app/MatchLogRows.h"

#include <QDateTime>
#include <gtest/gtest.h>

namespace {

// Blue 1 at the end of match 12, as the field published it.
FieldSnapshot finishedMatch()
{
    FieldSnapshot field;
    field.phase = MatchPhase::MatchOver;
    field.matchRecord = {QStringLiteral("12"), QDateTime(QDate(2026, 12, 11), QTime(14, 5, 9)).toSecsSinceEpoch(),
                         QStringLiteral("00:30"), QStringLiteral("02:00"), QStringLiteral("Played")};
    PositionSnapshot& p = field.positions[2];
    p.team = QStringLiteral("1234");
    p.teleopProgram = QStringLiteral("Teleop.rxe");
    p.autonomousProgram = QStringLiteral("Auto.rxe");
    p.protocolMajor = 1;
    p.protocolMinor = 124;
    p.firmwareMajor = 1;
    p.firmwareMinor = 29;
    p.moduleVersion = QStringLiteral("2.05");
    p.notes = QStringLiteral("Auto E-Stop - ");
    p.messagesSent = 3600;
    p.joystickLosses = 18;
    p.messagesLost = 4;
    p.reconnects = 1;
    MatchFigures& f = p.figures;
    f.startBrickMv = 7850;
    f.endBrickMv = 7499;
    f.startModuleMv = 11000;
    f.endModuleMv = 10987;
    // Band 1 has a final reading, bands 0, 2 and 3 do not.
    f.counterStart = {2, 10, 5, 100};
    f.counterEnd = {2, 13, 5, 100};
    f.moduleCounters = {7, 99, 9, 160};
    f.voltage16 = 6999;
    f.voltage17 = 8123;
    // Figures of the other positions stay in their own rows.
    field.positions[3].team = QStringLiteral("5678");
    field.positions[3].messagesSent = 1;
    return field;
}

TEST(MatchLogRowsTest, EveryColumnComesFromTheSnapshot)
{
    const QString expected = QStringLiteral(
        "\"12\",\"11-Dec-2026 02:05:09 PM\",\"00:30\",\"02:00\",\"Played\",\"1234\","
        "\"Blue Team 1\",3600,4,\"00:01\",1,\"7.850V\",\"7.499V\",\"11.000V\",\"10.987V\","
        "\"Teleop.rxe\",\"Auto.rxe\",\"P1.124 F1.29 S2.05 Auto E-Stop - \","
        "\"5\",\"3\",\"4\",\"60\",\"6.999V\",\"8.123V\"\n");
    EXPECT_EQ(MatchLogFormat::CsvLine(BuildMatchLogRow(finishedMatch(), 2)), expected);
}

TEST(MatchLogRowsTest, ASkippedMatchsRecordNamesItsRows)
{
    const FieldSnapshot field = finishedMatch();
    MatchLogRecord skipped;
    skipped.matchName = QStringLiteral("13");
    skipped.statusText = QStringLiteral("Match Skipped");
    const MatchLogRow row = BuildMatchLogRow(skipped, field.positions[3], 3);
    EXPECT_EQ(row.record, skipped);
    EXPECT_EQ(row.position, 3);
    EXPECT_EQ(row.team, QStringLiteral("5678"));
    EXPECT_EQ(row.stats[MatchLogRow::MessagesSent], 1);
}

}
