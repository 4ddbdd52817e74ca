/*
 * Loads two unit templates from the source tree's data folder, copies them into a scene and checks
 * the copies' tags, layers and child transforms. The store is declared before the scene fixture,
 * so it outlives the copies.
 */
#include <gtest/gtest.h>

#include "engine/assets/AssetStore.h"
#include "engine/assets/TemplateStore.h"
#include "engine/core/Layers.h"
#include "support/SceneFixture.h"

using namespace engine;

TEST(DataTemplates, TheUnitTemplatesLoadAndAreCopiedIntoAScene) {
  TemplateStore store(std::string(HORDEWAY_SOURCE_DIR) + "/data");
  TemplateResult blue = store.Load("units/npc_blue.json");
  TemplateResult giant = store.Load("units/giant_blue.json");
  ASSERT_TRUE(blue) << blue.ErrorText();
  ASSERT_TRUE(giant) << giant.ErrorText();

  SceneFixture f;
  SceneObject& unit = f.scene.Instantiate(*blue.root, Vec3{1, 0, 4}, kIdentityRotation);
  SceneObject& big = f.scene.Instantiate(*giant.root, Vec3{-1, 0, 4}, kIdentityRotation);
  f.Frames(2);
  EXPECT_FALSE(unit.isPrototype());
  EXPECT_TRUE(unit.CompareTag("Allied"));
  EXPECT_EQ(unit.layer(), Layers::Allied);
  EXPECT_EQ(big.layer(), Layers::AlliedGiant);
  EXPECT_TRUE(big.CompareTag("Allied")) << "the giant is the soldier, scaled";
  const Transform* head = unit.transform().Find("Body/Head");
  const Transform* bigHead = big.transform().Find("Body/Head");
  ASSERT_NE(head, nullptr);
  ASSERT_NE(bigHead, nullptr);
  EXPECT_NEAR(head->position().y, 0.65f, 1e-5f);
  // World height is the soldier's times the giant's scale, 0.65 * 2.5 = 1.625, as the root stands
  // at y = 0.
  EXPECT_NEAR(bigHead->position().y, 0.65f * 2.5f, 1e-5f);
  EXPECT_NEAR(bigHead->lossyScale().x, 0.8f * 2.5f, 1e-5f);
  // Two copies of four objects each: the store's prototypes add nothing.
  EXPECT_EQ(f.scene.objectCount(), 2u * 4u);
}
