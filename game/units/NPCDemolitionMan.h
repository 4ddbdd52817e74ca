#pragma once
// The suicide bomber fortresses send: walks like any enemy and, when an allied unit touches it,
// blows up, taking with it every allied unit inside its kill zone for a moment.

#include "engine/physics/SphereCollider.h"
#include "engine/render/ParticleSystem.h"
#include "game/units/NPC.h"

class NPCDemolitionMan : public NPC {
  HW_COMPONENT(NPCDemolitionMan, NPC)
 public:
  static void DeclareFields(engine::Fields<NPCDemolitionMan>& f);

  bool isAllied = false;                          ///< the spawning fortress makes it an enemy
  engine::Ref<engine::SphereCollider> killZone;   ///< a trigger sphere on its own object
  engine::Ref<engine::ParticleSystem> explosion;  ///< the blast template, shown when it is hit

  /// The unit's start-up, the kill zone off, then a random run clip.
  void Start() override;
  void Update() override;
  void OnTriggerEnter(engine::Collider& other) override;
  void OnTriggerStay(engine::Collider& other) override;

  /// The kill zone live for 0.05 s, then the bomber is gone.
  engine::Sequence Bombed();
  /// Sets the bomber off without a touch.
  void Demolish();

 private:
  /// The sphere on its own object, which is the kill zone whatever killZone names.
  engine::SphereCollider* Sphere() const { return GetComponent<engine::SphereCollider>(); }
  void Blast(engine::Collider& other);
  static engine::Sequence BombedSteps(engine::Ref<NPCDemolitionMan> self);
};
