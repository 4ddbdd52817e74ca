#pragma once
// Chooses the camera framing for each game state.

#include "engine/core/Scene.h"
#include "engine/core/Signal.h"
#include "game/core/GameStates.h"

class CameraHandler : public engine::Component {
  HW_COMPONENT(CameraHandler, engine::Component)
 public:
  /// Raised by the game manager's state property on every state change, with the new state.
  static engine::Signal<GameStates> StateChanged;
};
