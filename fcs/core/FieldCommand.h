#pragma once

#include "fcs/core/MatchTypes.h"

#include <QString>

// What a view asks of the field. A plain value: views post it to the field
// loop, which carries it out at the start of its next tick, or at once when
// it stops robots.
struct FieldCommand {
    enum class Kind {
        Start,           // start the match, or its next period
        Continue,        // the operator's go after the pause between periods
        StopAll,         // stop every robot and end the match
        EStop,           // stop one position's robot for the rest of the match
        AssignTeam,      // name a position's team (text)
        AssignModule,    // bind a position to a discovered module (index)
        Disconnect,      // end a position's link
        SettingsChanged, // the match lengths (settings) or the tick period changed
    };

    Kind kind = Kind::StopAll;
    int position = -1;
    int index = -1;
    QString text;
    // The periods and lengths of the next match, with SettingsChanged.
    MatchSettings settings{};

    // A command that stops robots: it wakes the loop at once.
    bool stopsRobots() const { return kind == Kind::StopAll || kind == Kind::EStop; }

    static FieldCommand start() { return {Kind::Start, -1, -1, {}, {}}; }
    static FieldCommand continueMatch() { return {Kind::Continue, -1, -1, {}, {}}; }
    static FieldCommand stopAll() { return {Kind::StopAll, -1, -1, {}, {}}; }
    static FieldCommand eStop(int position) { return {Kind::EStop, position, -1, {}, {}}; }
    static FieldCommand assignTeam(int position, const QString& team) { return {Kind::AssignTeam, position, -1, team, {}}; }
    static FieldCommand assignModule(int position, int index) { return {Kind::AssignModule, position, index, {}, {}}; }
    static FieldCommand disconnect(int position) { return {Kind::Disconnect, position, -1, {}, {}}; }
    static FieldCommand settingsChanged(const MatchSettings& settings = {})
    {
        return {Kind::SettingsChanged, -1, -1, {}, settings};
    }

    bool operator==(const FieldCommand&) const = default;
};
