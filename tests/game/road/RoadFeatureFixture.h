#pragma once
// A booted game in gameplay with room for road features: tests build their obstacles, turrets and
// units well away from the road the game laid, so nothing of the game's own meets them.

#include <string>

#include "engine/core/Layers.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Rigidbody.h"
#include "game/core/GameManager.h"
#include "game/units/NPC.h"
#include "tests/game/support/GameFixture.h"

struct RoadFeatureFixture : GameFixture {
  /// Far to the side of, and behind, the road.
  static constexpr engine::Vec3 kSite{40, 0, -40};

  /// `giantPowerLevel` goes into the preferences before the game boots.
  explicit RoadFeatureFixture(int giantPowerLevel = 1) {
    prefs.SetInt("giantPowerLevel", giantPowerLevel);
    Boot();
    gm().SetGameState(GameStates::gameplay);
  }

  /// A unit as the templates make one: a capsule 0.7 tall on a rigid body, without gravity and
  /// held in place unless `pushable`, so tests put it exactly where they want it. Plain NPC: it
  /// has no frame step of its own and stands still.
  NPC& Unit(const std::string& tag, engine::Vec3 position, MobType type = MobType::NormalGuy, bool pushable = false) {
    engine::SceneObject& o = scene.CreateObject(tag == "Allied" ? "Soldier" : "Zombie");
    o.SetTag(tag);
    o.SetLayer(tag == "Allied" ? engine::Layers::Allied : engine::Layers::Enemies);
    o.transform().SetPosition(position);
    auto& capsule = o.AddComponent<engine::CapsuleCollider>();
    capsule.SetRadius(0.15f);
    capsule.SetHeight(0.7f);
    capsule.SetCenter({0, 0.35f, 0});
    auto& body = o.AddComponent<engine::Rigidbody>();
    body.SetUseGravity(false);
    body.SetConstraints(pushable ? engine::RigidbodyConstraints::FreezeRotation : engine::RigidbodyConstraints::FreezeAll);
    NPC& npc = o.AddComponent<NPC>();
    npc.gm = &gm();
    npc.mobType = type;
    return npc;
  }

  /// A box trigger on `o`, `size` across, standing on the object's origin.
  static engine::BoxCollider& Trigger(engine::SceneObject& o, engine::Vec3 size) {
    auto& box = o.AddComponent<engine::BoxCollider>();
    box.SetIsTrigger(true);
    box.SetSize(size);
    box.SetCenter({0, size.y / 2, 0});
    return box;
  }

  float Now() const { return scene.time().time; }
  /// Runs until the game clock reads at least `t`.
  void RunTo(float t) {
    while (Now() < t - 1e-4f) Frames(1);
  }
};
