#pragma once
// TrailRenderer: a ribbon left behind a moving object, turned to face the camera, narrowing
// and fading from its head to its tail. A point of the ribbon lives `time` seconds.

#include <vector>

#include "engine/core/Scene.h"
#include "engine/render/RenderAssets.h"
#include "engine/render/Material.h"

namespace engine {

class TrailRenderer : public Component {
  HW_COMPONENT(TrailRenderer, Component)
 public:
  static void DeclareFields(Fields<TrailRenderer>& f);

  float time = 0.5f;                   ///< seconds a point of the ribbon lasts
  float startWidth = 0.3f;             ///< world units at the head
  float endWidth = 0.0f;               ///< at the tail
  engine::Color startColor{1, 1, 1, 0.8f};
  engine::Color endColor{1, 1, 1, 0};  ///< alpha 0: the tail fades out
  float minVertexDistance = 0.1f;      ///< the object moves this far before a new point is laid
  bool emitting = true;                ///< false: no new points; the ribbon drains away
  AssetRef<Material> material;         ///< texture and blending; none: plain, alpha blended

  /// Removes every point.
  void Clear() { points_.clear(); }

  struct Point {
    Vec3 position;
    float born;  ///< game time it was laid
  };
  /// Oldest first; the head follows the object between laid points.
  const std::vector<Point>& points() const { return points_; }
  /// 0 at the head, 1 at the tail, for a point born at `born`.
  float AgeFraction(float born) const;
  float now() const { return now_; }

  void OnEnable() override;
  void OnDisable() override;
  void LateUpdate() override;

  int registryIndex = -1;

 private:
  std::vector<Point> points_;
  float now_ = 0.0f;
};

}  // namespace engine
