/*
 * Puts a pulsing frame around a rectangle given in window pixels. Show activates the object, fits
 * it and brings it to the front of its siblings; Update then drives the canvas group's alpha until
 * Hide deactivates the object.
 */
#include "game/ui/FocusFrame.h"

#include <cmath>

#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

HW_REGISTER_COMPONENT(FocusFrame);

void FocusFrame::DeclareFields(engine::Fields<FocusFrame>& f) {
  f.Add("margin", &FocusFrame::margin);
  f.Add("pulsePeriod", &FocusFrame::pulsePeriod);
  f.Add("minAlpha", &FocusFrame::minAlpha);
  f.Add("group", &FocusFrame::group);
}

void FocusFrame::Show(const engine::UiRect& r) {
  if (!gameObject().activeSelf()) gameObject().SetActive(true);
  auto* rt = GetComponent<engine::RectTransform>();
  if (!rt) return;
  const engine::Canvas* canvas = rt->rootCanvas();
  // Falls back to 1 without a canvas or a positive scale factor, so the division below is always
  // defined.
  const float scale = canvas && canvas->scaleFactor() > 0.0f ? canvas->scaleFactor() : 1.0f;
  // Window pixels become canvas units before the margin is added on both sides: 200 pixels at
  // scale 2 with margin 10 give 120.
  const engine::Vec2 size = r.size * (1.0f / scale) + engine::Vec2{2.0f * margin, 2.0f * margin};
  rt->sizeDelta = size;
  const engine::Vec2 c = r.center();
  // The pivot sits in the frame's middle, so its window position is the widget's centre.
  rt->pivot = {0.5f, 0.5f};
  transform().SetPosition({c.x, c.y, transform().position().z});
  // Over everything of the interface, whatever was put on top since.
  if (engine::Transform* parent = transform().parent(); parent && parent->children().back() != &transform())
    transform().SetAsLastSibling();
}

void FocusFrame::Hide() {
  if (gameObject().activeSelf()) gameObject().SetActive(false);
}

void FocusFrame::Update() {
  if (!group) group = GetComponent<engine::CanvasGroup>();
  if (!group || pulsePeriod <= 0.0f) return;
  const float phase = time().unscaledTime * 6.2831853f / pulsePeriod;
  // The cosine swings alpha between 1, at phase 0, and minAlpha, half a period later.
  group->alpha = minAlpha + (1.0f - minAlpha) * 0.5f * (1.0f + std::cos(phase));
}
