#pragma once
// Makes its object jitter about where it stood when the component was made. Hits that arrive
// during a shake start more shakes; they share one timer, so each resets it, all advance it, and
// the last to finish leaves the object back in place.
//
// The rest position is taken once, when the component is created: add it after the object has
// been put where it stays (the fortress adds its own at start, after the road node placed it).

#include "engine/core/Scene.h"

class ShakeTransforms : public engine::Component {
  HW_COMPONENT(ShakeTransforms, engine::Component)
 public:
  static void DeclareFields(engine::Fields<ShakeTransforms>& f);

 private:
  engine::Vec3 _startPos{0, 0, 0};   ///< world position when the component was made
  float _timer = 0.0f;               ///< seconds into the current shake
  engine::Vec3 _randomPos{0, 0, 0};  ///< the jitter's latest point

 public:
  float _time = 0.15f;               ///< length of one shake, seconds
  float _distance = 0.05f;           ///< radius of the jitter
  float _delayBetweenShakes = 0.0f;  ///< seconds between jitter steps; 0 is one step per frame

  void Awake() override;

  /// The jitter, as a sequence its caller owns.
  engine::Sequence Shake();

  const engine::Vec3& startPosition() const { return _startPos; }

 private:
  static engine::Sequence ShakeSteps(engine::Ref<ShakeTransforms> self);
};
