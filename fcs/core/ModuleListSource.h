#pragma once

#include "fcs/core/TeamListItems.h"

// Where "Teams Found" reads the modules heard so far and asks for them again,
// so the dialog never reaches into the discovery.
class ModuleListSource {
public:
    virtual ~ModuleListSource() = default;

    // The heard modules as the list shows them under context.
    virtual TeamList::Listing list(const TeamList::Context& context) const = 0;
    // Asks every module on the field to announce itself again.
    virtual void rescan() = 0;
};
