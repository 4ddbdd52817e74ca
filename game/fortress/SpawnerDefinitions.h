#pragma once
#include <cstdint>
#include <vector>

#include "engine/core/Fields.h"
#include "engine/core/Ref.h"

namespace engine {
class Transform;
}

/// Where a fortress's units appear, which templates they are copied from, and the pauses of its
/// schedule.
struct SpawnerDefinitions {
  HW_RECORD(SpawnerDefinitions);

  engine::Ref<engine::Transform> spawnLocation;                    ///< where units appear and which way they face
  std::vector<engine::Ref<engine::Transform>> soldierTransforms;   ///< one is picked at random per unit
  std::vector<engine::Ref<engine::Transform>> giantTransforms;
  std::vector<engine::Ref<engine::Transform>> demolitionTransforms;
  int32_t loopDelay = 1;         ///< seconds between batches
  float firstSpawnDelay = 1.0f;  ///< seconds before the first batch
};
