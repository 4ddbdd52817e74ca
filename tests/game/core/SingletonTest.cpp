/*
 * Checks how two kinds of singleton find, make and drop their instance. GameManager registers
 * itself in a static reference when its component is added and is made hidden if asked for before
 * one exists; Reviewer is looked up in the given scene or made visibly. The static reference
 * outlives a scene, so the tests also cover what remains after its object is gone.
 */
#include <gtest/gtest.h>

#include "game/core/GameManager.h"
#include "game/core/MonoBehaviourSingletion.h"
#include "tests/support/SceneFixture.h"

namespace {
class Reviewer : public Utils::MonoBehaviourSingletion<Reviewer> {
  HW_COMPONENT(Reviewer, Utils::MonoBehaviourSingletion<Reviewer>)
};
}  // namespace

TEST(GenericSingleton, TheFirstRegistersAndASecondDestroysItsOwnObject) {
  SceneFixture f;
  engine::SceneObject& first = f.scene.CreateObject("GameManager");
  GameManager& kept = first.AddComponent<GameManager>();
  engine::SceneObject& second = f.scene.CreateObject("GameManager (copy)");
  second.AddComponent<GameManager>();
  // Taken before the frame in which the duplicate goes, so the later check can see it gone without
  // touching the destroyed object.
  engine::Ref<engine::SceneObject> secondRef = &second;
  EXPECT_EQ(GameManager::instance.get(), &kept);
  f.Frames(1);
  EXPECT_FALSE(secondRef);
  EXPECT_EQ(GameManager::Instance(f.scene), &kept);
  EXPECT_EQ(f.scene.FindObjectsOfType<GameManager>().size(), 1u);
}

TEST(GenericSingleton, InstanceBeforeAnyExistsMakesAHiddenOneWithDefaults) {
  SceneFixture f;
  GameManager* made = GameManager::Instance(f.scene);
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(made->gameObject().hidden());
  EXPECT_EQ(made->playerShared.playerMaxEnergy, 30);
  EXPECT_EQ(made->tagKeys.TAG_ALLIEDHUB, "_AlliedHUB");
  EXPECT_EQ(GameManager::Instance(f.scene), made) << "made once";
}

TEST(GenericSingleton, AnInstanceGoneWithItsSceneIsFoundAgainInTheNext) {
  {
    SceneFixture old;
    old.scene.CreateObject("GameManager").AddComponent<GameManager>();
    ASSERT_TRUE(GameManager::instance);
  }
  EXPECT_FALSE(GameManager::instance) << "the stale reference tests empty";
  SceneFixture f;
  engine::SceneObject& holder = f.scene.CreateObject("GameManager");
  holder.SetActive(false);  // created without waking: nothing registered
  GameManager& present = holder.AddComponent<GameManager>();
  holder.SetActive(true);
  // Drops whatever the activation registered, so the next call has to search the scene instead of
  // returning a stored reference.
  GameManager::instance.Reset();
  EXPECT_EQ(GameManager::Instance(f.scene), &present) << "found by searching the scene";
}

TEST(MonoBehaviourSingletion, FindsTheOneInTheSceneOrMakesAVisibleOneNamedAfterItsType) {
  SceneFixture f;
  Reviewer* made = Reviewer::Instance(f.scene);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->gameObject().name(), "Reviewer");
  EXPECT_FALSE(made->gameObject().hidden());
  EXPECT_EQ(Reviewer::Instance(f.scene), made);

  SceneFixture other;
  // The first scene still holds its own Reviewer, so the answer must depend on the scene passed
  // in.
  Reviewer& placed = other.scene.CreateObject("placed").AddComponent<Reviewer>();
  EXPECT_EQ(Reviewer::Instance(other.scene), &placed);
}
