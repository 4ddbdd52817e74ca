/*
 * Draws x, y and z in that order, with three separate calls on the caller's generator.
 */
#include "game/util/RandomHelper.h"

namespace Utils {

engine::Vec3 RandomHelper::RandomVector3(engine::Random& random, float max) {
  const float x = random.Range(0.0f, max);
  const float y = random.Range(0.0f, max);
  const float z = random.Range(0.0f, max);
  return {x, y, z};
}

}  // namespace Utils
