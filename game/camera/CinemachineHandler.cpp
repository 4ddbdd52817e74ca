/*
 * Connects the rig to the announced framings in two steps: Awake waits for the ready signal, and
 * that signal makes it subscribe to SetCameraState. A framing switches the targets at once, while
 * LateUpdate moves the offsets.
 */
#include "game/camera/CinemachineHandler.h"

#include "engine/core/Math.h"
#include "game/camera/CameraHandler.h"

HW_REGISTER_COMPONENT(CinemachineHandler);

engine::Signal<> CinemachineHandler::CameraHandlerIsReady;

void CinemachineHandler::DeclareFields(engine::Fields<CinemachineHandler>& f) {
  f.Add("virtualCamera", &CinemachineHandler::virtualCamera);
}

void CinemachineHandler::Awake() {
  SetUp();
  engine::Ref<CinemachineHandler> self = this;
  readyConnection = CameraHandlerIsReady.Connect([self] {
    if (self) self->StartHandlingCamera();
  });
}

void CinemachineHandler::SetUp() {
  composer = virtualCamera;
  transposer = virtualCamera;
}

void CinemachineHandler::StartHandlingCamera() {
  if (framingConnection) return;  // a second ready handler must not make every framing apply twice
  engine::Ref<CinemachineHandler> self = this;
  framingConnection = CameraHandler::SetCameraState.Connect([self](const CameraState& framing) {
    if (self) self->HandleCameraState(framing);
  });
}

void CinemachineHandler::HandleCameraState(const CameraState& framing) {
  state = framing;
  if (engine::VirtualCamera* rig = virtualCamera.get()) {
    rig->follow = framing.target;
    rig->lookAt = framing.target;
  }
  lerpSpeed = framing.speed;
}

void CinemachineHandler::LateUpdate() {
  // The clamp keeps a long frame from overshooting. At speed 10 a 0.02 s frame gives k = 0.2, so
  // an offset 5 away closes by 1; a 0.25 s frame would give 2.5, is cut to 1 and lands exactly on
  // the framing.
  const float k = engine::Mathf::Clamp01(lerpSpeed * time().deltaTime);
  if (engine::VirtualCamera* body = transposer.get()) body->followOffset += (state.transposeroffset - body->followOffset) * k;
  if (engine::VirtualCamera* aim = composer.get()) aim->aimOffset += (state.composerOffset - aim->aimOffset) * k;
}

void CinemachineHandler::OnDestroy() {
  if (readyConnection) CameraHandlerIsReady.Disconnect(readyConnection);
  if (framingConnection) CameraHandler::SetCameraState.Disconnect(framingConnection);
  // Zero means not connected, which is what the tests above rely on.
  readyConnection = framingConnection = 0;
}
