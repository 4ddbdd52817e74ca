#pragma once
#include "engine/core/Enum.h"

namespace Utils {

/// The curves a tween can follow. Stored as a 32-bit integer; undeclared values ease linearly.
HW_ENUM(EaseType, CircInOut = 0, CircOut = 1, Cubic = 2, Linear = 3, ExpoIn = 4)

}  // namespace Utils
