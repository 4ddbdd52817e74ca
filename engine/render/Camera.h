#pragma once
// Camera: a perspective view of the scene from its object (looking along the object's forward
// axis), with the sky colour behind everything and fog toward the horizon.

#include <memory>

#include "engine/core/Scene.h"

namespace engine {

class RenderTexture;

class Camera : public Component {
  HW_COMPONENT(Camera, Component)
 public:
  static void DeclareFields(Fields<Camera>& f);

  float fieldOfView = 60.0f;       ///< vertical, degrees
  float nearClipPlane = 0.1f;      ///< world units
  float farClipPlane = 300.0f;
  engine::Color backgroundColor = Color::Hex(0x9fd8f5);  ///< the sky at the horizon
  engine::Color skyColor = Color::Hex(0x4aa3e8);         ///< the sky overhead; alpha 0: one flat colour
  float fogStart = 0.0f;           ///< distance where fog begins; fogEnd <= fogStart: no fog
  float fogEnd = 0.0f;             ///< distance where the fog colour is all that is left
  engine::Color fogColor = Color::Hex(0xbfe3f2);
  int depth = 0;                   ///< cameras draw in increasing depth
  /// Set from code: the camera draws into this image, before the cameras of the window,
  /// clearing it to `backgroundColor` with its alpha; none: into the window.
  std::shared_ptr<RenderTexture> targetTexture;

  /// The camera tagged "MainCamera", else the first enabled one drawing into the window;
  /// nullptr when there is none.
  static Camera* Main(const Scene& scene);

  /// Pixels of the view it draws into (its target texture, the window, or 1080 x 1920).
  int pixelWidth() const;
  int pixelHeight() const;
  float aspect() const { return static_cast<float>(pixelWidth()) / static_cast<float>(pixelHeight()); }

  Mat4 viewMatrix() const;
  Mat4 projectionMatrix() const;
  /// Screen pixels (origin bottom-left) of a world point; z is its distance in front of the
  /// camera (negative behind it).
  Vec3 WorldToScreenPoint(const Vec3& world) const;
  /// The world point at screen pixel (x, y) and `z` in front of the camera.
  Vec3 ScreenToWorldPoint(const Vec3& screen) const;

  void OnEnable() override;
  void OnDisable() override;
  int registryIndex = -1;
};

}  // namespace engine
