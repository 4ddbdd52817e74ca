#pragma once
#include "engine/core/Transform.h"

class TransformEx {
 public:
  /// Destroys the object of every direct child (at the end of the frame, like any destruction).
  static engine::Transform& Clear(engine::Transform& transform);
  /// Activates the object of every direct child.
  static engine::Transform& EnableAll(engine::Transform& transform);
};
