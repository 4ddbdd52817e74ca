#pragma once
// The running game's progress record, one per game manager; it survives returns to the menu.

#include <cstdint>
#include <vector>

#include "engine/core/Fields.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace engine {
class Transform;
}
class RoadNode;

struct PlayerShared {
  HW_RECORD(PlayerShared);

  /// x and z are taken off the first node's start point to give where the cannon walks to.
  engine::Vec3 playerStartOffset{0, 0, 0};
  /// The level's road nodes in road order; recycled nodes stay as empty references.
  std::vector<engine::Ref<RoadNode>> nodeDetails;
  std::vector<engine::Ref<engine::Transform>> targetEnemies;
  float playerMovementTransitionTime = 2.5f;   ///< seconds of the walk to the first node
  /// Seconds of the curved slide between nodes. Left at 0 here: the game template must give a
  /// positive value.
  float playerNextLevelTransitionTime = 0.0f;
  int32_t currentNodeIndex = 0;                ///< index into nodeDetails of the node being played
  int32_t currencyBalance = 0;                 ///< live coin balance; the stored one is its copy
  int32_t currentLevelBalance = 0;
  int32_t currentStage = 1;                    ///< 1-based stage within the level
  int32_t currentLevel = 1;
  int32_t maxStages = 3;                       ///< stages of an ordinary level
  int32_t playerMaxEnergy = 30;                ///< energy for a giant; steps of the energy bar
  int32_t playerEnergy = 0;
  float currentFireRate = 0.0f;                ///< seconds between two shots
  /// Templates of the last road nodes played, newest last; the level builder keeps it short and
  /// reads it so a retried stage does not bring the same node a third time in a row.
  std::vector<engine::Ref<RoadNode>> recentRoads;
};
