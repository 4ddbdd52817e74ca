/*
 * Lists the progress record's fields for the engine's field system, pairing each member with a
 * name and leaving the defaults to the header.
 */
#include "game/core/PlayerShared.h"

#include "engine/core/Transform.h"
#include "game/level/RoadNode.h"

// All the record's data members are listed. The names are plain strings, so renaming a member
// leaves its string unchanged, and a new member is not declared until it gets a line here.
void PlayerShared::DeclareFields(engine::Fields<PlayerShared>& f) {
  f.Add("playerStartOffset", &PlayerShared::playerStartOffset);
  f.Add("nodeDetails", &PlayerShared::nodeDetails);
  f.Add("targetEnemies", &PlayerShared::targetEnemies);
  f.Add("playerMovementTransitionTime", &PlayerShared::playerMovementTransitionTime);
  f.Add("playerNextLevelTransitionTime", &PlayerShared::playerNextLevelTransitionTime);
  f.Add("currentNodeIndex", &PlayerShared::currentNodeIndex);
  f.Add("currencyBalance", &PlayerShared::currencyBalance);
  f.Add("currentLevelBalance", &PlayerShared::currentLevelBalance);
  f.Add("currentStage", &PlayerShared::currentStage);
  f.Add("currentLevel", &PlayerShared::currentLevel);
  f.Add("maxStages", &PlayerShared::maxStages);
  f.Add("playerMaxEnergy", &PlayerShared::playerMaxEnergy);
  f.Add("playerEnergy", &PlayerShared::playerEnergy);
  f.Add("currentFireRate", &PlayerShared::currentFireRate);
  f.Add("recentRoads", &PlayerShared::recentRoads);
}
