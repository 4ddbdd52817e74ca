#include "game/ui/UIWorldObjectFollower.h"

#include <algorithm>

#include "engine/platform/Input.h"
#include "engine/ui/RectTransform.h"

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
  engine::Vec3 p = uiCamera->WorldToScreenPoint(objectToFollow->position()) + offset;
  // It stays above a strip the screen keeps for something else (a banner's).
  if (const float floor = engine::Input::Of(scene()).reservedBottom(); floor > 0.0f) {
    const engine::RectTransform* rt = GetComponent<engine::RectTransform>();
    const float below = rt ? rt->sizeDelta.y * rt->pivot.y * transform().lossyScale().y : 0.0f;
    p.y = std::max(p.y, floor + below);
  }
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
