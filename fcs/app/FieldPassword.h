#pragma once

#include <QString>

class QRandomGenerator;

// The field password a fresh installation starts with. Operators read it out
// and type it into every robot's module, so it uses only characters that
// cannot be taken for one another: no 0/O, no 1/I/L, capitals only.
namespace FieldPassword {

inline constexpr int kLength = 10;
inline constexpr char kAlphabet[] = "23456789ABCDEFGHJKMNPQRSTUVWXYZ";

// kLength characters drawn from the system's random source, or from the one given.
QString Generate();
QString Generate(QRandomGenerator& source);

}
