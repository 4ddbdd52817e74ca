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
  // The widgets are fixed in the template; found once, so that following costs no search per step.
  std::vector<engine::RectTransform*> rects;
  gameObject().GetComponentsInChildren(rects, true);
  for (engine::RectTransform* rt : rects) widgets_.emplace_back(rt);
  const engine::Input& input = engine::Input::Of(scene());
  offset = {screenRelativeOffset.x * static_cast<float>(input.screenWidth()),
            screenRelativeOffset.y * static_cast<float>(input.screenHeight()), 0.0f};
}

void UIWorldObjectFollower::FixedUpdate() {
  // The camera rig may be placed after the interface; look again until there is one.
  if (!uiCamera) uiCamera = engine::Camera::Main(scene());
  if (!uiCamera || !objectToFollow) return;
  engine::Vec3 p = uiCamera->WorldToScreenPoint(objectToFollow->position()) + offset;
  // It stays above a strip the screen keeps for something else (a banner's): all of it, the
  // icon that stands out of the bar and the shadows included.
  if (const float floor = engine::Input::Of(scene()).reservedBottom(); floor > 0.0f)
    p.y = std::max(p.y, floor + ReachBelow() + kReservedMargin * transform().lossyScale().y);
  transform().SetPosition({p.x, p.y, 0.0f});  // depth means nothing on screen
}

float UIWorldObjectFollower::ReachBelow() const {
  const float at = transform().position().y;
  float lowest = at;
  for (const engine::Ref<engine::RectTransform>& rt : widgets_)
    if (rt && rt->gameObject().activeInHierarchy()) lowest = std::min(lowest, rt->screenRect().min.y);
  return at - lowest;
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
