#include "engine/render/TrailRenderer.h"

#include "engine/render/RenderSystem.h"

namespace engine {

HW_REGISTER_COMPONENT(TrailRenderer);

void TrailRenderer::DeclareFields(Fields<TrailRenderer>& f) {
  f.Add("time", &TrailRenderer::time);
  f.Add("startWidth", &TrailRenderer::startWidth);
  f.Add("endWidth", &TrailRenderer::endWidth);
  f.Add("startColor", &TrailRenderer::startColor);
  f.Add("endColor", &TrailRenderer::endColor);
  f.Add("minVertexDistance", &TrailRenderer::minVertexDistance);
  f.Add("emitting", &TrailRenderer::emitting);
  f.Add("material", &TrailRenderer::material);
}

void TrailRenderer::OnEnable() {
  RenderSystem::Of(scene()).Add(*this);
  // A trail does not streak from where its object was last seen.
  points_.clear();
}
void TrailRenderer::OnDisable() {
  if (RenderSystem* rs = scene().FindSystem<RenderSystem>()) rs->Remove(*this);
}

float TrailRenderer::AgeFraction(float born) const {
  return time > 0.0f ? Mathf::Clamp01((now_ - born) / time) : 1.0f;
}

void TrailRenderer::LateUpdate() {
  now_ = scene().time().time;
  // Points older than `time` go, oldest first.
  size_t expired = 0;
  while (expired < points_.size() && now_ - points_[expired].born >= time) ++expired;
  if (expired) points_.erase(points_.begin(), points_.begin() + static_cast<long>(expired));
  if (!emitting) return;
  const Vec3 here = transform().position();
  // The last point is the moving head: it follows the object until the object has gone
  // minVertexDistance past the point before it, which then stays behind.
  if (points_.size() < 2) {
    points_.push_back({here, now_});
    return;
  }
  Point& head = points_.back();
  const Point& anchor = points_[points_.size() - 2];
  if (Distance(anchor.position, here) >= minVertexDistance) {
    head = {here, now_};
    points_.push_back({here, now_});
  } else {
    head = {here, now_};
  }
}

}  // namespace engine
