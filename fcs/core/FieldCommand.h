#pragma once

#include "fcs/core/CurrentMatch.h"
#include "fcs/core/MatchStop.h"
#include "fcs/core/MatchTypes.h"

#include <QString>
#include <array>
#include <memory>

struct Preferences;
struct StoredLogo;

// What the operator settled when pressing Start. The questions are asked by
// the window before the command is posted, never by the field: the field
// carries the answers out.
struct StartRequest {
    // "No Teams defined.  Ok to start?" was answered Ok.
    bool withoutTeams = false;
    // The team boxes were changed from the match as loaded: the four numbers
    // (Red 1, Red 2, Blue 1, Blue 2) as typed, recorded against the match.
    bool teamsEdited = false;
    std::array<QString, 4> teams;
    // A match already played, started again on the operator's Yes: its
    // replays so far, this one included (0 for a match's first play).
    int replay = 0;

    bool operator==(const StartRequest&) const = default;
};

// What a view asks of the field. A plain value: views post it to the field
// loop, which carries it out at the start of its next tick, or at once when
// it stops robots.
struct FieldCommand {
    enum class Kind {
        Start,           // start the match, or its next period
        Continue,        // the operator's go after the pause between periods
        StopAll,         // stop every robot and end the match
        EStop,           // stop one position's robot for the rest of the match
        AssignTeam,      // name a position's team (text); logoShown: its logo is approved
        AssignModule,    // bind a position to a discovered module (index)
        Disconnect,      // end a position's link
        SettingsChanged, // the match lengths (settings) or the tick period changed
        Connect,         // the operator's Connect on an unlinked position (claim)
        RemoveAllTeams,  // empty the four positions; refused while a match runs
        TimerLogo,       // the window approved or withdrew a team's (text) timer logo (logoShown)
        FetchedLogo,     // the scoring server's copy of a team's logo (text) is stored
        PreferencesChanged, // only the preferences changed (a dialog cancelled after it changed them)
        MatchLoaded,     // the window's current match changed or was edited (match)
        LogoStored,      // the window stored the logo a team's (text) module served (storedLogo)
    };

    // How Connect asks for the module's exclusive use. Declined: the operator
    // would not take it from the station holding it; nothing is asked, but
    // the press still counts for leaving a finished match.
    enum class Claim { Plain, Forced, Declined };

    Kind kind = Kind::StopAll;
    int position = -1;
    int index = -1;
    QString text;
    // The periods and lengths of the next match, with SettingsChanged.
    MatchSettings settings{};
    Claim claim = Claim::Plain;
    // With TimerLogo and AssignTeam: the team's logo goes on the audience
    // display. The window keeps the logo files; the field takes only this.
    bool logoShown = false;
    // With Start and Continue: what the operator answered before it.
    StartRequest startRequest{};
    // With SettingsChanged: the preferences as they now stand (the tick
    // period, the module version and reply rules, the field password); the
    // field keeps its own copy. None: the preferences did not change.
    std::shared_ptr<const Preferences> preferences{};
    // With MatchLoaded: the current match as the window has it now.
    CurrentMatch match{};
    // With LogoStored: the flags and picture the store left. The window
    // keeps the logo files; the field takes only this.
    std::shared_ptr<const StoredLogo> storedLogo{};
    // With StopAll and EStop: what the referee pressed, for what the field says of the stop.
    StopCause cause = StopCause::None;

    // A command that stops robots: it wakes the loop at once.
    bool stopsRobots() const { return kind == Kind::StopAll || kind == Kind::EStop; }
    // Never dropped by a full queue: the stops, and the loaded match, which
    // the window hands over once per change and which a start, a stop and
    // the end of a match record against.
    bool alwaysFits() const { return stopsRobots() || kind == Kind::MatchLoaded; }

    static FieldCommand start(const StartRequest& request = {})
    {
        return {Kind::Start, -1, -1, {}, {}, Claim::Plain, false, request};
    }
    static FieldCommand continueMatch() { return {Kind::Continue, -1, -1, {}, {}}; }
    static FieldCommand stopAll(StopCause cause = StopCause::StopMatch)
    {
        FieldCommand command{Kind::StopAll, -1, -1, {}, {}};
        command.cause = cause;
        return command;
    }
    static FieldCommand eStop(int position, StopCause cause = StopCause::EStop)
    {
        FieldCommand command{Kind::EStop, position, -1, {}, {}};
        command.cause = cause;
        return command;
    }
    static FieldCommand assignTeam(int position, const QString& team, bool logoApproved = false)
    {
        return {Kind::AssignTeam, position, -1, team, {}, Claim::Plain, logoApproved};
    }
    static FieldCommand assignModule(int position, int index) { return {Kind::AssignModule, position, index, {}, {}}; }
    static FieldCommand disconnect(int position) { return {Kind::Disconnect, position, -1, {}, {}}; }
    static FieldCommand connect(int position, Claim claim)
    {
        return {Kind::Connect, position, -1, {}, {}, claim, false};
    }
    static FieldCommand removeAllTeams() { return {Kind::RemoveAllTeams, -1, -1, {}, {}, Claim::Plain, false}; }
    // The approved copy is already made or removed; taken only while that
    // team still holds the position.
    static FieldCommand timerLogo(int position, bool shown, const QString& teamNumber)
    {
        return {Kind::TimerLogo, position, -1, teamNumber, {}, Claim::Plain, shown};
    }
    // Shown only while that team still holds the position.
    static FieldCommand fetchedLogo(int position, const QString& teamNumber)
    {
        return {Kind::FetchedLogo, position, -1, teamNumber, {}, Claim::Plain, false};
    }
    // Taken only while that team still holds the position.
    static FieldCommand logoStored(int position, const QString& teamNumber, std::shared_ptr<const StoredLogo> stored)
    {
        FieldCommand command;
        command.kind = Kind::LogoStored;
        command.position = position;
        command.text = teamNumber;
        command.storedLogo = std::move(stored);
        return command;
    }
    static FieldCommand matchLoaded(const CurrentMatch& match)
    {
        FieldCommand command;
        command.kind = Kind::MatchLoaded;
        command.match = match;
        return command;
    }
    static FieldCommand settingsChanged(const MatchSettings& settings = {},
                                        std::shared_ptr<const Preferences> preferences = {})
    {
        return {Kind::SettingsChanged, -1, -1, {}, settings, Claim::Plain, false, {}, std::move(preferences)};
    }

    static FieldCommand preferencesChanged(std::shared_ptr<const Preferences> preferences)
    {
        return {Kind::PreferencesChanged, -1, -1, {}, {}, Claim::Plain, false, {}, std::move(preferences)};
    }

    bool operator==(const FieldCommand&) const = default;
};
