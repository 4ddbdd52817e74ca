/*
 * Pins what callers may rely on from Random: the integer Range is half-open, float draws stay
 * within inclusive bounds, and equal seeds give equal streams. Each test seeds its own generator,
 * so a failure shows up again on the next run.
 */
#include <gtest/gtest.h>

#include <set>

#include "engine/core/Random.h"

using namespace engine;

TEST(Random, IntegerRangeExcludesItsUpperBound) {
  Random r(42);
  std::set<int> seen;
  for (int i = 0; i < 2000; ++i) {
    const int v = r.Range(3, 7);
    ASSERT_GE(v, 3);
    ASSERT_LT(v, 7);
    seen.insert(v);
  }
  EXPECT_EQ(seen, (std::set<int>{3, 4, 5, 6}));
  EXPECT_EQ(r.Range(5, 5), 5);
  EXPECT_EQ(r.Range(5, 2), 5) << "an empty range gives its lower bound";
  EXPECT_EQ(r.Range(0, 1), 0);
}

TEST(Random, FloatRangeIncludesBothBounds) {
  Random r(7);
  // Both start at the far end, so the first draw replaces them.
  float lo = 1, hi = 0;
  for (int i = 0; i < 200000; ++i) {
    const float v = r.value();
    ASSERT_GE(v, 0.0f);
    ASSERT_LE(v, 1.0f);
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  EXPECT_LT(lo, 1e-3f);
  EXPECT_GT(hi, 1.0f - 1e-3f);
  for (int i = 0; i < 1000; ++i) {
    const float v = r.Range(-2.0f, 2.0f);
    ASSERT_GE(v, -2.0f);
    ASSERT_LE(v, 2.0f);
  }
  EXPECT_EQ(r.Range(1.5f, 1.5f), 1.5f);
}

TEST(Random, TheSameSeedReplaysTheSameDraws) {
  Random a(99), b(99), c(100);
  bool differs = false;
  for (int i = 0; i < 50; ++i) {
    const int x = a.Range(0, 1000);
    EXPECT_EQ(x, b.Range(0, 1000));
    // The draw from c happens on each pass, as |= does not short-circuit, so the three generators
    // stay in step.
    differs |= x != c.Range(0, 1000);
  }
  EXPECT_TRUE(differs);
}

TEST(Random, InsideUnitSphereStaysInside) {
  Random r(3);
  for (int i = 0; i < 1000; ++i) EXPECT_LE(glm::length(r.insideUnitSphere()), 1.0f + 1e-6f);
  EXPECT_NEAR(glm::length(r.onUnitSphere()), 1.0f, 1e-5f);
}
