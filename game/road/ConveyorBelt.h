#pragma once
// A conveyor belt across the road: units on it walk faster (or, on a reverse belt, slower) and
// get their own speed back when they step off. Its texture scrolls the way it runs.

#include "engine/core/Scene.h"
#include "engine/render/MaterialPropertyBlock.h"

class ConveyorBelt : public engine::Component {
  HW_COMPONENT(ConveyorBelt, engine::Component)
 public:
  static void DeclareFields(engine::Fields<ConveyorBelt>& f);

  bool isReverseMode = false;      ///< runs against the units and slows them
  float speedMultiplier = 3.0f;
  float uvSpeedMultiplier = 0.8f;  ///< texture scroll, texture lengths per second

  void Update() override;
  void OnTriggerEnter(engine::Collider& other) override;
  void OnTriggerExit(engine::Collider& other) override;

  /// The texture's offset along v at game time `t`: in (-1, 0] running forward, [0, 1) in reverse.
  float TextureOffset(float t) const;

 private:
  /// The offset goes into a per-renderer block: the belt keeps sharing its material's draw call.
  engine::MaterialPropertyBlock block;
};
