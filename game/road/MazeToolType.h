#pragma once
#include "engine/core/Enum.h"

/// What a maze tool does. The first three only move their object; the walls react to units.
HW_ENUM(MazeToolType, Disable = 0, PingPong = 1, PivotRotator = 2, PingPongRotator = 3, HitWall = 4, PushWall = 5)
