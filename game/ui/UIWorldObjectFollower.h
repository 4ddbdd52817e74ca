#pragma once
// Keeps an interface element (the energy bar) on screen under a world object (the cannon), and
// turns world positions into screen points for whoever needs one (coins flying from a kill).

#include <vector>

#include "engine/core/Scene.h"
#include "engine/render/Camera.h"
#include "engine/ui/RectTransform.h"

class UIWorldObjectFollower : public engine::Component {
  HW_COMPONENT(UIWorldObjectFollower, engine::Component)
 public:
  static void DeclareFields(engine::Fields<UIWorldObjectFollower>& f);

  engine::Vec3 screenRelativeOffset{0, 0, 0};     ///< fractions of the screen width and height
  engine::Ref<engine::Transform> objectToFollow;  ///< the cannon sets itself here
  engine::Ref<engine::Camera> uiCamera;           ///< the main camera, fetched at creation
  engine::Ref<engine::SceneObject> uiElement;     ///< the first child, fetched at creation
  engine::Vec3 offset{0, 0, 0};                   ///< screenRelativeOffset in pixels, set at start

  void Awake() override;
  void Start() override;
  void FixedUpdate() override;

  /// The screen point of a world position seen by uiCamera; the origin without a camera.
  engine::Vec3 WorldToScreen(const engine::Vec3& position) const;
  void Display();
  void Disable();

  /// Room kept between what it draws and a strip reserved along the bottom, in canvas units
  /// (window pixels once scaled with the canvas): the widgets' drop shadows reach that far.
  static constexpr float kReservedMargin = 12.0f;

 private:
  /// How far below its own position the lowest of its widgets reaches, in window pixels.
  float ReachBelow() const;

  std::vector<engine::Ref<engine::RectTransform>> widgets_;  ///< its own rect and its children's
};
