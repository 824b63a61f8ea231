#pragma once

#include <QString>

// A network name is bytes: stations match them over the air and derive the
// WPA key from them. What the operator types is kept as its UTF-8 bytes, as
// stations use it; a name read from an older file that is not UTF-8 (written
// as ISO 8859-1) is shown byte for byte and kept as it is.
// "Bytes" below are 8-bit text, one byte a character (see platform/Text8.h).
namespace NetworkName {

// The bytes of a typed name.
QString fromTyped(const QString& typed);

// The characters the bytes stand for: UTF-8 when they are, else one a byte.
QString shown(const QString& bytes);

// The bytes to keep for what is typed: the old bytes while the text still
// shows them unchanged, so a loaded name is written back byte for byte.
QString keepOrRetype(const QString& oldBytes, const QString& typed);

// No control characters (C0, DEL, C1) and nothing but bytes.
bool isWritable(const QString& bytes);

}
