/*
 * Registers the spawn point list under the name "spawnPoints".
 */
#include "game/road/SpawnPointOrder.h"

#include "engine/core/Transform.h"

void SpawnPointOrder::DeclareFields(engine::Fields<SpawnPointOrder>& f) { f.Add("spawnPoints", &SpawnPointOrder::spawnPoints); }
