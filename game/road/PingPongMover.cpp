/*
 * Registers the slide offsets that MazeTools adds to the starting position.
 */
#include "game/road/PingPongMover.h"

void PingPongMover::DeclareFields(engine::Fields<PingPongMover>& f) { f.Add("slideMoverArea", &PingPongMover::slideMoverArea); }
