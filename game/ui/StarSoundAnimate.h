#pragma once
// Each star of a reward plays a little higher than the one before; animation events call it.

#include "engine/core/Scene.h"

class StarSoundAnimate : public engine::Component {
  HW_COMPONENT(StarSoundAnimate, engine::Component)
 public:
  static void DeclareFields(engine::Fields<StarSoundAnimate>& f);

  float _pitch = 1.0f;

  void ResetPitch() { _pitch = 1.0f; }
  /// Plays starPop at the current pitch, then raises it by 0.1.
  void PlayWithIncreasingPitch();
};
