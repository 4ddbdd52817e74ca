#pragma once
#include "engine/core/Enum.h"

/// A kind of advertisement; `All` (every kind at once) is understood only by the adapters' loads.
HW_ENUM(AdType, Rewarded = 0, Interstitial = 1, Banner = 2, All = 3)
