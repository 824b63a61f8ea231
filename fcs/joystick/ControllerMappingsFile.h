#pragma once

#include <QString>

class CJoystickMgr;

// Controller mappings of the field's own, for pads that neither SDL's
// database nor SDL_GAMECONTROLLERCONFIG knows: "gamecontrollerdb.txt" beside
// the preferences file, one mapping in SDL's text form a line. Blank lines
// and lines starting with "#" are skipped, and so are lines whose
// "platform:" field names another platform; a line without one applies
// everywhere. Read once at start-up, before the controllers are first listed.
namespace ControllerMappingsFile {

inline constexpr const char* kFileName = "gamecontrollerdb.txt";

// The file's path beside `settingsFile`; empty when that is empty.
QString PathBeside(const QString& settingsFile);

// Adds the file's mappings to the manager when the file exists. Returns the
// line for the debug log: how many were read and which lines were not
// understood, or why the file could not be read; empty when there is no such
// file.
QString Load(CJoystickMgr& manager, const QString& settingsFile);

}
