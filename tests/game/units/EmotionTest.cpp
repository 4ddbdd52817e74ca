// What units show at the end of a stage, and the run clips enemies pick for themselves.

#include <algorithm>
#include <set>

#include <gtest/gtest.h>

#include "game/core/GameManager.h"
#include "game/units/NPC.h"
#include "tests/game/units/UnitFixture.h"

namespace {
// Clips are compared by address, so a copy with the same content would not count as a member of
// the list.
bool In(const std::vector<engine::AssetRef<engine::AnimationClip>>& clips, const engine::AnimationClip* clip) {
  return std::any_of(clips.begin(), clips.end(), [&](const auto& c) { return c.get() == clip; });
}

// A unit without an override controller gives null, just like a slot that was never filled. Null
// therefore means that the unit plays its default clip.
const engine::AnimationClip* Slot(const NPC& unit, const char* slot) {
  return unit.animatorOverrideController ? unit.animatorOverrideController->Get(slot).get() : nullptr;
}
}  // namespace

// The slot is named Defeat for both outcomes; what differs is the list the clip comes from. Allies
// use the victory list when the stage is won, while enemies and bombers use it when the stage is
// lost.
TEST(Emotion, EachUnitPicksOneClipOfItsSideOnceAndKeepsIt) {
  struct Case {
    const char* unit;
    GameStates state;
    bool victoryClip;
  };
  const Case cases[] = {
      {"ally", GameStates::victory, true},   {"ally", GameStates::defeat, false},
      {"enemy", GameStates::victory, false}, {"enemy", GameStates::defeat, true},
      {"bomber", GameStates::victory, false}, {"bomber", GameStates::defeat, true},
  };
  for (const Case& c : cases) {
    UnitFixture u;
    // The names are turned into strings first, because comparing two char pointers would compare
    // addresses and not letters.
    engine::SceneObject* model = std::string(c.unit) == "ally" ? u.allySoldier : std::string(c.unit) == "enemy" ? u.enemySoldier : u.bomber;
    std::vector<NPC*> units;
    for (int i = 0; i < 12; ++i) units.push_back(&u.Place(model, {i * 2.0f, 0, 0}));
    u.Frames(1);
    u.gm().SetGameState(c.state);
    u.Frames(1);
    std::vector<const engine::AnimationClip*> picked;
    std::set<const engine::AnimationClip*> distinct;
    const std::string label = std::string(c.unit) + " " + engine::EnumName(c.state);
    for (NPC* unit : units) {
      EXPECT_EQ(unit->currentState, NPCState::emotion) << label;
      const engine::AnimationClip* clip = Slot(*unit, "Defeat");
      EXPECT_TRUE(In(c.victoryClip ? u.victoryClips : u.defeatClips, clip)) << label;
      picked.push_back(clip);
      distinct.insert(clip);
    }
    // Twelve units make a chance match unlikely: with only two clips to pick from, all twelve
    // would agree once in 2048 runs.
    EXPECT_GT(distinct.size(), 1u) << label << ": picked at random";
    // A unit that picked again on each frame would almost surely change its clip within these
    // twenty frames.
    u.Frames(20);
    for (size_t i = 0; i < units.size(); ++i) {
      EXPECT_EQ(Slot(*units[i], "Defeat"), picked[i]) << label << ": picked once";
      EXPECT_EQ(units[i]->animator->GetInteger("State"), static_cast<int>(NPCState::emotion)) << label;
    }
  }
}

TEST(Emotion, AnEmptyClipListLeavesTheSlotAlone) {
  UnitFixture u;
  NPC& ally = u.Place(u.allySoldier, {0, 0, 0});
  // Cleared on the placed unit, not on the template. The unit must still enter the emotion state,
  // only without choosing from an empty list.
  ally.victoryAnimations.clear();
  u.Frames(1);
  u.gm().SetGameState(GameStates::victory);
  u.Frames(2);
  EXPECT_EQ(ally.currentState, NPCState::emotion);
  EXPECT_EQ(Slot(ally, "Defeat"), nullptr);
}

TEST(RunClip, EnemiesAndDemolitionMenRunWithARandomClipAndAlliesWithTheirOwn) {
  UnitFixture u;
  NPC& zombie = u.Place(u.enemySoldier, {0, 0, 0});
  NPC& bomber = u.Place(u.bomber, {3, 0, 0});
  NPC& ally = u.Place(u.allySoldier, {6, 0, 0});
  NPC& plain = u.Place(u.enemySoldier, {9, 0, 0});
  // Emptied before the first frame, because the run clip is chosen when the unit starts. This
  // enemy then keeps its default clip, as an ally does.
  plain.WalkingAnimations.clear();
  u.Frames(1);
  EXPECT_TRUE(In(u.runClips, Slot(zombie, "Running")));
  EXPECT_TRUE(In(u.runClips, Slot(bomber, "Running")));
  EXPECT_EQ(Slot(ally, "Running"), nullptr);
  EXPECT_EQ(Slot(plain, "Running"), nullptr);
  // Filling the slot is not enough: the animator has to be playing the chosen clip while the unit
  // walks.
  EXPECT_EQ(zombie.animator->currentClip(), Slot(zombie, "Running")) << "the walk plays it";
}
