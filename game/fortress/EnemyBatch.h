#pragma once
#include <cstdint>

#include "engine/core/Fields.h"

/// One batch of enemy units a fortress sends.
struct EnemyBatch {
  HW_RECORD(EnemyBatch);

  int32_t totalSoldiers = 0;
  int32_t totalGiants = 0;
  int32_t totalDemolition = 0;
  float spawnerMinOffset = -0.7f;  ///< range of the sideways (world x) offset of a spawned unit
  float spawnerMaxOffset = 0.7f;
  bool fastSpawn = false;          ///< one unit per frame instead of spawnDelay apart
  float spawnDelay = 0.3f;         ///< seconds after each spawned unit
};
