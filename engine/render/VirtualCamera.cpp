/*
 * Steers a camera toward a followed object and turns it to a looked-at one, easing position and
 * aim point separately. Each step picks the camera, works out the undamped goals, moves the
 * camera, then turns it from its new place. The snap flag, set on enabling, makes the next step
 * that finds a camera skip the easing.
 */
#include "engine/render/VirtualCamera.h"

#include <cmath>

#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"

namespace engine {

HW_REGISTER_COMPONENT(VirtualCamera);

void VirtualCamera::DeclareFields(Fields<VirtualCamera>& f) {
  f.Add("follow", &VirtualCamera::follow);
  f.Add("lookAt", &VirtualCamera::lookAt);
  f.Add("followOffset", &VirtualCamera::followOffset);
  f.Add("aimOffset", &VirtualCamera::aimOffset);
  f.Add("binding", &VirtualCamera::binding);
  f.Add("positionDamping", &VirtualCamera::positionDamping);
  f.Add("aimDamping", &VirtualCamera::aimDamping);
  f.Add("fieldOfView", &VirtualCamera::fieldOfView);
  f.Add("camera", &VirtualCamera::camera);
}

void VirtualCamera::OnEnable() {
  RenderSystem::Of(scene()).Add(*this);
  snap_ = true;
}
void VirtualCamera::OnDisable() {
  if (RenderSystem* rs = scene().FindSystem<RenderSystem>()) rs->Remove(*this);
}

Camera* VirtualCamera::TargetCamera() const {
  if (Camera* c = camera.get()) return c;
  if (Camera* own = GetComponent<Camera>()) return own;
  return Camera::Main(scene());
}

Vec3 VirtualCamera::InBinding(const Transform& target, const Vec3& offset) const {
  switch (binding) {
    case FollowBinding::WorldSpace:
      return offset;
    case FollowBinding::LockToTargetWithWorldUp: {
      // Only the target's heading turns the offset, so a tumbling target does not roll the view.
      const Vec3 f = target.forward();
      const Vec3 flat{f.x, 0, f.z};
      // A target facing straight up or down has no heading to turn by, so the offset stays in
      // world axes.
      if (glm::length(flat) < 1e-5f) return offset;
      return LookRotation(flat, Vectors::up) * offset;
    }
    case FollowBinding::LockToTarget:
      return target.rotation() * offset;
  }
  return offset;
}

Vec3 VirtualCamera::DesiredPosition() const {
  if (const Transform* t = follow.get()) return t->position() + InBinding(*t, followOffset);
  // With nothing to follow, the camera's own position is the goal, so Step leaves it in place.
  if (const Camera* c = TargetCamera()) return c->transform().position();
  return transform().position();
}

Vec3 VirtualCamera::DesiredAimPoint() const {
  if (const Transform* t = lookAt.get()) return t->position() + InBinding(*t, aimOffset);
  return aimPoint_;
}

void VirtualCamera::Step(float dt) {
  Camera* cam = TargetCamera();
  if (!cam) return;
  Transform& ct = cam->transform();
  const Vec3 wantPos = DesiredPosition();
  const bool hasAim = static_cast<bool>(lookAt);
  // Without a lookAt, the aim starts one unit ahead of the camera, so a target assigned later is
  // eased in from that view.
  if (!hasAim && snap_) aimPoint_ = ct.position() + ct.forward();
  const Vec3 wantAim = hasAim ? DesiredAimPoint() : aimPoint_;
  // With damping 0.25, a dt of 0.1 covers 1 - e^-0.4, about 33% of the gap; two steps of 0.05
  // cover the same.
  auto blend = [dt](float damping) { return damping <= 0.0f ? 1.0f : 1.0f - std::exp(-std::max(0.0f, dt) / damping); };
  if (snap_) {
    ct.SetPosition(wantPos);
    aimPoint_ = wantAim;
    snap_ = false;
  } else {
    ct.SetPosition(ct.position() + (wantPos - ct.position()) * blend(positionDamping));
    aimPoint_ += (wantAim - aimPoint_) * blend(aimDamping);
  }
  // An aim point on top of the camera gives no direction, so the old rotation is kept.
  if (hasAim && glm::length(aimPoint_ - ct.position()) > 1e-4f) ct.SetRotation(LookRotation(aimPoint_ - ct.position(), Vectors::up));
  if (fieldOfView > 0.0f) cam->fieldOfView = fieldOfView;
}

}  // namespace engine
