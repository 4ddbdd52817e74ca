/*
 * Registers the target, both offsets and the easing speed of a framing as named engine fields.
 */
#include "game/camera/CameraState.h"

#include "engine/core/Transform.h"

void CameraState::DeclareFields(engine::Fields<CameraState>& f) {
  f.Add("target", &CameraState::target);
  f.Add("transposeroffset", &CameraState::transposeroffset);
  f.Add("composerOffset", &CameraState::composerOffset);
  f.Add("speed", &CameraState::speed);
}
