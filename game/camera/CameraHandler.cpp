/*
 * Turns game states into camera framings: a state picks one of three stored framings, in most
 * cases fills in its target from the road or the cannon, and a copy goes out on SetCameraState.
 * Start subscribes to StateChanged, then lets the rig's handler subscribe, and only then sends the
 * first framing, by a delayed call if this scene has no game manager yet.
 */
#include "game/camera/CameraHandler.h"

#include "game/camera/CinemachineHandler.h"
#include "game/core/GameManager.h"
#include "game/level/RoadNode.h"
#include "game/level/StartNode.h"
#include "game/player/Player.h"

HW_REGISTER_COMPONENT(CameraHandler);

engine::Signal<CameraState> CameraHandler::SetCameraState;
engine::Signal<GameStates> CameraHandler::StateChanged;

void CameraHandler::DeclareFields(engine::Fields<CameraHandler>& f) {
  f.Add("menuState", &CameraHandler::menuState);
  f.Add("battleState", &CameraHandler::battleState);
  f.Add("transitionState", &CameraHandler::transitionState);
}

void CameraHandler::Start() {
  engine::Ref<CameraHandler> self = this;
  // The signal is static and can outlive this component, so the callback tests its reference
  // before using it.
  stateConnection = StateChanged.Connect([self](GameStates state) {
    if (self) self->HandleCurrentState(state);
  });
  // Must come before the first framing: the rig's handler connects to SetCameraState in answer to
  // this.
  if (CinemachineHandler::CameraHandlerIsReady.HasListeners()) CinemachineHandler::CameraHandlerIsReady.Emit();
  // Only a game manager that is really there: asking for the singleton would make a bare one.
  if (GameManager::instance && GameManager::instance->sceneOrNull() == &scene()) {
    SetMenuStateTarget();
  } else {
    Invoke("SetMenuStateTarget", [self] {
      if (self) self->SetMenuStateTarget();
    }, 1.0f);
  }
}

void CameraHandler::OnDestroy() {
  if (stateConnection) StateChanged.Disconnect(stateConnection);
  stateConnection = 0;
}

void CameraHandler::SetMenuStateTarget() {
  GameManager* gm = GameManager::instance.get();
  if (!gm || !gm->startNode) return;
  menuState.target = gm->startNode->playerAttachPoint;
  currentState = menuState;
  HandleCameraState();
}

namespace {
// Empty when the node or its start point is missing; the framing is then still announced, without
// a target.
engine::Ref<engine::Transform> CurrentStartPoint(GameManager* gm) {
  RoadNode* node = gm ? gm->GetCurrentNode(0) : nullptr;
  if (!node || !node->startPosition) return {};
  return &node->startPosition->transform();
}

engine::Ref<engine::Transform> Cannon(GameManager* gm) {
  if (!gm || !gm->player) return {};
  return &gm->player->transform();
}
}  // namespace

void CameraHandler::HandleCurrentState(GameStates state) {
  GameManager* gm = GameManager::instance.get();
  switch (state) {
    case GameStates::menu:
      currentState = menuState;
      break;
    case GameStates::gameplay:
      battleState.target = CurrentStartPoint(gm);
      currentState = battleState;
      break;
    case GameStates::freeze:
      // Stored in menuState itself, so later menu framings keep this target until
      // SetMenuStateTarget sets another.
      menuState.target = Cannon(gm);
      currentState = menuState;
      break;
    case GameStates::victory:
      transitionState.target = Cannon(gm);
      currentState = transitionState;
      break;
    case GameStates::celebrate:
      transitionState.target = CurrentStartPoint(gm);
      currentState = transitionState;
      break;
    case GameStates::pause:
    case GameStates::defeat:
      break;
  }
  // Announced in every state, so a defeat re-sends the framing in use.
  HandleCameraState();
}

void CameraHandler::HandleCameraState() {
  if (SetCameraState.HasListeners()) SetCameraState.Emit(currentState);
}
