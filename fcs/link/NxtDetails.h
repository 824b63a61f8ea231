#pragma once

#include "fcs/core/ModuleDetails.h"

#include <QString>
#include <QtGlobal>
#include <functional>

class Prompt;
class TeamEntry;

// What the "Details" dialog shows of a position, copied out of it, and how its
// logo approval is saved.
namespace NxtDetails {
QString Bluetooth(const TeamEntry& entry);
// The module's web address as the operator opens it.
QString ModuleUrl(const TeamEntry& entry);

// The logo files of a position: the stored "teamlogo" copy and the approved
// "teamtimerlogo" copy the audience display shows.
QString TeamLogoPath(const TeamEntry& entry);
QString TimerLogoPath(const TeamEntry& entry);
// The picture the dialog shows: the stored logo, else the default icon.
QString ShownLogoPath(const TeamEntry& entry);

// Everything the dialog shows of the position, copied out.
ModuleDetails Read(const TeamEntry& entry);

// Saves "Display Logo on Timer": approving copies the stored logo to the timer
// copy, withdrawing deletes the timer copy (a failure is reported and keeps
// the approval). approval is told of each change that took effect. Returns
// the state the check box must show afterwards.
bool SaveTimerLogo(TeamEntry& entry, bool ticked, Prompt& prompt,
                   const std::function<void(bool approved)>& approval);
}
