#pragma once
// A headless scene with physics at one 0.02 s step per frame, and builders for the bodies the
// physics tests use: static boxes, walls, triggers and capsule units like the game's.

#include <functional>
#include <string>

#include "engine/core/Scene.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "support/SceneFixture.h"

/// Logs "<own object>:<Enter|Stay|Exit>:<other collider's object>" and can act on an event.
class TriggerSpy : public engine::Component {
  HW_COMPONENT(TriggerSpy, engine::Component)
 public:
  CallLog* log = nullptr;
  std::function<void(TriggerSpy&, const char* event, engine::Collider& other)> onEvent;

  void OnTriggerEnter(engine::Collider& other) override { Note("Enter", other); }
  void OnTriggerStay(engine::Collider& other) override { Note("Stay", other); }
  void OnTriggerExit(engine::Collider& other) override { Note("Exit", other); }

 private:
  void Note(const char* event, engine::Collider& other) {
    if (log) log->Add(name(), std::string(event) + ":" + other.name());
    if (onEvent) onEvent(*this, event, other);
  }
};

/// Moves its object by `velocity` every frame through the transform, as the game's units walk.
class Walker : public engine::Component {
  HW_COMPONENT(Walker, engine::Component)
 public:
  engine::Vec3 velocity{0, 0, 0};
  void Update() override { transform().SetPosition(transform().position() + velocity * time().deltaTime); }
};

struct PhysicsFixture : SceneFixture {
  PhysicsFixture() { physics().SetGravity({0, -9.8f, 0}); }

  engine::PhysicsWorld& physics() { return scene.System<engine::PhysicsWorld>(); }

  engine::SceneObject& Box(const std::string& name, const engine::Vec3& position, const engine::Vec3& size,
                           int layer = engine::Layers::Default, bool trigger = false) {
    engine::SceneObject& o = scene.CreateObject(name);
    o.SetLayer(layer);
    o.transform().SetPosition(position);
    auto& box = o.AddComponent<engine::BoxCollider>();
    box.SetSize(size);
    box.SetIsTrigger(trigger);
    return o;
  }

  /// A unit as the game makes them: a 0.15 radius, 0.7 tall capsule with its centre at
  /// `position`, and a rigid body that may not turn.
  engine::SceneObject& Unit(const std::string& name, const engine::Vec3& position,
                            int layer = engine::Layers::Allied, bool gravity = true) {
    engine::SceneObject& o = scene.CreateObject(name);
    o.SetLayer(layer);
    o.SetTag("Allied");
    o.transform().SetPosition(position);
    auto& capsule = o.AddComponent<engine::CapsuleCollider>();
    capsule.SetRadius(0.15f);
    capsule.SetHeight(0.7f);
    auto& rb = o.AddComponent<engine::Rigidbody>();
    rb.SetUseGravity(gravity);
    rb.SetConstraints(engine::RigidbodyConstraints::FreezeRotation);
    return o;
  }

  /// A ground slab whose top is y = 0.
  engine::SceneObject& Ground(int layer = engine::Layers::Default) {
    return Box("Ground", {0, -0.5f, 0}, {40, 1, 40}, layer);
  }

  TriggerSpy& Spy(engine::SceneObject& o, CallLog& log) {
    auto& spy = o.AddComponent<TriggerSpy>();
    spy.log = &log;
    return spy;
  }
};
