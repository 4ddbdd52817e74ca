#pragma once
// A pick-up that turns the allied soldier who takes it into a giant, for good.

#include "game/road/PowerUp.h"

class PowerUpToGiant : public PowerUp {
  HW_COMPONENT(PowerUpToGiant, PowerUp)
 public:
  void OnTriggerEnter(engine::Collider& other) override;
};
