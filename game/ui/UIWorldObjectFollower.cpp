#include "game/ui/UIWorldObjectFollower.h"

HW_REGISTER_COMPONENT(UIWorldObjectFollower);

void UIWorldObjectFollower::DeclareFields(engine::Fields<UIWorldObjectFollower>& f) {
  f.Add("screenRelativeOffset", &UIWorldObjectFollower::screenRelativeOffset);
}

void UIWorldObjectFollower::Awake() {
  uiCamera = engine::Camera::Main(scene());
  if (transform().childCount() > 0) uiElement = &transform().GetChild(0)->gameObject();
}

engine::Vec3 UIWorldObjectFollower::WorldToScreen(const engine::Vec3& position) const {
  return uiCamera ? uiCamera->WorldToScreenPoint(position) : engine::Vec3{0, 0, 0};
}

void UIWorldObjectFollower::Display() {
  if (uiElement) uiElement->SetActive(true);
}

void UIWorldObjectFollower::Disable() {
  if (uiElement) uiElement->SetActive(false);
}
