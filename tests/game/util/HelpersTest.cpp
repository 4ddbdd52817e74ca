/*
 * Covers three small helpers: wrapping a list index, drawing a random vector, and clearing or
 * activating a transform's children.
 */
#include <gtest/gtest.h>

#include "engine/core/Random.h"
#include "game/util/ListUtils.h"
#include "game/util/RandomHelper.h"
#include "game/util/TransformEx.h"
#include "tests/support/SceneFixture.h"

TEST(ListUtils, ClampListIndexWrapsEitherWay) {
  struct Case {
    int index, size, expected;
  };
  // Negative indices are the hard part, as the C++ remainder keeps the sign: -6 % 5 is -1, which
  // needs 5 added to give 4. But -10 % 5 is already 0 and must not become 5.
  const Case cases[] = {{-1, 5, 4}, {5, 5, 0}, {7, 5, 2}, {0, 5, 0}, {-6, 5, 4}, {-10, 5, 0}, {3, 1, 0}};
  for (const Case& c : cases) EXPECT_EQ(ListUtils::ClampListIndex(c.index, c.size), c.expected) << c.index << " in " << c.size;
}

TEST(RandomHelper, RandomVector3StaysInsideItsRangeAndIsZeroForZero) {
  engine::Random random(3);
  EXPECT_EQ(Utils::RandomHelper::RandomVector3(random, 0.0f), (engine::Vec3{0, 0, 0}));
  bool sawDifferentComponents = false;
  // The seed is fixed, so the 200 draws are the same on each run. Components run from 0 up to the
  // range, not to either side of zero.
  for (int i = 0; i < 200; ++i) {
    const engine::Vec3 v = Utils::RandomHelper::RandomVector3(random, 2.0f);
    for (float c : {v.x, v.y, v.z}) {
      EXPECT_GE(c, 0.0f);
      EXPECT_LE(c, 2.0f);
    }
    sawDifferentComponents |= v.x != v.y;
  }
  EXPECT_TRUE(sawDifferentComponents) << "components are drawn on their own";
}

TEST(TransformEx, ClearDestroysDirectChildrenOnlyAndEnableAllActivatesThem) {
  SceneFixture f;
  engine::SceneObject& hub = f.scene.CreateObject("_AlliedHUB");
  engine::SceneObject& a = f.scene.CreateObject("a", &hub.transform());
  engine::SceneObject& b = f.scene.CreateObject("b", &hub.transform());
  engine::SceneObject& grandchild = f.scene.CreateObject("c", &a.transform());
  a.SetActive(false);
  TransformEx::EnableAll(hub.transform());
  EXPECT_TRUE(a.activeSelf());
  // The grandchild's own flag was never off; it was hidden by its parent alone.
  EXPECT_TRUE(grandchild.activeInHierarchy());

  // Refs turn false once their object is destroyed, so they can be tested after the frame where
  // plain references could not.
  engine::Ref<engine::SceneObject> refA = &a, refB = &b, refC = &grandchild, refHub = &hub;
  EXPECT_EQ(&TransformEx::Clear(hub.transform()), &hub.transform());
  f.Frames(1);
  EXPECT_FALSE(refA);
  EXPECT_FALSE(refB);
  EXPECT_FALSE(refC) << "gone with its parent";
  EXPECT_TRUE(refHub);
}
