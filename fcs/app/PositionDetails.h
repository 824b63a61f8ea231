#pragma once

#include "fcs/core/FieldSnapshot.h"
#include "fcs/core/ModuleDetails.h"

#include <QString>
#include <QtGlobal>
#include <array>

// What "Details" shows of a position, made from the field's published
// snapshot and what the window knows beside it: the dialog opens on the values
// of that moment and never reaches into the position.
namespace PositionDetails {
// The module's web address as the operator opens it; a demo field serves the
// pages on a port of its own.
QString ModuleUrl(const QString& moduleAddress, quint16 httpPort);
// The brick's Bluetooth address and signal as the dialog writes them.
QString Bluetooth(const std::array<quint8, 7>& address, quint32 signal);

// shownLogo: the picture the dialog shows (the team's stored logo, else the default icon).
ModuleDetails Read(const PositionSnapshot& position, quint16 httpPort, const QString& shownLogo);
}
