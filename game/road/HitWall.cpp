/*
 * Registers the breakable wall's settings and its counter, which MazeTools resets from health at
 * start.
 */
#include "game/road/HitWall.h"

void HitWall::DeclareFields(engine::Fields<HitWall>& f) {
  f.Add("text", &HitWall::text);
  f.Add("health", &HitWall::health);
  f.Add("useRange", &HitWall::useRange);
  f.Add("range", &HitWall::range);
  f.Add("isRequireQueueNpc", &HitWall::isRequireQueueNpc);
  f.Add("currentHealth", &HitWall::currentHealth);
}
