#pragma once
// Applies the announced camera framing to the rig: the targets switch at once, the two offsets
// ease toward the framing's after every frame, by a fixed fraction of what is left.

#include "engine/core/Scene.h"
#include "engine/core/Signal.h"
#include "engine/render/VirtualCamera.h"
#include "game/camera/CameraState.h"

class CinemachineHandler : public engine::Component {
  HW_COMPONENT(CinemachineHandler, engine::Component)
 public:
  static void DeclareFields(engine::Fields<CinemachineHandler>& f);

  engine::Ref<engine::VirtualCamera> virtualCamera;  ///< the rig; the level builder sets its targets too
  /// Raised by the camera handler when it starts, before it announces anything.
  static engine::Signal<> CameraHandlerIsReady;
  /// The rig's aim and body. Our rig keeps the aim offset and the follow offset on one
  /// component, so both name it.
  engine::Ref<engine::VirtualCamera> composer;
  engine::Ref<engine::VirtualCamera> transposer;

  void Awake() override;
  void LateUpdate() override;
  void OnDestroy() override;

  void SetUp();
  void StartHandlingCamera();
  void HandleCameraState(const CameraState& framing);

  const CameraState& framing() const { return state; }
  float easingRate() const { return lerpSpeed; }

 private:
  CameraState state;       ///< the framing being applied; all zero until the first arrives
  float lerpSpeed = 10.0f;  ///< per second; each framing brings its own
  engine::Signal<>::ConnectionId readyConnection = 0;
  engine::Signal<CameraState>::ConnectionId framingConnection = 0;
};
