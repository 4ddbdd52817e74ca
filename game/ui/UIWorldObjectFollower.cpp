#include "game/ui/UIWorldObjectFollower.h"

#include "engine/platform/Input.h"

HW_REGISTER_COMPONENT(UIWorldObjectFollower);

void UIWorldObjectFollower::DeclareFields(engine::Fields<UIWorldObjectFollower>& f) {
  f.Add("screenRelativeOffset", &UIWorldObjectFollower::screenRelativeOffset);
}

void UIWorldObjectFollower::Awake() {
  uiCamera = engine::Camera::Main(scene());
  if (transform().childCount() > 0) uiElement = &transform().GetChild(0)->gameObject();
}

void UIWorldObjectFollower::Start() {
  const engine::Input& input = engine::Input::Of(scene());
  offset = {screenRelativeOffset.x * static_cast<float>(input.screenWidth()),
            screenRelativeOffset.y * static_cast<float>(input.screenHeight()), 0.0f};
}

void UIWorldObjectFollower::FixedUpdate() {
  // The camera rig may be placed after the interface; look again until there is one.
  if (!uiCamera) uiCamera = engine::Camera::Main(scene());
  if (!uiCamera || !objectToFollow) return;
  const engine::Vec3 p = uiCamera->WorldToScreenPoint(objectToFollow->position()) + offset;
  transform().SetPosition({p.x, p.y, 0.0f});  // depth means nothing on screen
}

engine::Vec3 UIWorldObjectFollower::WorldToScreen(const engine::Vec3& position) const {
  if (uiCamera) return uiCamera->WorldToScreenPoint(position);
  if (const engine::Camera* main = engine::Camera::Main(scene())) return main->WorldToScreenPoint(position);
  return engine::Vec3{0, 0, 0};
}

void UIWorldObjectFollower::Display() {
  if (uiElement) uiElement->SetActive(true);
}

void UIWorldObjectFollower::Disable() {
  if (uiElement) uiElement->SetActive(false);
}
