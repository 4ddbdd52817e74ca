#pragma once
#include "engine/core/Math.h"
#include "engine/core/Random.h"

namespace Utils {

class RandomHelper {
 public:
  /// Each component drawn on its own from 0 to `max`, both ends included.
  static engine::Vec3 RandomVector3(engine::Random& random, float max);
};

}  // namespace Utils
