#pragma once

// The match types live in the bottom layer, where every subsystem can reach them.
#include "fcs/core/MatchTypes.h"
