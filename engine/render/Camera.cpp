/*
 * Converts between the scene and the pixels of the view a camera draws into, and picks the camera
 * the player looks through. Enabled cameras are registered with the scene's render system, which
 * Main searches and which supplies the window size. The matrices are computed afresh from the
 * transform and fields on each call, so there is no cached state to refresh after a change.
 */
#include "engine/render/Camera.h"

#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/RenderSystem.h"
#include "engine/render/RenderTexture.h"

namespace engine {

HW_REGISTER_COMPONENT(Camera);

void Camera::DeclareFields(Fields<Camera>& f) {
  f.Add("fieldOfView", &Camera::fieldOfView);
  f.Add("nearClipPlane", &Camera::nearClipPlane);
  f.Add("farClipPlane", &Camera::farClipPlane);
  f.Add("backgroundColor", &Camera::backgroundColor);
  f.Add("skyColor", &Camera::skyColor);
  f.Add("fogStart", &Camera::fogStart);
  f.Add("fogEnd", &Camera::fogEnd);
  f.Add("fogColor", &Camera::fogColor);
  f.Add("depth", &Camera::depth);
}

Camera* Camera::Main(const Scene& scene) {
  const RenderSystem* rs = scene.FindSystem<RenderSystem>();
  if (!rs) return nullptr;
  Camera* first = nullptr;
  for (Camera* c : rs->cameras()) {
    // A camera drawing into an image is never the view the player looks through.
    if (!c->isActiveAndEnabled() || c->targetTexture) continue;
    if (c->CompareTag("MainCamera")) return c;
    // Remembered only as a fallback, since a tagged camera may still follow. First means first in
    // the render system's list; `depth` is not looked at here.
    if (!first) first = c;
  }
  return first;
}

int Camera::pixelWidth() const {
  if (targetTexture) return targetTexture->width();
  const RenderSystem* rs = scene().FindSystem<RenderSystem>();
  // The fixed size stands in when the scene has no render system, so aspect() and the point
  // conversions still work.
  return rs ? rs->viewportWidth() : 1080;
}
int Camera::pixelHeight() const {
  if (targetTexture) return targetTexture->height();
  const RenderSystem* rs = scene().FindSystem<RenderSystem>();
  return rs ? rs->viewportHeight() : 1920;
}

Mat4 Camera::viewMatrix() const {
  // The inverse of the camera's placement without its scale; the world and the view are both
  // left-handed, so no axis flips.
  const Transform& t = transform();
  return glm::lookAtLH(t.position(), t.position() + t.forward(), t.up());
}

Mat4 Camera::projectionMatrix() const {
  const float nearPlane = std::max(1e-3f, nearClipPlane);
  // Far is kept slightly beyond near, because equal planes would divide by zero in the matrix.
  // Near is held above zero for the same reason.
  const float farPlane = std::max(nearPlane * 1.001f, farClipPlane);
  return glm::perspectiveLH_NO(Mathf::Clamp(fieldOfView, 1.0f, 179.0f) * Mathf::Deg2Rad, aspect(), nearPlane, farPlane);
}

Vec3 Camera::WorldToScreenPoint(const Vec3& world) const {
  const Vec4 view = viewMatrix() * Vec4(world, 1.0f);
  const Vec4 clip = projectionMatrix() * view;
  // In this projection w is the distance in front of the camera, so a point level with it would
  // divide by zero. Behind the camera w is negative and x and y come out mirrored: check z before
  // using them.
  const float w = std::fabs(clip.w) > 1e-6f ? clip.w : 1e-6f;
  const Vec2 ndc{clip.x / w, clip.y / w};
  return {(ndc.x * 0.5f + 0.5f) * pixelWidth(), (ndc.y * 0.5f + 0.5f) * pixelHeight(), view.z};
}

Vec3 Camera::ScreenToWorldPoint(const Vec3& screen) const {
  // Uses the same clamp as projectionMatrix, so the two conversions undo each other. At 60 degrees
  // tanHalf is about 0.577: a pixel on the top edge with z = 10 lies about 5.77 units above the
  // view axis.
  const float tanHalf = std::tan(Mathf::Clamp(fieldOfView, 1.0f, 179.0f) * Mathf::Deg2Rad * 0.5f);
  const float nx = screen.x / pixelWidth() * 2.0f - 1.0f, ny = screen.y / pixelHeight() * 2.0f - 1.0f;
  const Vec3 local{nx * tanHalf * aspect() * screen.z, ny * tanHalf * screen.z, screen.z};
  const Transform& t = transform();
  return t.position() + t.right() * local.x + t.up() * local.y + t.forward() * local.z;
}

void Camera::OnEnable() { RenderSystem::Of(scene()).Add(*this); }
void Camera::OnDisable() {
  // Uses the lookup that may return null, so disabling a camera in a scene without a render system
  // does nothing.
  if (RenderSystem* rs = scene().FindSystem<RenderSystem>()) rs->Remove(*this);
}

}  // namespace engine
