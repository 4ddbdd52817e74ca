/*
 * Registers the push wall's settings and running state. MazeTools overwrites both end positions at
 * start, but keeps the registered crowd counts and adjusts them as units enter and leave.
 */
#include "game/road/PushWall.h"

void PushWall::DeclareFields(engine::Fields<PushWall>& f) {
  f.Add("text", &PushWall::text);
  f.Add("redSurface", &PushWall::redSurface);
  f.Add("blueSurface", &PushWall::blueSurface);
  f.Add("graySurface", &PushWall::graySurface);
  f.Add("pusherMesh", &PushWall::pusherMesh);
  f.Add("objectsToDestroy", &PushWall::objectsToDestroy);
  f.Add("moveArea", &PushWall::moveArea);
  f.Add("forcePower", &PushWall::forcePower);
  f.Add("totalAlliedPusher", &PushWall::totalAlliedPusher);
  f.Add("totalEnemyPusher", &PushWall::totalEnemyPusher);
  f.Add("topPosition", &PushWall::topPosition);
  f.Add("bottomPosition", &PushWall::bottomPosition);
}
