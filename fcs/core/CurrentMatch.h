#pragma once

#include <QString>

// The match the operator has loaded, as the field holds it. The schedule is
// the window's, edited by its dialogs; the window hands the field a copy of
// the current match whenever it changes or is edited, and the field never
// reads the schedule itself.
struct CurrentMatch {
    // Its place in the schedule; -1 when no match is loaded.
    int index = -1;
    int type = 0;
    QString number;

    bool loaded() const { return index >= 0; }
    bool operator==(const CurrentMatch&) const = default;
};
