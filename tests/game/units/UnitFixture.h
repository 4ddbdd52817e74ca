#pragma once
// A booted game in gameplay with unit templates built in code, for placing units by hand and
// watching them walk, sense and fight:
//
//   UnitFixture u;
//   NPC& ally = u.Place(u.allySoldier, {0, 0, 0});            // faces +z
//   NPC& zombie = u.Place(u.enemySoldier, {0, 0, 0.35f}, 180);  // faces the ally
//   u.Frames(1);
//
// Units float (no gravity) and stand still unless a test gives them a speed, so distances are
// exact; the prototypes carry real colliders on the game's layers, so the feelers see them.

#include <memory>
#include <vector>

#include "engine/anim/AnimationClip.h"
#include "engine/anim/AnimatorController.h"
#include "tests/game/support/GameFixture.h"

class NPC;
class NPCFortress;
class NPCMultipliers;

struct UnitFixture : GameFixture {
  UnitFixture();
  ~UnitFixture();

  /// A copy of `prototype` at `position`, turned `yaw` degrees, set up the way spawners do.
  NPC& Place(engine::SceneObject* prototype, engine::Vec3 position, float yaw = 0.0f);
  /// A fortress (a 1 x 1 x 1 box on "Enemies" whose near face is 0.5 in front of its pivot),
  /// listed first among the current node's fortresses when `listed`.
  NPCFortress& PlaceFortress(engine::Vec3 position, bool listed = true);
  NPCMultipliers& PlaceGate(engine::Vec3 position, bool killer);

  /// How many objects named `name` are in the scene (effects, units).
  int Count(const std::string& name) const;
  /// Coins sent flying to the counter since the game started (each pays as it lands).
  int CoinsFlown() const;
  int Balance() const;
  int Kills() const;

  engine::SceneObject* allySoldier = nullptr;
  engine::SceneObject* allyGiant = nullptr;
  engine::SceneObject* enemySoldier = nullptr;
  engine::SceneObject* enemyGiant = nullptr;
  engine::SceneObject* bomber = nullptr;
  engine::SceneObject* fortressModel = nullptr;
  engine::SceneObject* gateModel = nullptr;

  std::shared_ptr<engine::AnimatorController> controller;
  std::vector<engine::AssetRef<engine::AnimationClip>> victoryClips, defeatClips, runClips;
};
