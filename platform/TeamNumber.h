#pragma once

#include <QString>
#include <QStringView>

// A team number names the team's files (its logos), so it is held to what a
// team number is: one to kMaxDigits decimal digits, nothing else. Every way a
// team number comes in (match files, the team boxes, a position's team) is
// checked here, and only a checked number ever becomes part of a path.
namespace TeamNumber {

inline constexpr qsizetype kMaxDigits = 5;

enum class Fault {
    None,
    Empty,
    NotDigits, // a character other than 0-9 (letters, dots, separators, other scripts)
    TooLong,   // digits only, but more than kMaxDigits of them
};

Fault Check(QStringView text);
inline bool IsValid(QStringView text) { return Check(text) == Fault::None; }
// The text when it is a team number, else empty.
QString Checked(const QString& text);

}
