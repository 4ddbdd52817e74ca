#pragma once
#include "engine/core/Enum.h"

/// Which network serves the ads. `PerferAdmob` asks the first network and falls back to the second.
HW_ENUM(AdProvider, Admob = 0, AppLovin = 1, PerferAdmob = 2)
