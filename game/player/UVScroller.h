#pragma once
// Scrolls the cannon's tread texture while the cannon drives between road nodes.

#include "engine/core/Scene.h"

class UVScroller : public engine::Component {
  HW_COMPONENT(UVScroller, engine::Component)
 public:
  float xSpeed = 0.0f;  ///< what "_XSpeed" was last set to
  float ySpeed = 0.0f;  ///< what "_YSpeed" was last set to

  void SetScrollingSpeed(float xSpeed, int ySpeed);
};
