#pragma once
#include <cstdint>

#include "engine/core/Fields.h"

/// Pick-ups collected in the run.
struct CollectedPowerUps {
  HW_RECORD(CollectedPowerUps);

  int32_t landMine = 0;  ///< land-mine pick-ups collected
};
