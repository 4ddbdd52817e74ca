#pragma once
#include "engine/core/Enum.h"

/// What kind of fortress: changes the sizes of the batches it sends.
HW_ENUM(FortTypes, normal = 0, castle = 1, gate = 2, wall = 3)
