#pragma once
#include "engine/core/Enum.h"

/// What kind of stage a road node is. No builder lays Bonus nodes.
HW_ENUM(LevelType, Level = 0, Boss = 1, Bonus = 2)
