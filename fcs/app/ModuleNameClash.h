#pragma once

class LogSink;
class ModuleFinder;
class TeamEntry;

// What a position does while its brick name is announced from more than one
// address. The field password must reach the robot and nothing else, so
// while it is unclear which module is the robot nothing is linked and no
// password is sent:
// - not bound yet: the position waits and its status names the addresses;
// - bound by the operator's Choose: the chosen module is kept (the operator
//   already said which one is the robot) and the others are logged and shown;
// - bound by its name alone, between matches: its link ends and it waits;
// - linked with a match in progress: the link is kept, as the robot has been
//   driven over it and ending it would stop the robot mid-match; the status
//   says so, and the position waits after the match.
// It waits until only one address remains or the operator picks one.
namespace ModuleNameClash {

enum class Outcome { None, Waiting, KeptChosen, KeptForMatch };

// Runs in the idle service before the position is bound or polled.
// matchInProgress: the match has started and the position's row is not yet written.
Outcome Check(TeamEntry& position, ModuleFinder& finder, bool matchInProgress, LogSink& log);
}
