/*
 * Binds the spawn point, the three template lists and both delays to text keys; Transform is only
 * forward-declared in the header, so its full definition is included here.
 */
#include "game/fortress/SpawnerDefinitions.h"

#include "engine/core/Transform.h"

void SpawnerDefinitions::DeclareFields(engine::Fields<SpawnerDefinitions>& f) {
  f.Add("spawnLocation", &SpawnerDefinitions::spawnLocation);
  f.Add("soldierTransforms", &SpawnerDefinitions::soldierTransforms);
  f.Add("giantTransforms", &SpawnerDefinitions::giantTransforms);
  f.Add("demolitionTransforms", &SpawnerDefinitions::demolitionTransforms);
  f.Add("loopDelay", &SpawnerDefinitions::loopDelay);
  f.Add("firstSpawnDelay", &SpawnerDefinitions::firstSpawnDelay);
}
