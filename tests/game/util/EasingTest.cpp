/*
 * Pins the easing curves to values worked out by hand, then checks the dispatcher that picks a
 * curve by EaseType and its per-component Vec3 form. The later tests lean on the first: once the
 * curves are known, dispatch is compared with literals or with a direct curve call.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "game/util/Ease.h"
#include "game/util/Easing.h"

using Utils::Easing;
using Utils::EaseType;

TEST(Easing, CurvesHitTheirKnownValues) {
  struct Case {
    const char* name;
    float (*curve)(float);
    float x, expected;
  };
  // CubicInOut(0.25) is 4 * 0.25^3 = 0.0625, and 0.75 mirrors it as 1 - 0.5^3 / 2 = 0.9375.
  // Cubic(0.5) = 0.875 is 1 - 0.5^3, so Cubic is fast first and slow at the end.
  const Case cases[] = {
      {"ExpoIn(0)", Easing::ExpoIn, 0.0f, 0.0f},
      {"ExpoIn(1)", Easing::ExpoIn, 1.0f, 1.0f},
      {"ExpoIn(0.5)", Easing::ExpoIn, 0.5f, 1.0f / 32.0f},
      {"CubicInOut(0.5)", Ease::CubicInOut, 0.5f, 0.5f},
      {"CubicInOut(0.25)", Ease::CubicInOut, 0.25f, 4.0f / 64.0f},
      {"CubicInOut(0.75)", Ease::CubicInOut, 0.75f, 1.0f - 0.125f / 2.0f},
      {"CircInOut(0.5)", Easing::CircInOut, 0.5f, 0.5f},
      {"CircInOut(0.25)", Easing::CircInOut, 0.25f, (1.0f - std::sqrt(0.75f)) / 2.0f},
      {"CircInOut(1)", Easing::CircInOut, 1.0f, 1.0f},
      {"CircOut(0)", Easing::CircOut, 0.0f, 0.0f},
      {"CircOut(1)", Easing::CircOut, 1.0f, 1.0f},
      {"Cubic(0)", Easing::Cubic, 0.0f, 0.0f},
      {"Cubic(1)", Easing::Cubic, 1.0f, 1.0f},
      {"Cubic(0.5)", Easing::Cubic, 0.5f, 0.875f},
      {"Linear(0.3)", Easing::Linear, 0.3f, 0.3f},
  };
  for (const Case& c : cases) EXPECT_NEAR(c.curve(c.x), c.expected, 1e-6f) << c.name;
}

TEST(Easing, EaseDispatchesByTypeAndPassesUnknownTypesThrough) {
  EXPECT_FLOAT_EQ(Easing::Ease(0.3f, static_cast<EaseType>(7)), 0.3f);
  EXPECT_FLOAT_EQ(Easing::Ease(0.3f, static_cast<EaseType>(-1)), 0.3f);
  EXPECT_FLOAT_EQ(Easing::Ease(0.5f, EaseType::ExpoIn), 1.0f / 32.0f);
  EXPECT_FLOAT_EQ(Easing::Ease(0.5f, EaseType::Cubic), 0.875f);
  EXPECT_FLOAT_EQ(Easing::Ease(0.25f, EaseType::CircOut), Easing::CircOut(0.25f));
  EXPECT_FLOAT_EQ(Easing::Ease(0.25f, EaseType::CircInOut), Easing::CircInOut(0.25f));
}

TEST(Easing, VectorEaseWorksPerComponentAndKeepsExactZeros) {
  const engine::Vec3 eased = Easing::Ease(engine::Vec3{0.0f, 0.5f, 1.0f}, EaseType::ExpoIn);
  // Compared exactly: plain 2^(10(x - 1)) would leave about 0.001 at zero, so a still axis would
  // drift.
  EXPECT_EQ(eased.x, 0.0f);
  EXPECT_FLOAT_EQ(eased.y, 1.0f / 32.0f);
  EXPECT_FLOAT_EQ(eased.z, 1.0f);
}
