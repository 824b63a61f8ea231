#pragma once

#include <QString>

// Whether a window can be opened at all, asked before Qt tries and aborts.
namespace DisplayCheck {

// Empty when the display that Qt will use is there; otherwise one line that
// names what is missing and how to run instead. argv may hold "-platform NAME".
QString Problem(int argc, char** argv);

}
