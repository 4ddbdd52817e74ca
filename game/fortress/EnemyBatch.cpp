/*
 * Ties each member of a batch to a text key, so sizes, offsets and pacing can be reached by name;
 * the keys match the member names.
 */
#include "game/fortress/EnemyBatch.h"

void EnemyBatch::DeclareFields(engine::Fields<EnemyBatch>& f) {
  f.Add("totalSoldiers", &EnemyBatch::totalSoldiers);
  f.Add("totalGiants", &EnemyBatch::totalGiants);
  f.Add("totalDemolition", &EnemyBatch::totalDemolition);
  f.Add("spawnerMinOffset", &EnemyBatch::spawnerMinOffset);
  f.Add("spawnerMaxOffset", &EnemyBatch::spawnerMaxOffset);
  f.Add("fastSpawn", &EnemyBatch::fastSpawn);
  f.Add("spawnDelay", &EnemyBatch::spawnDelay);
}
