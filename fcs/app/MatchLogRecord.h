#pragma once

// The record travels in the field snapshot, so it lives in the bottom layer.
#include "fcs/core/MatchLogRecord.h"
