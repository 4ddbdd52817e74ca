#pragma once
// A sample of the generic pools for designers: five particle systems made up front; a press of
// the right mouse button takes one out and holds it, every later press gives the held one back.
// Not used by the game.

#include "engine/core/Scene.h"
#include "engine/render/ParticleSystem.h"

class GenericPoolUsageExample : public engine::Component {
  HW_COMPONENT(GenericPoolUsageExample, engine::Component)
 public:
  static void DeclareFields(engine::Fields<GenericPoolUsageExample>& f);

  engine::Ref<engine::ParticleSystem> particle;  ///< the template the pool copies

  void Start() override;
  void Update() override;
  void OnDestroy() override;

  /// What a press of the right button does.
  void Press();

 private:
  engine::Ref<engine::ParticleSystem> held;
  bool tookOne = false;
};
