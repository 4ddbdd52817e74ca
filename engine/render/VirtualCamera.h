#pragma once
// VirtualCamera: a camera rig that keeps a follow offset from the object it follows and aims
// at the object it looks at, shifted by an aim offset, each eased with its own damping. It
// drives a Camera after every LateUpdate of the frame, so game code that moves targets or
// offsets in Update or LateUpdate is seen in the same frame.
//
// Damping is a time constant in seconds: after `damping` seconds the rig has covered about
// 63% of the way to where it should be, whatever the frame rate; 0 snaps.

#include "engine/core/Scene.h"

namespace engine {

class Camera;

HW_ENUM(FollowBinding, WorldSpace, LockToTargetWithWorldUp, LockToTarget)

class VirtualCamera : public Component {
  HW_COMPONENT(VirtualCamera, Component)
 public:
  static void DeclareFields(Fields<VirtualCamera>& f);

  Ref<Transform> follow;                 ///< what the rig keeps its offset from
  Ref<Transform> lookAt;                 ///< what the rig aims at
  Vec3 followOffset{0, 6, -8};           ///< where the camera sits relative to `follow`
  Vec3 aimOffset{0, 0, 0};               ///< the point aimed at, relative to `lookAt`
  FollowBinding binding = FollowBinding::LockToTargetWithWorldUp;  ///< the axes offsets are in
  float positionDamping = 0.25f;         ///< seconds
  float aimDamping = 0.1f;               ///< seconds
  float fieldOfView = 0.0f;              ///< degrees; 0 leaves the camera's own
  Ref<Camera> camera;                    ///< none: the camera on this object, else the main one

  /// Where the rig wants the camera and the point it wants to aim at, with no damping.
  Vec3 DesiredPosition() const;
  Vec3 DesiredAimPoint() const;
  /// The next step jumps straight to the desired placement (a cut, not a glide).
  void SnapToTargets() { snap_ = true; }

  /// Moves the camera one frame of `dt` seconds toward its placement (the render system calls
  /// it after LateUpdate).
  void Step(float dt);
  const Vec3& aimPoint() const { return aimPoint_; }

  void OnEnable() override;
  void OnDisable() override;
  int registryIndex = -1;

 private:
  Camera* TargetCamera() const;
  Vec3 InBinding(const Transform& target, const Vec3& offset) const;

  bool snap_ = true;
  Vec3 aimPoint_{0, 0, 0};
};

}  // namespace engine
