#pragma once
// Chooses the camera framing for each game state and announces it. It never touches the rig
// itself: whoever listens to SetCameraState applies the framing.

#include "engine/core/Scene.h"
#include "engine/core/Signal.h"
#include "game/camera/CameraState.h"
#include "game/core/GameStates.h"

class CameraHandler : public engine::Component {
  HW_COMPONENT(CameraHandler, engine::Component)
 public:
  static void DeclareFields(engine::Fields<CameraHandler>& f);

  /// Announces the framing to apply.
  static engine::Signal<CameraState> SetCameraState;
  /// Raised by the game manager's state property on every state change, with the new state.
  static engine::Signal<GameStates> StateChanged;

  CameraState menuState;        ///< menu framing; its target is filled in at run time
  CameraState battleState;      ///< gameplay framing; target filled in at run time
  CameraState transitionState;  ///< celebration and slide framing; target filled in at run time

  void Start() override;
  void OnDestroy() override;

  /// Frames the level builder's cannon standing point with the menu framing, once the scene is
  /// built; nothing before that.
  void SetMenuStateTarget();
  /// Picks the framing of `state` and announces it.
  void HandleCurrentState(GameStates state);
  /// Announces the framing last chosen.
  void HandleCameraState();

  const CameraState& current() const { return currentState; }

 private:
  CameraState currentState;  ///< the framing last chosen
  engine::Signal<GameStates>::ConnectionId stateConnection = 0;
};
