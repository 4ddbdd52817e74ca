#pragma once
#include <cstdint>

#include "engine/core/Fields.h"

/// What each unit kind costs in a batch's budget.
struct UnitScores {
  HW_RECORD(UnitScores);

  int32_t demolitionPoint = 4;
  int32_t giantPoint = 2;
  int32_t normalSoldier = 1;
};
