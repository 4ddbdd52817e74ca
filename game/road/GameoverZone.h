#pragma once
// The strip of road in front of the cannon: an enemy unit that walks into it loses the stage.
// Only a unit's body counts, not its trigger volumes, and one lost stage counts one defeat
// however many enemies get through.

#include "engine/core/Scene.h"

class GameManager;

class GameoverZone : public engine::Component {
  HW_COMPONENT(GameoverZone, engine::Component)
 public:
  void Start() override;
  void OnTriggerEnter(engine::Collider& other) override;

 private:
  engine::Ref<GameManager> gm;
};
