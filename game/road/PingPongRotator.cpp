/*
 * Registers both swing ends, which MazeTools converts to quaternions during play.
 */
#include "game/road/PingPongRotator.h"

void PingPongRotator::DeclareFields(engine::Fields<PingPongRotator>& f) {
  f.Add("rotationFrom", &PingPongRotator::rotationFrom);
  f.Add("rotationTo", &PingPongRotator::rotationTo);
}
