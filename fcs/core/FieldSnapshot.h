#pragma once

#include "fcs/core/MatchFigures.h"
#include "fcs/core/MatchLogRecord.h"
#include "fcs/core/MatchStop.h"
#include "fcs/core/MatchTypes.h"

#include <QString>
#include <QtGlobal>
#include <array>

// How one driver's controller looks to the field.
enum class DriverPresence {
    Unassigned = 0, // no controller assigned to the driver position
    Idle = 1,       // assigned and read, nothing pressed
    Active = 2,     // assigned and read, something pressed or moved
    Lost = 3,       // assigned, but it could not be read
};

// Link states of a position, as the audience display shows them.
enum class LinkState { Linked = 0, Failed = 1, Frozen = 2 };

// One team position as the field sees it at one moment. Plain values only:
// a reader on any thread may keep it as long as it likes.
struct PositionSnapshot {
    QString team;          // the team as the main window names it; empty without a team
    LinkState link = LinkState::Failed;
    QString statusText;    // the main window's status text, line ends included
    StatusLevel statusLevel = StatusNone; // its colour role
    int batteryLevel = 3;  // the audience display's battery level: 0 none, 1 error, 2 warning, 3 good
    qint32 brickBatteryMv = 0;
    qint32 moduleBatteryMv = 0;
    qint32 roundTripMs = -1; // the latest answered command's round trip; -1 before the first
    // The match's control messages as MessageFigures defines them, counted as they go.
    qint32 messagesSent = 0;       // written to the network
    qint32 messagesLost = 0;       // due and not written: held, link down, failed
    qint32 messagesUnanswered = 0; // replies asked for and not received; 0 when none are asked
    qint32 recentLossPercent = -1; // lost among those due in the last few seconds; -1 with none due
    qint32 messagesAnswered = 0; // answers to status queries received in this match, counted as they come
    // Control messages of this match written later than half a tick after
    // the deadline of the tick they were made for.
    qint32 messagesLate = 0;
    qint32 moduleResets = 0; // resets of the position's module since the program started
    qint32 joystickLosses = 0;
    qint32 reconnects = 0;
    bool eStop = false;      // stopped by the operator or by the Auto E-Stop
    // How and when it was stopped in the current or latest match, also once
    // an E-Stop of autonomous has ended and the robot drives in tele-op.
    StopNote stop;
    bool stopFlag = true;    // the stop flag this position's control messages carry now
    bool programRunning = false;
    QString program;         // the program running on the brick; empty when none
    std::array<DriverPresence, 2> drivers{DriverPresence::Unassigned, DriverPresence::Unassigned};

    // main window
    bool connected = false;   // the control link is up
    bool heldByOther = false; // the module answers another station
    QString holderAddress;    // that station's address, as the module reports it
    bool newLogo = false;     // a logo came in that the operator has not looked at yet
    QString moduleAddress;    // the module's address; empty before one was found
    QString statusHelp;       // what the status text means and what to do, for its tooltip

    // Details, besides the figures above; they change with the module's pages only
    qint32 usbMv = 0;          // the module's USB supply
    quint32 freeFlash = 0;     // the brick's free flash, in bytes
    std::array<quint8, 7> bluetoothAddress{};
    quint32 bluetoothSignal = 0;
    QString lastError;         // the module's last error as its page reports it
    bool useDefaultLogo = false; // the module serves no logo of the team's own

    // audience display, match log, scoring
    QString teamNumber;        // the position's team number; names the team's own logo
    QString moduleName;        // the bound module's brick name, e.g. "NXT7"; the audience display shows it
    bool logoOnTimer = false;  // the team's own logo goes on the audience display
    QString teleopProgram;     // as the brick's "JRVConfig.txt" names it
    QString autonomousProgram; // running on the brick when the match started
    QString moduleVersion;     // the module's firmware as its page names it
    QString notes;
    quint8 protocolMajor = 0;
    quint8 protocolMinor = 0;
    quint8 firmwareMajor = 0;
    quint8 firmwareMinor = 0;
    MatchFigures figures;
    // Counts the link's requests to draw the team again (a new logo, a link
    // back): the audience display reloads the team when it moves.
    quint32 teamRedraws = 0;

    bool operator==(const PositionSnapshot&) const = default;
};

// The whole field at one moment: the clock, the match and the four positions
// (0 Red 1, 1 Red 2, 2 Blue 1, 3 Blue 2). Whoever runs the field publishes a
// new one after every tick that changed something; readers never reach into
// the objects it was read from.
struct FieldSnapshot {
    // Counts published snapshots; two snapshots with the same field state
    // may differ in it only.
    quint64 sequence = 0;
    MatchPhase phase = MatchPhase::Idle;
    QString modeText;        // the main window's "Current Mode" text
    qint32 timeLeftMs = 0;   // what the clocks show
    TimerStyle clockStyle = TimerStyle::Neutral;
    bool inEndGame = false;
    QString matchNumber;     // the current match; empty when no match is loaded
    std::array<PositionSnapshot, 4> positions;

    // main window
    int modeColourRole = 0;  // the mode text's colour: 0 plain, 2 caution, 3 good
    StatusLevel statusSummary = StatusNone; // the worst of the positions' levels, for Start's colour
    MatchSettings settings;  // the periods and lengths the next match runs

    // audience display, match log, scoring
    // The clock's own reading: a period's last tick may read a few ms below 0.
    qint32 clockReadingMs = 0;
    PeriodIndicator endGameIndicator = PeriodIndicator::Pending;
    PeriodIndicator teleopIndicator = PeriodIndicator::Pending;
    PeriodIndicator autonomousIndicator = PeriodIndicator::Pending;
    QString matchCaption;      // the current match as the main window and the audience display title it
    int matchType = 0;         // the current match's type, as the schedule numbers it
    MatchLogRecord matchRecord; // the values every result row of this match copies
    // The latest match's halt before its time, until another match starts or
    // is loaded; haltText says it: "Match 3 halted at 0:04 (Stop Match)".
    StopNote matchStop;
    QString haltText;

    bool operator==(const FieldSnapshot&) const = default;
    // Equal but for the sequence number.
    bool sameFieldAs(const FieldSnapshot& other) const;
    // The robots may move: a running period.
    bool robotsEnabled() const;
};
