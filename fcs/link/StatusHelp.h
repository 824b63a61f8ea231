#pragma once

#include <QString>
#include <vector>

// What every text a team position (or the Teams Found list) can show means,
// and what the field staff do about it. The main window's tooltips and the
// field guide's table both come from this one table, so a new status text
// without an explanation fails a test instead of leaving a volunteer guessing.
namespace StatusHelp {

struct Entry {
    // A string-table number, or 0 when the text is a fixed one of the module
    // or the Teams Found list (then `literal` holds it).
    int stringId = 0;
    QString literal;
    QString meaning;
    QString remedy;
};

const std::vector<Entry>& Table();

// The text as the guide writes it: the string's text, or the literal, with
// each placeholder (team, address, a number) shown as "…" and runs of
// spaces made single.
QString GuideForm(const Entry& entry);

// The entry whose text one line of a position's status is; nullptr when none.
const Entry* ForLine(const QString& line);

// Meaning and remedy for every line of a status text that has them, one
// paragraph per line; empty when no line is known.
QString Tooltip(const QString& statusText);

// The string numbers that a position's status can be built from, for the
// test that each of them is in the table.
std::vector<int> StatusStringIds();
}
